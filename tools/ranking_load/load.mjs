#!/usr/bin/env node
// A load on the ranking server as players make it: many installations at once, each signing in,
// making its record and then reading the board (90 %) or having its score raised (10 %), for a
// bounded time and number of requests, on loopback only. It ends by reading every record back
// through the master key: an acknowledged save that is not stored fails the run.
//
// A player's own higher score needs the run that made it, played again on the server's verifier:
// that costs a process per save, a figure of its own. Here the raise goes through the master key,
// so that the load measures the board's reads and writes (cloud code, triggers, counts) alone.
//
//   node tools/ranking_load/load.mjs --data server/data [--users 50] [--seconds 20] [--max-requests 200000]
//
// The server's address and keys come from the data folder that server/start.sh filled (its port
// from PLIMBO_PARSE_PORT, default 1337, the keys from PLIMBO_PARSE_APP_ID and
// PLIMBO_PARSE_CLIENT_KEY as start.sh takes them) or from --url, --app-id, --client-key.
import fs from 'node:fs';
import path from 'node:path';

function percentile(sorted, p) {
  if (sorted.length === 0) return 0;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// Runs the load and returns its figures; `lost` lists the saves acknowledged but not stored.
export async function runLoad({ url, appId, clientKey, masterKey, users = 50, seconds = 20, maxRequests = 200000,
  saveShare = 0.1, onProgress = () => {} }) {
  const host = new URL(url).hostname;
  if (!['127.0.0.1', 'localhost', '::1', '[::1]'].includes(host)) throw new Error(`refusing to load ${host}: loopback only`);
  const headers = { 'X-Parse-Application-Id': appId, 'X-Parse-Client-Key': clientKey, 'Content-Type': 'application/json' };
  const latencies = { board: [], save: [] };
  let requests = 0;
  let failures = 0;
  const stopAt = Date.now() + seconds * 1000;
  const more = () => Date.now() < stopAt && requests < maxRequests;

  async function send(method, route, body, session, master) {
    ++requests;
    const h = master ? { ...headers, 'X-Parse-Master-Key': masterKey } : session ? { ...headers, 'X-Parse-Session-Token': session } : headers;
    const res = await fetch(url + route, { method, headers: h, body: body && JSON.stringify(body) });
    const json = await res.json().catch(() => null);
    return { ok: res.ok, json };
  }

  async function player(index) {
    const me = { acknowledged: 0, id: null };
    try {
      const signed = await send('POST', '/users', { authData: { anonymous: { id: crypto.randomUUID() } } });
      if (!signed.ok) throw new Error('sign-in');
      const session = signed.json.sessionToken;
      const made = await send('POST', '/classes/HighScore', { Name: `load${index}`, Score: 0 }, session);
      if (!made.ok) throw new Error('create');
      me.id = made.json.objectId;
      let score = 0;
      while (more()) {
        const saving = Math.random() < saveShare;
        const started = performance.now();
        try {
          const r = saving
            ? await send('PUT', `/classes/HighScore/${me.id}`, { Score: score + 1 }, session, true)
            : await send('GET', '/classes/HighScore?order=-Score&limit=30&keys=Name,Score');
          (saving ? latencies.save : latencies.board).push(performance.now() - started);
          if (!r.ok) ++failures;
          else if (saving) me.acknowledged = ++score;
        } catch {
          ++failures;
        }
        onProgress(requests);
      }
    } catch {
      ++failures;
    }
    return me;
  }

  const started = Date.now();
  const players = await Promise.all(Array.from({ length: users }, (_, i) => player(i)));
  const elapsed = (Date.now() - started) / 1000;

  // Every acknowledged save, read back through the master key.
  const lost = [];
  for (const me of players) {
    if (!me.id) continue;
    const res = await fetch(`${url}/classes/HighScore/${me.id}`, { headers: { ...headers, 'X-Parse-Master-Key': masterKey } });
    const record = await res.json().catch(() => null);
    if (!record || typeof record.Score !== 'number' || record.Score < me.acknowledged) {
      lost.push({ id: me.id, acknowledged: me.acknowledged, stored: record && record.Score });
    }
  }
  const figures = {};
  for (const [kind, list] of Object.entries(latencies)) {
    list.sort((a, b) => a - b);
    figures[kind] = { count: list.length, p50: percentile(list, 50), p99: percentile(list, 99) };
  }
  return { requests, failures, seconds: elapsed, perSecond: requests / elapsed, ...figures, lost };
}

function option(args, name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
}

async function main() {
  const args = process.argv.slice(2);
  if (args.includes('--help')) {
    console.log(fs.readFileSync(new URL(import.meta.url), 'utf8').split('\n').slice(1, 12).map((l) => l.replace(/^\/\/ ?/, '')).join('\n'));
    return 0;
  }
  const data = option(args, '--data', process.env.PLIMBO_SERVER_DATA || 'server/data');
  const port = process.env.PLIMBO_PARSE_PORT || '1337';
  const masterKeyFile = path.join(data, 'master.key');
  const masterKey = process.env.PLIMBO_PARSE_MASTER_KEY || (fs.existsSync(masterKeyFile) ? fs.readFileSync(masterKeyFile, 'utf8').trim() : '');
  if (!masterKey) {
    console.error(`error: no master key in ${masterKeyFile} (start the server with server/start.sh, or give --data)`);
    return 2;
  }
  const settings = {
    url: option(args, '--url', `http://127.0.0.1:${port}/parse`),
    appId: option(args, '--app-id', process.env.PLIMBO_PARSE_APP_ID || 'plimbo'),
    clientKey: option(args, '--client-key', process.env.PLIMBO_PARSE_CLIENT_KEY || 'plimbo-local'),
    masterKey,
    users: Number(option(args, '--users', '50')),
    seconds: Number(option(args, '--seconds', '20')),
    maxRequests: Number(option(args, '--max-requests', '200000')),
  };
  for (const name of ['users', 'seconds', 'maxRequests']) {
    if (!(settings[name] > 0) || settings[name] > 1e7) {
      console.error(`error: bad value for --${name.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase())}`);
      return 2;
    }
  }
  const r = await runLoad(settings);
  const ms = (v) => `${v.toFixed(1)} ms`;
  console.log(`${r.requests} requests in ${r.seconds.toFixed(1)} s (${r.perSecond.toFixed(0)}/s) from ${settings.users} users, ${r.failures} failed`);
  console.log(`board: ${r.board.count} reads, p50 ${ms(r.board.p50)}, p99 ${ms(r.board.p99)}`);
  console.log(`saves: ${r.save.count}, p50 ${ms(r.save.p50)}, p99 ${ms(r.save.p99)}`);
  if (r.lost.length) {
    console.error(`error: ${r.lost.length} acknowledged saves are not stored, e.g. ${JSON.stringify(r.lost[0])}`);
    return 1;
  }
  console.log('every acknowledged save is stored');
  return 0;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  main().then((code) => process.exit(code), (err) => {
    console.error(`error: ${err.message}`);
    process.exit(1);
  });
}
