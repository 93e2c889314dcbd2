// Plays the browser build in Debian's headless Chromium: the page loads with no console error, the
// title is drawn, clicks make the player climb, a run ends, and the best score outlives a reload;
// a browser that keeps no data gets one warning and a game that plays.
//
//   node browser_test.mjs PAGE_FOLDER SERVE_SCRIPT [--bench]
//
// --bench prints the page's figures instead (first frame, download size, CPU per frame, and the
// bytes and first frame of a first and a repeat visit, plain and as a slow phone on slow 4G) as
// JSON.
import { createServer } from 'node:http';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { fail, startPageServer, waitFor } from './page.mjs';

const [pageFolder, serveScript, ...flags] = process.argv.slice(2);
const bench = flags.includes('--bench');


// The number of distinct colours in an 8-bit RGB or RGBA PNG (what screenshots are).
function countColours(png) {
  let pos = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < png.length) {
    const length = png.readUInt32BE(pos);
    const type = png.toString('latin1', pos + 4, pos + 8);
    const data = png.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) fail('unexpected PNG layout');
      channels = { 2: 3, 6: 4 }[data[9]] ?? fail(`unexpected PNG colour type ${data[9]}`);
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const previous = Buffer.alloc(stride);
  const line = Buffer.alloc(stride);
  const colours = new Set();
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (src[i] + predictor) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      const o = x * channels;
      colours.add((line[o] << 16) | (line[o + 1] << 8) | line[o + 2]);
    }
    line.copy(previous);
  }
  return colours.size;
}




// The test proper, from a page that shows its title.
async function play(page, url, checkProblems) {
  const colours = countColours(await page.locator('canvas').screenshot());
  if (colours < 100) fail(`the title shows only ${colours} colours`);
  checkProblems();

  // Clicks on the canvas, where a finger would tap: the first starts the run, the rest climb.
  const box = await page.locator('canvas').boundingBox();
  const tap = () => page.mouse.click(box.x + box.width * 0.5, box.y + box.height * 0.6);
  for (let i = 0; i < 6; i++) {
    await tap();
    await page.waitForTimeout(250);
  }
  let seen = await waitFor(page, 'a climb', (s) => s.figures?.state === 'Play' && s.figures.maxHeight > 1.5, 5000);
  const climbed = seen.figures.maxHeight;
  // Without taps the player drops off the bottom and the run ends.
  await waitFor(page, 'the end of the run', (s) => s.figures?.gameOvers >= 1, 20000);
  checkProblems();

  // A run long enough to score, played by the built-in player, sets a best that must survive; on
  // the way it watches the sample video (made short) and revives.
  // Once it has scored, taps of our own on top of its own fly it into an obstacle.
  await page.goto(`${url}?seed=8&autoplay&ad-seconds=0.5`);
  await waitFor(page, 'a score', (s) => s.figures?.score >= 1, 60000);
  const deadline = Date.now() + 30000;
  while (!(await page.evaluate(() => window.plimbo.figures.gameOvers >= 1))) {
    if (Date.now() > deadline) fail('the player never met an obstacle');
    await tap();
    await page.waitForTimeout(40);
  }
  seen = await waitFor(page, 'a best score and a revive', (s) => s.figures?.best >= 1 && s.figures.revives >= 1, 30000);
  const best = seen.figures.best;
  await waitFor(page, 'the write to IndexedDB', (s) => s.persisted > 0 && !s.syncing, 10000);
  await page.goto(`${url}?seed=8`);
  seen = await waitFor(page, 'the title after a reload', (s) => s.frames >= 5 && s.figures?.state === 'Start', 30000);
  if (seen.figures.best !== best) fail(`the best score was ${best} and reads ${seen.figures.best} after a reload`);
  if (!seen.storageKept) fail('the page says its storage is not kept');
  checkProblems();
  return `${colours} colours on the title, climbed ${climbed.toFixed(2)} m, revived, best ${best} kept over a reload`;
}

