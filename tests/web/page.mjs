// What the browser tests share: the page server, started for the test and stopped with it, and
// the wait on the figures the page publishes (window.plimbo).
import { spawn } from 'node:child_process';

export function fail(message) {
  throw new Error(message);
}

// Serves FOLDER with SERVE_SCRIPT on 127.0.0.1 (port 0: any free one). Resolves once it listens,
// with the server, its address and its last request lines (for the message when a test fails).
export function startPageServer(serveScript, folder, port = 0) {
  let log = '';
  const server = spawn('python3', [serveScript, folder, String(port)], { stdio: ['ignore', 'pipe', 'pipe'] });
  server.stderr.on('data', (chunk) => {
    log = (log + chunk).slice(-4000);
  });
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (found) resolve({ server, url: found[0], log: () => log });
    });
    server.on('exit', () => reject(new Error(`the page server ended${port ? ` (port ${port} taken?)` : ''}:\n${log}`)));
  });
}

// Waits until `test` holds for the page's figures. A page in the middle of a navigation has none
// for a moment; one whose main thread never returns to the browser does not answer at all, which
// fails at once rather than at the deadline.
export async function waitFor(page, what, test, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    let seen = null;
    try {
      seen = await Promise.race([
        page.evaluate(() => window.plimbo && JSON.parse(JSON.stringify(window.plimbo))),
        new Promise((resolve, reject) => {
          setTimeout(() => reject(new Error(`the page stopped answering while waiting for ${what}`)), 10000).unref();
        }),
      ]);
    } catch (error) {
      if (!/context was destroyed|navigation/i.test(error.message)) throw error;
    }
    if (seen && test(seen)) return seen;
    if (Date.now() > deadline) fail(`timed out waiting for ${what}; the page shows ${JSON.stringify(seen)}`);
    await page.waitForTimeout(50);
  }
}
