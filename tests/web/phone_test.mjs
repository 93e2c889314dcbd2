// Plays the browser build as a phone's browser shows it (Chromium's mobile emulation: 390×844,
// three device pixels a pixel, touch only): the name typed through the page's own text element,
// an IME's composition included; a share through the Web Share API and, without it, through the
// game's sheet (the clipboard, a download, a new tab); vibrations and the screen kept on during
// play; the page hidden pausing a run.
//
//   node phone_test.mjs PAGE_FOLDER SERVE_SCRIPT
//
// PLIMBO_PHONE_SHOTS=DIR also writes screenshots of the name entry and the share sheet, in English
// and Japanese, into DIR.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { fail, startPageServer, waitFor } from './page.mjs';

const [pageFolder, serveScript] = process.argv.slice(2);
const shots = process.env.PLIMBO_PHONE_SHOTS || '';
const storeLink = 'https://play.google.com/store/apps/details?id=com.plimbo.game';
// The reference canvas the game lays out on (y up), and the game's own places on it.
const kCanvas = { w: 1080, h: 1920 };
const at = {
  start: { x: 540, y: 806 },
  nameField: { x: 415.8, y: 1276.8 },
  back: { x: 151, y: 1813 },
  resultShare: { x: 392.8, y: 217.2 },
  sheet: { copy: { x: 540, y: 665 }, save: { x: 540, y: 533 }, open: { x: 540, y: 401 }, close: { x: 540, y: 269 } },
};
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };




// The page's log lines (console) as they come, and the problems among them.
function watch(page) {
  const lines = [];
  const problems = [];
  page.on('console', (m) => {
    lines.push(m.text());
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  return {
    lines,
    has: (part) => lines.some((l) => l.includes(part)),
    until: async (what, part, timeoutMs = 10000) => {
      const deadline = Date.now() + timeoutMs;
      while (!lines.some((l) => l.includes(part))) {
        if (Date.now() > deadline) fail(`timed out waiting for the log line "${part}" (${what}); last lines:\n${lines.slice(-15).join('\n')}`);
        await page.waitForTimeout(50);
      }
    },
    // Problems but the ones a case caused on purpose.
    check: (expected = []) => {
      const left = problems.filter((p) => !expected.some((e) => p.includes(e)));
      if (left.length) fail(left.join('\n'));
    },
  };
}

// A finger on a point of the reference canvas.
// The 9:16 view inside the canvas, which fills the screen: the program centres the largest one.
async function view(page) {
  const box = await page.locator('canvas').boundingBox();
  const width = Math.min(box.width, (box.height * 9) / 16);
  const height = (width * 16) / 9;
  return { x: box.x + (box.width - width) / 2, y: box.y + (box.height - height) / 2, width, height };
}

async function tap(page, point) {
  const box = await view(page);
  await page.touchscreen.tap(box.x + (box.width * point.x) / kCanvas.w, box.y + box.height * (1 - point.y / kCanvas.h));
}

async function shot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${name}.png`) });
}

// Records what the page asks of the phone: pulses, the screen wake lock, and (when `share`) the
// Web Share API with files, which answers as a phone whose player shared.
function phoneStubs({ share }) {
  const calls = (window.phoneCalls = { vibrate: [], wakeLock: [], share: [] });
  navigator.vibrate = (ms) => {
    calls.vibrate.push(ms);
    return true;
  };
  Object.defineProperty(navigator, 'wakeLock', {
    configurable: true,
    value: {
      request: async (type) => {
        calls.wakeLock.push(`take ${type}`);
        const sentinel = new EventTarget();
        sentinel.release = async () => {
          calls.wakeLock.push('release');
          sentinel.dispatchEvent(new Event('release'));
        };
        return sentinel;
      },
    },
  });
  if (!share) {
    Object.defineProperty(navigator, 'share', { configurable: true, value: undefined });
    Object.defineProperty(navigator, 'canShare', { configurable: true, value: undefined });
    return;
  }
  Object.defineProperty(navigator, 'canShare', { configurable: true, value: (data) => !!data && (!!data.files || !!data.text) });
  Object.defineProperty(navigator, 'share', {
    configurable: true,
    value: async (data) => {
      const files = await Promise.all(
        (data.files || []).map(async (f) => ({
          name: f.name,
          type: f.type,
          size: f.size,
          signature: Array.from(new Uint8Array(await f.slice(0, 8).arrayBuffer())),
        }))
      );
      calls.share.push({ text: data.text, files });
    },
  });
}

// The page hidden (the player switched apps) and shown again. Headless Chromium never hides a
// page, not even behind another tab: the document says so itself.
async function hideAndShow(page) {
  await page.evaluate(() => {
    const set = (state) => {
      Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
      Object.defineProperty(document, 'hidden', { value: state === 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    };
    set('hidden');
    window.showAgain = () => set('visible');
  });
  await page.waitForTimeout(300);
  await page.evaluate(() => window.showAgain());
}

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

// One share as the Web Share API got it: one PNG file under the desktop's name rule, and the
// Japanese text with `score`, exactly. Returns the file.
function checkShared(shared, where, score) {
  const text = `Plimboで${score}点取った! 超えられる？ ${storeLink} #Plimbo #tovik`;
  if (shared.text !== text) fail(`${where} shared the text ${JSON.stringify(shared.text)}, not ${JSON.stringify(text)}`);
  const file = shared.files[0];
  if (shared.files.length !== 1 || file.type !== 'image/png' || file.size < 1000 || file.signature.join() !== PNG.join()) {
    fail(`${where} shared the files ${JSON.stringify(shared.files)}, not one PNG picture`);
  }
  if (!/^plimbo-\d{8}-\d{6}\.png$/.test(file.name)) fail(`${where} shared a picture named ${file.name}`);
  return file;
}
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Japanese, with the Web Share API: the device says it is touch-only, a run keeps the screen on and
// pauses when the page is hidden, its end vibrates, and Share hands the phone's sheet the picture
// and the exact text. Without the API the game's own sheet opens instead.
// The first touch turns the sound on: the touch's end is the page's first user activation. Nothing
// of the test runs script in the page before it (an evaluation or a screenshot would grant the
// page an activation of its own and hide a sound that never starts), and the browser keeps its
// default rule that audio waits for an activation.
async function soundAtTheFirstTouch(browser, url) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const log = watch(page);
  await page.goto(`${url}?seed=8`);
  await log.until('the title', 'High Score :', 30000);
  await page.waitForTimeout(500);
  if (log.has('audio: the sound is on')) fail('the sound started before any touch');
  const cdp = await context.newCDPSession(page);
  const point = { x: phone.viewport.width / 2, y: phone.viewport.height / 2 };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await log.until('the sound after the first touch', 'audio: the sound is on', 5000);
  log.check(['AudioContext was not allowed to start']);
  await context.close();
  return 'the sound on at the first touch';
}