// A browser that keeps nothing for the page (private browsing, storage refused): one warning line,
// and the game plays on with this visit's data.
async function withoutStorage(browser, url) {
  const context = await browser.newContext({ viewport: { width: 405, height: 720 } });
  await context.addInitScript(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
  const page = await context.newPage();
  const errors = [];
  const warnings = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
    if (m.type() === 'warning' && m.text().includes('saved data')) warnings.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${url}?seed=8`);
  const seen = await waitFor(page, 'the title without storage', (s) => s.frames >= 30 && s.figures?.state === 'Start', 30000);
  if (seen.storageKept) fail('the page claims to keep its data without IndexedDB');
  const box = await page.locator('canvas').boundingBox();
  await page.mouse.click(box.x + box.width * 0.5, box.y + box.height * 0.6);
  await waitFor(page, 'play without storage', (s) => s.figures?.state === 'Play', 5000);
  if (errors.length) fail(`without storage: ${errors.join('\n')}`);
  if (warnings.length !== 1) fail(`without storage, ${warnings.length} warnings instead of one: ${warnings.join('\n')}`);
  await context.close();
}

// A ranking server whose every answer streams on past the page's cap of 4 MiB, with no
// Content-Length to tell it beforehand: the page stops reading at the cap (it never holds the
// rest), says so in its warning lines, and plays on. The server counts what it got to send on each
// answer before the page let go.
async function endlessAnswers(browser, url) {
  let biggest = 0;  // the most sent on one answer
  const stub = createServer((request, response) => {
    let sent = 0;
    const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*', 'Access-Control-Allow-Methods': '*' };
    if (request.method === 'OPTIONS') return response.writeHead(204, cors).end();
    response.writeHead(200, { ...cors, 'Content-Type': 'application/json' });
    const chunk = Buffer.alloc(64 << 10, 0x20);
    response.write('{"results":"');
    // 64 KiB every 5 ms, 64 MiB in all (five seconds of it), unless the page lets go first.
    const timer = setInterval(() => {
      if (sent >= 64 << 20) {
        clearInterval(timer);
        response.end('"}');
        return;
      }
      sent += chunk.length;
      biggest = Math.max(biggest, sent);
      response.write(chunk);
    }, 5);
    response.on('close', () => clearInterval(timer));
  });
  await new Promise((resolve) => stub.listen(0, '127.0.0.1', resolve));
  const backend = `http://127.0.0.1:${stub.address().port}/parse`;
  const context = await browser.newContext({ viewport: { width: 405, height: 720 } });
  const page = await context.newPage();
  const warnings = [];
  page.on('console', (m) => {
    if (m.type() === 'warning' && m.text().startsWith('warning: ranking server')) warnings.push(m.text());
  });
  try {
    await page.goto(`${url}?seed=8&scene=Ranking&backend=${encodeURIComponent(backend)}&parse-app-id=a&parse-client-key=k`);
    const deadline = Date.now() + 30000;
    while (!warnings.some((w) => w.includes('the answer is too large'))) {
      if (Date.now() > deadline) fail(`no "the answer is too large" line for an endless answer; the page said: ${warnings.join('\n')}`);
      await page.waitForTimeout(100);
    }
    const before = (await waitFor(page, 'the figures', (s) => s.frames > 0)).frames;
    await page.waitForTimeout(500);
    const after = (await waitFor(page, 'the figures', (s) => s.frames > 0)).frames;
    if (after <= before) fail('the page stopped drawing after an endless answer');
    if (biggest >= 16 << 20) fail(`the page read ${biggest} bytes of an endless answer instead of stopping at its cap of 4 MiB`);
  } finally {
    await context.close();
    stub.closeAllConnections?.();
    stub.close();
  }
  return `an endless answer let go after at most ${(biggest / (1 << 20)).toFixed(0)} MiB`;
}

// Figures while the built-in player plays, from a page that shows its title.
async function measure(context, page, url, seen, downloaded) {
  // The page's main-thread CPU (script, wasm, drawing calls), from the DevTools protocol.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskSeconds = async () =>
    (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  await page.goto(`${url}?seed=8&autoplay`);
  await waitFor(page, 'play', (s) => s.figures?.state === 'Play', 30000);
  const before = await page.evaluate(() => ({ ...window.plimbo }));
  const cpuBefore = await taskSeconds();
  await page.waitForTimeout(10000);
  const after = await page.evaluate(() => ({ ...window.plimbo }));
  const cpuAfter = await taskSeconds();
  const frames = after.frames - before.frames;
  return {
    firstFrameMs: Math.round(seen.firstFrameMs),
    downloadBytes: downloaded,
    framesPerSecond: frames / 10,
    msInFramePerFrame: +((after.frameMs - before.frameMs) / frames).toFixed(3),
    mainThreadCpuMsPerFrame: +(((cpuAfter - cpuBefore) * 1000) / frames).toFixed(3),
  };
}

// Bytes that came over the network for a load (encoded, as sent; none for what the service worker
// answered from its cache), and the time to the first frame, on a new page of `context`.
async function load(context, address, throttled) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  if (throttled) {
    // What a mid-range phone on a slow 4G network meets (Lighthouse's mobile profile: 150 ms
    // round trips, 1.6 Mbit/s down, 750 kbit/s up, the CPU at a quarter of this machine's).
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: (1638.4 * 1024) / 8, uploadThroughput: (750 * 1024) / 8 });
  }
  const sizes = [];
  page.on('requestfinished', (r) => sizes.push(r.response().then((answer) =>
    answer && !answer.fromServiceWorker() ? r.sizes().then((s) => s.responseBodySize + s.responseHeadersSize) : 0)));
  await page.goto(address);
  const seen = await waitFor(page, 'the title', (s) => s.frames >= 5 && s.figures?.state === 'Start', 120000);
  const bytes = (await Promise.all(sizes)).reduce((a, b) => a + b, 0);
  await page.close();
  return { firstFrameMs: Math.round(seen.firstFrameMs), bytes };
}

