'use strict';
// Runs the game's own verifier on a run proof: a child process per proof, started with an argument
// vector (never a shell), at most `processes` at once and `queued` waiting, each with a time and a
// memory limit. A process counts until it and all it started have ended, past its answer if need
// be. The event loop only waits on pipes.

const { spawn, execFileSync } = require('child_process');

// Why a proof could not be checked, as opposed to a proof that is no run.
class Unavailable extends Error {}

// The verifier reads outside input: it gets no environment, so that nothing of the server's (its
// master key, its database's password) is within its reach.
const CHILD = { env: {}, shell: false };
const MAX_OUTPUT = 65536;
const MAX_TRACED_OUTPUT = 4 << 20;

// The trace exactly as the verifier printed it (the text of its JSON array), or undefined when it
// printed none. The array holds numbers only, so its first ']' closes it.
function traceText(out, verdict) {
  if (!Array.isArray(verdict.trace) || !verdict.trace.every((h) => typeof h === 'number')) return undefined;
  const line = out.trim().split('\n').pop();
  const start = line.indexOf('"trace":[');
  if (start < 0) return undefined;
  const from = start + '"trace":'.length;
  const end = line.indexOf(']', from);
  return end < 0 ? undefined : line.slice(from, end + 1);
}

function verifier({ program, assets, processes = 2, queued = 64, seconds = 10, memoryMb = 512 }) {
  const on = assets ? ['--assets', assets] : [];
  let version = null;
  if (program) {
    try {
      version = JSON.parse(execFileSync(program, [...on, '--version'], { ...CHILD, timeout: 10_000 }).toString());
    } catch (err) {
      console.error(`warning: the run verifier ${program} does not answer (${err.message}); scores cannot be checked`);
    }
  }
  // Whether it prints a run's heights step by step (--trace): an older verifier refuses the
  // option, and its runs are then kept without one.
  let traces = false;
  if (version) {
    try {
      execFileSync(program, [...on, '--trace', '--version'], { ...CHILD, timeout: 10_000, stdio: ['ignore', 'pipe', 'ignore'] });
      traces = true;
    } catch {}
  }
  let running = 0;
  const waiting = [];

  function next() {
    while (running < processes && waiting.length > 0) {
      const job = waiting.shift();
      running += 1;
      const { answer, ended } = run(job.text, job.trace);
      answer.then(job.resolve, job.reject);
      // The place is given to the next proof once the process has gone, not once its answer is:
      // a check past its time is answered at once, and its process may outlive the answer.
      ended.then(() => {
        running -= 1;
        next();
      });
    }
  }

  // The verifier's answer, and when it has ended: its process and every process it started, all
  // of which hold its output open.
  function run(text, trace) {
    let ended;
    const answer = new Promise((resolve, reject) => {
      const args = [...on, '--cpu-seconds', String(Math.ceil(seconds))];
      if (memoryMb > 0) args.push('--memory-mb', String(memoryMb));
      if (trace) args.push('--trace');
      args.push('-');
      // A trace is some 20 characters a step, up to 90,000 steps.
      const most = trace ? MAX_TRACED_OUTPUT : MAX_OUTPUT;
      // A process group of its own, so that a kill reaches whatever it started too (a verifier
      // behind a wrapper script, say), not only the process spawned.
      const child = spawn(program, args, { ...CHILD, stdio: ['pipe', 'pipe', 'ignore'], detached: true });
      let closed = false;
      // 'close' comes after the process has ended and every holder of its output has closed it,
      // and after 'error' too when it could not be started.
      ended = new Promise((done) => child.once('close', () => {
        closed = true;
        done();
      }));
      let out = '';
      let settled = false;
      const settle = (fn, value) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        fn(value);
      };
      const timer = setTimeout(() => {
        // The group is the child's own until every member has gone, which 'close' waits for.
        if (!closed && child.pid !== undefined) {
          try {
            process.kill(-child.pid, 'SIGKILL');
          } catch {
            child.kill('SIGKILL');
          }
        }
        settle(reject, new Unavailable(`the check took longer than ${seconds} s`));
      }, seconds * 1000);
      child.stdout.setEncoding('utf8');
      child.stdout.on('data', (chunk) => {
        if (out.length < most) out += chunk;
      });
      child.on('error', (err) => settle(reject, new Unavailable(`the verifier does not run (${err.message})`)));
      child.on('close', (code, signal) => {
        if (signal) return settle(reject, new Unavailable(`the verifier stopped (${signal})`));
        let verdict;
        try {
          verdict = JSON.parse(out.trim().split('\n').pop());
        } catch {
          return settle(reject, new Unavailable(`the verifier answered no verdict (status ${code})`));
        }
        if (code === 0 && verdict.ok === true) {
          if (trace) verdict.trace = traceText(out, verdict);
          return settle(resolve, verdict);
        }
        if (code === 1 && verdict.ok === false && typeof verdict.reason === 'string') return settle(resolve, verdict);
        return settle(reject, new Unavailable(`the verifier failed (status ${code})`));
      });
      // A child that dies before it reads everything closes its end: that is its verdict's business.
      child.stdin.on('error', () => {});
      child.stdin.end(text);
    });
    return { answer, ended };
  }

  return {
    // The simulation this server checks, or null without a working verifier.
    simulation: version && version.simulation,
    assets: version && version.assets,
    traces,
    // Resolves with the verifier's verdict ({ok, score, maxHeight, gameOverStep} or {ok: false,
    // reason}); rejects with Unavailable when the proof could not be checked. With `trace` (and a
    // verifier that prints one) a run that is ok comes with `trace`, the text of the JSON array of
    // its heights step by step.
    verify(text, { trace = false } = {}) {
      if (!version) return Promise.reject(new Unavailable('this server has no run verifier'));
      if (waiting.length >= queued) return Promise.reject(new Unavailable('too many runs are waiting to be checked'));
      return new Promise((resolve, reject) => {
        waiting.push({ text, trace: trace && traces, resolve, reject });
        next();
      });
    },
  };
}

module.exports = { verifier, Unavailable };