async function withWebShare(browser, url) {
  const context = await browser.newContext(phone);
  await context.addInitScript(phoneStubs, { share: true });
  const page = await context.newPage();
  const log = watch(page);
  const calls = () => page.evaluate(() => JSON.parse(JSON.stringify(window.phoneCalls)));
  await page.goto(`${url}?seed=8&lang=ja`);
  await waitFor(page, 'the title', (s) => s.frames >= 30 && s.figures?.state === 'Start', 30000);
  if (!log.has('touch-only')) fail('the page did not tell the program that the device is touch-only');
  if (shots) {
    await page.keyboard.press('s');
    await page.waitForTimeout(400);
    await shot(page, 'settings-ja');
    await page.keyboard.press('s');
  }
  // The title's Share: this screen, captured anew, with the best score.
  await tap(page, at.resultShare);
  await page.waitForFunction(() => window.phoneCalls.share.length >= 1, null, { timeout: 10000 });
  checkShared((await calls()).share[0], 'the title', 0);
  await page.waitForTimeout(500);

  await tap(page, at.start);
  await waitFor(page, 'play', (s) => s.figures?.state === 'Play');
  await page.waitForFunction(() => window.phoneCalls.wakeLock.includes('take screen'));
  await hideAndShow(page);
  await waitFor(page, 'the pause the hidden page gives', (s) => s.figures?.state === 'Pause', 5000);
  if (!(await calls()).wakeLock.includes('release')) fail('the pause kept the screen on');
  await tap(page, at.start);
  await waitFor(page, 'play again after the pause', (s) => s.figures?.state === 'Play');
  const seen = await waitFor(page, 'the end of the run', (s) => s.figures?.gameOvers >= 1, 20000);
  await pause(1500);
  let c = await calls();
  if (!c.vibrate.includes(5)) fail(`the run's end did not vibrate for 5 ms (pulses: ${JSON.stringify(c.vibrate)})`);
  if (c.wakeLock.filter((w) => w === 'take screen').length !== 2 || c.wakeLock.at(-1) !== 'release') {
    fail(`the screen should be kept on in play only; the wake lock went ${JSON.stringify(c.wakeLock)}`);
  }

  await tap(page, at.resultShare);
  await page.waitForFunction(() => window.phoneCalls.share.length >= 2, null, { timeout: 10000 });
  c = await calls();
  const file = checkShared(c.share[1], 'the result screen', Math.round(seen.figures.score));
  await log.until('the system sheet answering', 'shared through the system');

  // A browser whose sheet cannot take files: the game's own sheet, in Japanese.
  await page.evaluate(() => Object.defineProperty(navigator, 'canShare', { configurable: true, value: () => false }));
  await tap(page, at.resultShare);
  await log.until("the game's sheet", 'share sheet: shown with the picture');
  await page.waitForTimeout(300);
  await shot(page, 'share-sheet-ja');
  await tap(page, at.sheet.save);
  await log.until('the download', 'share sheet: downloaded the picture as plimbo-');
  await page.waitForTimeout(300);
  await shot(page, 'share-sheet-ja-saved');
  await tap(page, at.sheet.close);
  log.check();
  await context.close();
  return `ja: shared ${file.size} bytes and the exact text; paused when hidden; pulses ${JSON.stringify(c.vibrate)}`;
}

