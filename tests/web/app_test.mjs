// The page as an app on a phone and a tablet, in Debian's headless Chromium: the manifest and its
// icons, the service worker, the precompressed files, the view filling the screen with presses
// on the spare bands still flying the ball, and a reload with the network cut that still plays.
//
//   node app_test.mjs PAGE_FOLDER SERVE_SCRIPT [--screenshots DIR]
import { mkdirSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { fail, startPageServer, waitFor } from './page.mjs';

const [pageFolder, serveScript, ...flags] = process.argv.slice(2);
const shots = flags.includes('--screenshots') ? flags[flags.indexOf('--screenshots') + 1] : null;
if (shots) mkdirSync(shots, { recursive: true });




// Width, height and the RGB of a few points of a PNG screenshot, read through the page itself.
async function pixels(page, png, points) {
  return page.evaluate(async ({ data, points }) => {
    const image = await createImageBitmap(new Blob([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))]));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    return {
      width: image.width,
      height: image.height,
      at: points.map(([x, y]) => Array.from(g.getImageData(Math.round(x * image.width), Math.round(y * image.height), 1, 1).data.slice(0, 3))),
    };
  }, { data: png.toString('base64'), points });
}

const near = (a, b, tolerance = 6) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
const hex = (rgb) => '#' + rgb.map((v) => v.toString(16).padStart(2, '0')).join('');

// Presses on the screen at fractions of its size, as a finger or a mouse would.
async function press(page, profile, x, y) {
  const at = { x: profile.viewport.width * x, y: profile.viewport.height * y };
  if (profile.hasTouch) await page.touchscreen.tap(at.x, at.y);
  else await page.mouse.click(at.x, at.y);
}

const profiles = [
  { name: 'phone', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
    // The 9:16 view spans the width; the spare height is a band above and below it.
    band: [0.5, 0.03], view: [0.5, 0.5] },
  { name: 'tablet', viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true,
    // Landscape: the view spans the height, and the bands are beside it.
    band: [0.05, 0.5], view: [0.5, 0.5] },
];

