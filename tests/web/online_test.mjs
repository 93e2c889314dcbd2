// The page against the real ranking server of the CTest fixture, in Debian's headless Chromium:
// `?backend=` registers the installation, takes issued seeds, renames it, and sends a best that
// the built-in player scored, which the server proves by playing its run again; a second browser
// then sees the record on its board. A page the server does not answer (another origin, or no
// server at all) says so in warning lines and plays on.
//
//   node online_test.mjs PAGE_FOLDER SERVE_SCRIPT      (PLIMBO_TEST_PARSE_ENDPOINT: the fixture's endpoint.json)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import net from 'node:net';
import { chromium } from 'playwright-core';
import { call, endpoint } from '../parse/rest.mjs';

const [pageFolder, serveScript] = process.argv.slice(2);
const origin = endpoint.pageOrigin;
if (!origin) throw new Error('the fixture names no page origin: its endpoint.json is from an older server_fixture.sh');
const port = Number(new URL(origin).port);

let serverLog = '';
// What the page in play said last, for the message when something fails.
let pageLog = [];
// The page on the one origin the fixture's server answers.
function servePage() {
  const server = spawn('python3', [serveScript, pageFolder, String(port)], { stdio: ['ignore', 'pipe', 'pipe'] });
  server.stderr.on('data', (chunk) => {
    serverLog = (serverLog + chunk).slice(-4000);
  });
  return new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => {
      if (String(chunk).includes('serving')) resolve(server);
    });
    server.on('exit', () => reject(new Error(`the page server ended (port ${port} taken?):\n${serverLog}`)));
  });
}

const query = (extra) =>
  new URLSearchParams({ backend: endpoint.url, 'parse-app-id': endpoint.appId, 'parse-client-key': endpoint.clientKey,
    lang: 'en', ...extra }).toString();