// English, without the Web Share API: the name field, then the game's own sheet with the page's
// clipboard, a download and a new tab; a refused clipboard says so; with vibration off, no pulse.
async function withoutWebShare(browser, url) {
  const context = await browser.newContext({ ...phone, permissions: ['clipboard-read', 'clipboard-write'], acceptDownloads: true });
  await context.addInitScript(phoneStubs, { share: false });
  const page = await context.newPage();
  const log = watch(page);
  await page.goto(`${url}?seed=8&lang=en&scene=Ranking`);
  await waitFor(page, 'the ranking', (s) => s.frames >= 30);
  const field = page.locator('input');
  const focused = () => page.evaluate(() => document.activeElement?.tagName === 'INPUT');
  const shown = () => page.evaluate(() => window.plimbo.textField);

  // The name field, typed on the phone's keyboard.
  const cases = [
    {
      what: 'typed keys after clearing the name',
      type: async () => {
        await page.keyboard.press('Control+A');
        await page.keyboard.press('Backspace');
        await page.keyboard.type('Alice');
      },
      field: 'Alice',
    },
    {
      what: 'a fill of 20 characters, cut to the 16 the name rule allows',
      type: () => field.fill('abcdefghijklmnopqrst'),
      field: 'abcdefghijklmnop',
    },
    {
      what: 'a Japanese composition, shown as such, then committed',
      type: async (cdp) => {
        await page.keyboard.press('Control+A');
        await page.keyboard.press('Backspace');
        await cdp.send('Input.imeSetComposition', { text: 'なまえ', selectionStart: 3, selectionEnd: 3 });
        await waitFor(page, 'the composition in the field', (s) => s.textField?.composition === 'なまえ', 5000);
        await page.waitForTimeout(300);
        await shot(page, 'name-entry-en');
        await cdp.send('Input.insertText', { text: '名前' });
      },
      field: '名前',
    },
  ];
  const cdp = await context.newCDPSession(page);
  for (const c of cases) {
    await tap(page, at.nameField);
    await page.waitForFunction(() => document.activeElement?.tagName === 'INPUT', null, { timeout: 5000 });
    const box = await field.boundingBox();
    const canvas = await view(page);
    const expectX = canvas.x + (canvas.width * (at.nameField.x - 345)) / kCanvas.w;
    if (Math.abs(box.x - expectX) > 2 || box.y < canvas.y || box.y > canvas.y + canvas.height / 2) {
      fail(`${c.what}: the page's text element lies at ${JSON.stringify(box)}, not over the name field`);
    }
    await c.type(cdp);
    const got = await waitFor(page, `${c.what}: the field`, (s) => s.textField?.text === c.field && !s.textField.composition, 5000);
    if ((await field.inputValue()) !== c.field) fail(`${c.what}: the page's copy holds ${await field.inputValue()}`);
    await page.keyboard.press('Enter');
    await log.until(`${c.what}: the name kept`, `新しい名前は${c.field}`);
    if (await focused()) fail(`${c.what}: Return left the page's text element focused (the keyboard stays up)`);
    if (await shown()) fail(`${c.what}: the field is still in edit after Return (${JSON.stringify(got.textField)})`);
  }

  // Back to the title; vibration off through the settings (S, down to the third row, Return, S).
  await tap(page, at.back);
  await waitFor(page, 'the title', (s) => s.figures?.state === 'Start');
  await page.waitForTimeout(500);
  for (const key of ['s', 'ArrowDown', 'ArrowDown', 'Enter', 's']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(100);
  }
  await tap(page, at.start);
  await waitFor(page, 'play', (s) => s.figures?.state === 'Play');
  await waitFor(page, 'the end of the run', (s) => s.figures?.gameOvers >= 1, 20000);
  await pause(1500);
  const pulses = await page.evaluate(() => window.phoneCalls.vibrate);
  if (pulses.length) fail(`with vibration off the page still vibrated: ${JSON.stringify(pulses)}`);

  await tap(page, at.resultShare);
  await log.until("the game's sheet", 'share sheet: shown with the picture');
  await page.waitForTimeout(300);
  await shot(page, 'share-sheet-en');
  await tap(page, at.sheet.copy);
  await log.until('the copy', 'share sheet: copied the text');
  await page.waitForTimeout(300);
  await shot(page, 'share-sheet-en-copied');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  if (!/^On Plimbo, My score is \d+! Can you beat this\? https:\/\/\S+ #Plimbo #tovik$/.test(copied)) {
    fail(`the clipboard holds ${JSON.stringify(copied)}`);
  }
  const download = page.waitForEvent('download', { timeout: 10000 });
  await tap(page, at.sheet.save);
  const saved = (await download).suggestedFilename();
  if (!/^plimbo-\d{8}-\d{6}\.png$/.test(saved)) fail(`the picture downloads as ${saved}`);
  await log.until('the download', `downloaded the picture as ${saved}`);
  const opened = context.waitForEvent('page', { timeout: 10000 });
  await tap(page, at.sheet.open);
  const tab = await opened;
  await tab.waitForURL(/^blob:/, { timeout: 5000 }).catch(() => fail(`"Open" opened ${tab.url()}, not the picture`));
  await tab.close();
  await log.until('the new tab', 'opened the picture in a new tab');

  // A clipboard that refuses: one error line, and the sheet says what failed.
  await page.evaluate(() => {
    navigator.clipboard.writeText = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
  });
  await tap(page, at.sheet.copy);
  await log.until('the refused copy', 'share sheet: cannot copy the text: NotAllowedError');
  await page.waitForTimeout(300);
  await shot(page, 'share-sheet-en-failed');
  log.check(['cannot copy the text']);
  await context.close();
  return `en: name typed, cut at 16 and composed; copied, downloaded ${saved}, opened a tab; no pulse with vibration off`;
}