const { server, url, log: serverLog } = await startPageServer(serveScript, pageFolder);
const browser = await chromium.launch({
  executablePath: process.env.PLIMBO_CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-background-networking'],
});
const results = [];
try {
  for (const profile of profiles) {
    const { name, band, view, ...options } = profile;
    const context = await browser.newContext(options);
    const page = await context.newPage();
    const problems = [];
    page.on('console', (m) => m.type() === 'error' && problems.push(`console error: ${m.text()}`));
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    const encodings = {};
    page.on('response', (r) => {
      const file = new URL(r.url()).pathname.slice(1);
      if (file) encodings[file] = r.headers()['content-encoding'] || 'identity';
    });
    const check = (what) => problems.length && fail(`${name}, ${what}:\n${problems.join('\n')}`);

    await page.goto(`${url}?seed=8&lang=en`);
    await waitFor(page, `${name}: the title`, (s) => s.frames >= 30 && s.figures?.state === 'Start', 30000);
    check('the first load');

    // The canvas takes the whole screen; the page round it, and the bands beside the view, are
    // the backdrop's colour rather than black.
    const box = await page.locator('canvas').boundingBox();
    if (Math.abs(box.width - options.viewport.width) > 1 || Math.abs(box.height - options.viewport.height) > 1) {
      fail(`${name}: the canvas is ${box.width}x${box.height} on a ${options.viewport.width}x${options.viewport.height} screen`);
    }
    const shot = await page.screenshot();
    if (shots) await page.screenshot({ path: `${shots}/${name}-title.png` });
    const seen = await pixels(page, shot, [band, view]);
    const pageColour = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    const bandRgb = seen.at[0];
    if (bandRgb.every((v) => v < 40)) fail(`${name}: the band beside the view is dark (${hex(bandRgb)})`);
    const theme = await page.evaluate(() => document.querySelector('meta[name="theme-color"]').content);
    if (!near(bandRgb, [1, 3, 5].map((i) => parseInt(theme.slice(i, i + 2), 16)))) {
      fail(`${name}: the band is ${hex(bandRgb)} and the browser's bar ${theme} (page ${pageColour})`);
    }

    if (name === 'tablet') {
      // Full screen (F11) is the whole page's, and the program's frame follows it at once: the
      // canvas's pixels are its size on the screen, not the size before.
      await page.keyboard.press('F11');
      const full = await waitFor(page, 'full screen', (s) => s.frames > 0, 1000).then(() =>
        page.waitForFunction(() => {
          const c = document.querySelector('canvas');
          return document.fullscreenElement && c.width === Math.round(c.clientWidth * devicePixelRatio) &&
            c.height === Math.round(c.clientHeight * devicePixelRatio) && { width: c.width, height: c.height };
        }, null, { timeout: 5000 }).then((h) => h.jsonValue(), () => null));
      if (!full) fail('F11 did not bring the page to full screen with a frame of the screen\'s size');
      await page.keyboard.press('F11');
      await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 5000 });
    }

    // A press on the band starts the run, as one on the view does.
    await press(page, profile, ...band);
    await waitFor(page, `${name}: a run started by a press on the band`, (s) => s.figures?.state === 'Play', 5000);
    check('a press on the band');

    if (name === 'phone') {
      // Installable: the manifest the page names, with icons of the sizes it says.
      const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        const answer = await fetch(link.href);
        return { type: answer.headers.get('content-type'), body: await answer.json(), base: link.href };
      });
      const m = manifest.body;
      if (!manifest.type.startsWith('application/manifest+json')) fail(`the manifest is served as ${manifest.type}`);
      const expected = { name: 'Plimbo', short_name: 'Plimbo', display: 'fullscreen', orientation: 'portrait' };
      for (const [key, value] of Object.entries(expected)) {
        if (m[key] !== value) fail(`the manifest's ${key} is ${JSON.stringify(m[key])}, not ${JSON.stringify(value)}`);
      }
      if (!/^#[0-9a-f]{6}$/.test(m.theme_color)) fail(`the manifest's theme colour is ${m.theme_color}`);
      for (const size of [192, 512]) {
        const icon = m.icons.find((i) => i.sizes === `${size}x${size}`) ?? fail(`no ${size} px icon in the manifest`);
        const drawn = await page.evaluate(async (src) => {
          const image = await createImageBitmap(await (await fetch(src)).blob());
          return [image.width, image.height];
        }, new URL(icon.src, manifest.base).href);
        if (drawn[0] !== size || drawn[1] !== size) fail(`the ${size} px icon is ${drawn.join('x')}`);
      }

      // The program and its data came compressed to a browser that takes brotli.
      for (const file of ['index.wasm', 'index.data', 'index.js']) {
        if (encodings[file] !== 'br') fail(`${file} came as ${encodings[file]}, not brotli`);
      }

      // Offline: the worker is active, and a reload with the network cut starts and plays.
      const worker = await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.ready;
        return registration.active && registration.active.state;
      });
      if (worker !== 'activated') fail(`the service worker is ${worker}`);
      await context.setOffline(true);
      await page.reload();
      await waitFor(page, 'the title with the network cut', (s) => s.frames >= 30 && s.figures?.state === 'Start', 30000);
      await press(page, profile, ...view);
      await waitFor(page, 'a run with the network cut', (s) => s.figures?.state === 'Play', 5000);
      const served = await page.evaluate(() => !!navigator.serviceWorker.controller);
      if (!served) fail('the reload with the network cut was not served by the worker');
      await context.setOffline(false);
      check('the reload with the network cut');
      if (shots) {
        await page.goto(`${url}?seed=8&lang=ja`);
        await waitFor(page, 'the Japanese title', (s) => s.frames >= 30 && s.figures?.state === 'Start', 30000);
        await page.screenshot({ path: `${shots}/${name}-title-ja.png` });
      }
    }
    results.push(`${name}: bands ${hex(bandRgb)}, a press on them plays`);
    await context.close();
  }
  console.log(`app test: ${results.join('; ')}; installable, precompressed, plays offline`);
} catch (error) {
  console.error(`${error.message}\n--- the page server's last lines ---\n${serverLog()}`);
  process.exitCode = 1;
} finally {
  await browser.close();
  server.kill();
}