async function waitUntil(what, test, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const seen = await test();
    if (seen) return seen;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

// A page with what it logs kept: warnings and errors apart, every ranking request's answer.
async function openPage(context) {
  const page = await context.newPage();
  const seen = { warnings: [], errors: [], info: [], boards: [], created: [], seeds: [], renames: [], daily: [] };
  page.on('console', (m) => {
    pageLog = [...pageLog.slice(-40), m.text()];
    // The program's own error lines; the browser's about what it refused are its business.
    if (m.type() === 'error' && m.text().startsWith('error: ')) seen.errors.push(m.text());
    // The program's own warning lines (the browser has some of its own about the audio).
    else if (m.type() === 'warning' && m.text().startsWith('warning: ')) seen.warnings.push(m.text());
    else seen.info.push(m.text());
  });
  page.on('pageerror', (e) => seen.errors.push(e.message));
  page.on('response', async (r) => {
    const method = r.request().method();
    if (method === 'GET' && /\/classes\/HighScore\?.*order=-Score/.test(r.url())) {
      seen.boards.push(await r.json().catch(() => null));
    } else if (method === 'POST' && r.url().endsWith('/classes/HighScore')) {
      seen.created.push((await r.json().catch(() => ({}))).objectId);
    } else if (method === 'POST' && r.url().endsWith('/functions/dailyCourse')) {
      seen.daily.push((await r.json().catch(() => ({}))).result);
    } else if (method === 'POST' && r.url().endsWith('/functions/issueSeeds')) {
      seen.seeds.push(r.status());
    } else if (method === 'PUT' && /\/classes\/HighScore\/[A-Za-z0-9]+$/.test(r.url()) && !r.request().postData()?.includes('"Score"')) {
      seen.renames.push(r.status());
    }
  });
  return { page, seen };
}

// The ranking's warning lines (the page has others, such as a vibration the browser refused).
const rankingWarnings = (seen) => seen.warnings.filter((w) => /^warning: ranking/.test(w));

async function figures(page) {
  return page.evaluate(() => window.plimbo && { ...window.plimbo, figures: window.plimbo.figures });
}

// Until what the page has stored is in IndexedDB: some frames for the answers that came to be
// handled, then no copy under way (a write during one starts another after it).
async function stored(page) {
  const from = (await figures(page)).frames;
  await waitUntil('the writes to IndexedDB', async () => {
    const s = await figures(page);
    return s.frames >= from + 20 && s.persisted > 0 && !s.syncing;
  }, 15000);
}

// The canvas point at a place given as the scenes give it: from the bottom left, in fractions.
async function at(page, x, y) {
  const box = await page.locator('canvas').boundingBox();
  return [box.x + box.width * x, box.y + box.height * (1 - y)];
}

async function storedByName(name) {
  const where = encodeURIComponent(JSON.stringify({ Name: name }));
  const r = await call('GET', `/classes/HighScore?where=${where}`, { master: true });
  assert.equal(r.status, 200, r.text);
  return r.json.results;
}

// A loopback port on which nothing listens.
async function closedPort() {
  const s = net.createServer();
  await new Promise((resolve) => s.listen(0, '127.0.0.1', resolve));
  const { port: free } = s.address();
  await new Promise((resolve) => s.close(resolve));
  return free;
}

const server = await servePage();
const browser = await chromium.launch({
  executablePath: process.env.PLIMBO_CHROMIUM || '/usr/bin/chromium',
  // No GPU here: WebGL runs on SwiftShader. Only root needs the sandbox off. No requests of the
  // browser's own beside the page's.
  args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
    '--disable-background-networking'],
});
const started = Date.now();
try {
  const player = await browser.newContext({ viewport: { width: 405, height: 720 } });
  const { page, seen } = await openPage(player);

  // The first visit is a first play, which wipes the saved data; its title then registers the
  // installation and takes seeds for its runs.
  await page.goto(`${origin}/?${query({})}`);
  await waitUntil('the registration and the seeds', async () => seen.created.length && seen.seeds.length, 60000);
  const [record] = seen.created;
  assert.match(record || '', /^[A-Za-z0-9]+$/);
  assert.deepEqual(seen.seeds, [200]);
  await stored(page);

  // On the board, a new name typed into the field and sent with Return.
  await page.goto(`${origin}/?${query({ scene: 'Ranking' })}`);
  await waitUntil('the board', async () => seen.boards.length, 30000);
  const name = `web-${Math.random().toString(36).slice(2, 10)}`;
  await page.mouse.click(...(await at(page, 0.385, 0.665)));
  for (let i = 0; i < 20; ++i) await page.keyboard.press('Backspace');
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await waitUntil('the rename', async () => seen.renames.length, 30000);
  assert.deepEqual(seen.renames, [200]);
  assert.equal((await storedByName(name))[0]?.objectId, record, 'the server holds the new name');
  assert.deepEqual(seen.created, [record], 'one registration');
  await stored(page);

  // The built-in player plays on the issued seeds, late and unsteady like a person (as in the
  // server's proof test, so that its runs end soon); its best goes to the board with its run,
  // which the server plays again before it takes the score.
  await page.goto(`${origin}/?${query({ autoplay: '', 'ad-seconds': '0.5', 'bot-reaction': '0.12', 'bot-noise': '0.02' })}`);
  const proven = await waitUntil('a proven score on the board', async () => {
    const [r] = await storedByName(name);
    return r && r.Score >= 1 && r.run ? r : null;
  }, 150000);
  const run = await call('GET', `/classes/Run/${proven.run}`);
  assert.equal(run.status, 200, run.text);
  assert.equal(run.json.Score >= proven.Score, true, run.text);
  const local = await figures(page);
  assert.ok(local.figures.best >= proven.Score, `the page's best ${local.figures.best}, the board's ${proven.Score}`);
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(rankingWarnings(seen), [], 'no ranking request failed');

  // Today's course from the page: the day's seed from the server, and a best of the day on the
  // day's board with its run, which the server proved.
  await page.goto(`${origin}/?${query({ daily: '', autoplay: '', 'ad-seconds': '0.5', 'bot-reaction': '0.12', 'bot-noise': '0.02' })}`);
  const today = await waitUntil('today\'s course', async () => seen.daily.find((d) => d && d.day), 30000);
  const daily = await waitUntil('a proven score on today\'s board', async () => {
    const where = encodeURIComponent(JSON.stringify({ day: today.day, Name: name }));
    const r = await call('GET', `/classes/DailyScore?where=${where}`, { master: true });
    assert.equal(r.status, 200, r.text);
    const [found] = r.json.results;
    return found && found.Score >= 1 && found.run ? found : null;
  }, 150000);
  const dailyRun = await call('GET', `/classes/Run/${daily.run}?keys=proof`);
  assert.equal(dailyRun.status, 200, dailyRun.text);
  assert.equal(JSON.parse(dailyRun.json.proof).seedId, `daily:${today.day}`);
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(rankingWarnings(seen), [], 'no ranking request failed');
  // The built-in player would play on; what the board holds now is what the next browser sees.
  await page.goto('about:blank');
  const [held] = await storedByName(name);
  assert.ok(held.run, 'the record names its run');

  // Another browser, another installation: its board shows the record as the server holds it.
  // The fixture's board is shared with the other server tests, whose records fill its first 30
  // rows with scores far above a run's: the operator lifts this one to the top first.
  const top = 2147483647;
  const lifted = await call('PUT', `/classes/HighScore/${record}`, { body: { Score: top }, master: true });
  assert.equal(lifted.status, 200, lifted.text);
  const other = await browser.newContext({ viewport: { width: 405, height: 720 } });
  const second = await openPage(other);
  await second.page.goto(`${origin}/?${query({ scene: 'Ranking' })}`);
  const board = await waitUntil('the board in the second browser', async () => second.seen.boards.find((b) => b), 30000);
  const row = board.results.find((r) => r.objectId === record);
  assert.ok(row, `the record is on the board: ${JSON.stringify(board)}`);
  assert.equal(row.Name, name);
  assert.equal(row.Score, top);
  // Runs of today's course that made a new best link the record to their own run since.
  assert.equal(row.run, held.run);
  assert.deepEqual(second.seen.errors, []);
  assert.deepEqual(rankingWarnings(second.seen), []);
  await other.close();

  // Pages the server does not answer: one warning line for each request, the game going on.
  const refused = [
    // The same page from an origin the server does not name (Chromium refuses the answer).
    ['another origin', `http://localhost:${port}/?${query({ scene: 'Ranking' })}`],
    ['no server', `${origin}/?${query({ scene: 'Ranking', backend: `http://127.0.0.1:${await closedPort()}/parse` })}`],
  ];
  for (const [what, url] of refused) {
    const context = await browser.newContext({ viewport: { width: 405, height: 720 } });
    const { page: p, seen: s } = await openPage(context);
    await p.goto(url);
    await waitUntil(`${what}: the warnings`, async () => rankingWarnings(s).length >= 3, 30000);
    const before = (await figures(p)).frames;
    await p.waitForTimeout(500);
    assert.ok((await figures(p)).frames > before, `${what}: the frames go on`);
    for (const w of rankingWarnings(s)) {
      assert.match(w, /^warning: ranking server: .* failed: (sign-in failed: )?cannot reach the server \(.+\)$/, `${what}: ${w}`);
    }
    assert.deepEqual(s.errors, [], what);
    await context.close();
  }
  console.log(`online test: registered, renamed, proved ${proven.Score} on the board, seen from a second browser, ` +
    `refused pages warned; ${((Date.now() - started) / 1000).toFixed(1)} s`);
} catch (error) {
  console.error(`${error.stack || error.message}\n--- the page's last lines ---\n${pageLog.join('\n')}` +
    `\n--- the page server's last lines ---\n${serverLog}`);
  process.exitCode = 1;
} finally {
  await browser.close();
  server.kill();
}