// First visit and repeat visit (once the service worker holds the files), plain and throttled.
async function visits(browser, url) {
  const out = {};
  for (const throttled of [false, true]) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                               hasTouch: true, isMobile: true });
    const first = await load(context, `${url}?seed=8`, throttled);
    const probe = await context.newPage();
    await probe.goto(`${url}?seed=8`);
    await probe.evaluate(() => navigator.serviceWorker.ready);
    await probe.close();
    const repeat = await load(context, `${url}?seed=8`, throttled);
    out[throttled ? 'throttled' : 'plain'] = { first, repeat };
    await context.close();
  }
  return out;
}

const { server, url, log: serverLog } = await startPageServer(serveScript, pageFolder);
const browser = await chromium.launch({
  executablePath: process.env.PLIMBO_CHROMIUM || '/usr/bin/chromium',
  // No GPU here: WebGL runs on SwiftShader. Root (CI) needs the sandbox off.
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader'],
});
try {
  const context = await browser.newContext({ viewport: { width: 405, height: 720 } });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  const sizes = [];
  page.on('response', (r) => sizes.push(r.body().then((b) => b.length, () => 0)));
  const checkProblems = () => problems.length && fail(problems.join('\n'));

  const started = Date.now();
  await page.goto(`${url}?seed=8`);
  const seen = await waitFor(page, 'the title', (s) => s.frames >= 30 && s.figures?.state === 'Start', 30000);
  if (bench) {
    const downloaded = (await Promise.all(sizes)).reduce((a, b) => a + b, 0);
    const figures = await measure(context, page, url, seen, downloaded);
    figures.visits = await visits(browser, url);
    console.log(JSON.stringify(figures));
  } else {
    const summary = await play(page, url, checkProblems);
    await withoutStorage(browser, url);
    const endless = await endlessAnswers(browser, url);
    console.log(`browser test: ${summary}, plays without storage, ${endless}, ${((Date.now() - started) / 1000).toFixed(1)} s`);
  }
} catch (error) {
  console.error(`${error.message}\n--- the page server's last lines ---\n${serverLog()}`);
  process.exitCode = 1;
} finally {
  await browser.close();
  server.kill();
}