// Only for the screenshots: the name entry in Japanese, mid-composition.
async function japaneseNameShot(browser, url) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  await page.goto(`${url}?seed=8&lang=ja&scene=Ranking`);
  await waitFor(page, 'the ranking', (s) => s.frames >= 30);
  await tap(page, at.nameField);
  await page.waitForFunction(() => document.activeElement?.tagName === 'INPUT', null, { timeout: 5000 });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: 'ぷりんぼ', selectionStart: 4, selectionEnd: 4 });
  await waitFor(page, 'the composition', (s) => s.textField?.composition === 'ぷりんぼ', 5000);
  await page.waitForTimeout(300);
  await shot(page, 'name-entry-ja');
  await context.close();
}

const { server, url, log: serverLog } = await startPageServer(serveScript, pageFolder);
const browser = await chromium.launch({
  executablePath: process.env.PLIMBO_CHROMIUM || '/usr/bin/chromium',
  // Audio waits for a user activation, as in every phone's browser.
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--autoplay-policy=document-user-activation-required'],
});
try {
  const started = Date.now();
  const sound = await soundAtTheFirstTouch(browser, url);
  const a = await withWebShare(browser, url);
  const b = await withoutWebShare(browser, url);
  if (shots) await japaneseNameShot(browser, url);
  console.log(`phone test: ${sound}; ${a}; ${b}; ${((Date.now() - started) / 1000).toFixed(1)} s`);
} catch (error) {
  console.error(`${error.stack || error.message}\n--- the page server's last lines ---\n${serverLog()}`);
  process.exitCode = 1;
} finally {
  await browser.close();
  server.kill();
}
