#!/usr/bin/env node
// Browser benchmark: the real program on a big generated book (100 000
// vouchers, 2 000 ledgers, 200 items, three years by default), driven in
// Debian's chromium, timing each screen from the moment it is asked for
// until the page is idle again (no request in flight, the replies drawn and
// painted, nothing new asked for in a quiet window).
//
// The floor of the same run is a screen that asks for one small list (the
// godowns); each screen's ratio is its time over that floor.
//
//   node bench/web/screens.mjs [--build DIR] [--vouchers N] [--runs N] [--json FILE]
//
// Needs the built executable and zelvora_bench_book in DIR (default build/).
// bench/web/run.sh builds what it needs first.
import { spawn, execFileSync } from 'node:child_process';
import { copyFileSync, chmodSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import net from 'node:net';
import { chromium } from 'playwright-core';
import { CHROMIUM_FLAGS, findChromium } from '../../tests/web/harness.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf('--' + name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const buildDir = resolve(option('build', 'build'));
const vouchers = Number(option('vouchers', '100000'));
const runs = Math.max(1, Number(option('runs', '3')));
const jsonOut = option('json', join(buildDir, 'web-bench-report.json'));
// Ports of its own (ZELVORA_PAGE_PORT and ZELVORA_TALLY_PORT override them),
// so that the run leaves a running copy and the test suites alone.
const PORT = Number(process.env.ZELVORA_PAGE_PORT || 19290);
const TALLY_PORT = Number(process.env.ZELVORA_TALLY_PORT || 19390);
const BASE = 'http://127.0.0.1:' + PORT;

const SCREENS = [
  ['dashboard', 'dashboard'],
  ['day book', 'daybook'],
  ['bills outstanding', 'outstandings'],
  ['ageing', 'ageing'],
  ['cash flow', 'cashflow'],
  ['bank reconciliation', 'brs'],
  ['trial balance', 'trialbalance'],
  ['ledgers', 'ledgers'],
  ['stock summary', 'stocksummary'],
  ['audit trail', 'audittrail'],
];
const FLOOR_VIEW = 'godowns';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function portOpen(port) {
  return new Promise((done) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => { socket.destroy(); done(true); });
    socket.once('error', () => done(false));
  });
}

// The book is made once per size and kept in the build folder.
function bookFile() {
  const file = join(buildDir, 'bench-web', `book-${vouchers}.sqlite`);
  if (existsSync(file) && statSync(file).size > 0) return file;
  mkdirSync(join(buildDir, 'bench-web'), { recursive: true });
  const maker = join(buildDir, 'bench', 'zelvora_bench_book');
  if (!existsSync(maker)) throw new Error(`${maker} is not built (cmake --build ${buildDir} --target zelvora_bench_book)`);
  const started = Date.now();
  const said = execFileSync(maker, [file, String(vouchers)], { encoding: 'utf8' });
  console.log(`book: ${said.trim()} in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  return file;
}

async function startProgram(book) {
  const binary = join(buildDir, 'zelvora');
  if (!existsSync(binary)) throw new Error(`${binary} is not built`);
  for (const port of [PORT, TALLY_PORT]) {
    if (await portOpen(port)) throw new Error(`port ${port} is already in use`);
  }
  const dir = mkdtempSync(join(tmpdir(), 'zelvora-web-bench-'));
  const exe = join(dir, 'zelvora');
  copyFileSync(binary, exe);
  chmodSync(exe, 0o755);
  mkdirSync(join(dir, 'data'));
  copyFileSync(book, join(dir, 'data', 'zelvora.sqlite'));
  const env = { ...process.env, ZELVORA_PAGE_PORT: String(PORT), ZELVORA_TALLY_PORT: String(TALLY_PORT) };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(exe, [], { cwd: dir, env, stdio: ['ignore', 'ignore', 'inherit'] });
  const deadline = Date.now() + 30000;
  while (!(await portOpen(PORT))) {
    if (child.exitCode !== null) throw new Error('zelvora exited before serving');
    if (Date.now() > deadline) { child.kill('SIGKILL'); throw new Error('zelvora did not listen'); }
    await sleep(100);
  }
  return {
    async stop() {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
      await new Promise((done) => (child.exitCode !== null ? done() : child.once('exit', done)));
      clearTimeout(timer);
      for (let i = 0; i < 50 && ((await portOpen(PORT)) || (await portOpen(TALLY_PORT))); i++) await sleep(100);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Runs in the page before its own scripts: counts the requests in flight,
// a reply counting until its body has been read and the code after that
// read has run (the drawing of the reply).
const IDLE_PROBE = () => {
  const probe = { pending: 0, lastChange: performance.now(), requests: 0 };
  window.__idleProbe = probe;
  performance.setResourceTimingBufferSize(100000);
  const done = () => {
    setTimeout(() => { probe.pending--; probe.lastChange = performance.now(); }, 0);
  };
  for (const method of ['json', 'text', 'blob', 'arrayBuffer']) {
    const original = Response.prototype[method];
    Response.prototype[method] = function (...a) {
      const own = this.__probeDone;
      if (own) own();
      probe.pending++;
      return original.apply(this, a).finally(done);
    };
  }
  const originalFetch = window.fetch;
  window.fetch = function (...a) {
    probe.pending++;
    probe.requests++;
    probe.lastChange = performance.now();
    return originalFetch.apply(this, a).then((response) => {
      // A reply whose body is never read counts as drawn after a short while.
      let settled = false;
      const settle = () => { if (!settled) { settled = true; done(); } };
      response.__probeDone = settle;
      setTimeout(settle, 30);
      return response;
    }, (error) => { done(); throw error; });
  };
};

// Waits until nothing has been in flight for `quietMs` and returns the time
// (performance.now()) of the first frame painted after the last activity.
async function idleAt(page, since = 0, quietMs = 150) {
  return page.evaluate(async ({ quiet, since }) => {
    const probe = window.__idleProbe;
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    for (;;) {
      while (probe.pending > 0) await new Promise((r) => setTimeout(r, 2));
      const mark = probe.lastChange;
      await frame();
      const painted = performance.now();
      await new Promise((r) => setTimeout(r, quiet));
      if (probe.pending === 0 && probe.lastChange === mark) {
        // How long the replies took to arrive, for telling the server's
        // share from the page's.
        const waited = performance.getEntriesByType('resource')
          .filter((e) => e.startTime >= since && e.name.includes('/api/'))
          .reduce((sum, e) => sum + (e.responseEnd - e.startTime), 0);
        return { painted, requests: probe.requests, waited };
      }
    }
  }, { quiet: quietMs, since });
}

async function timeBoot(context) {
  const page = await context.newPage();
  await page.addInitScript(IDLE_PROBE);
  await page.goto(BASE + '/');
  const idle = await idleAt(page);
  return { page, ms: idle.painted, requests: idle.requests, waited: idle.waited };
}

async function timeScreen(page, view) {
  const before = await page.evaluate(() => window.__idleProbe.requests);
  const start = await page.evaluate((name) => {
    const t = performance.now();
    openView(name);
    return t;
  }, view);
  const idle = await idleAt(page, start);
  return { ms: idle.painted - start, requests: idle.requests - before, waited: idle.waited };
}

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

async function main() {
  const book = bookFile();
  const program = await startProgram(book);
  const profile = mkdtempSync(join(tmpdir(), 'zelvora-bench-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(), headless: true, args: CHROMIUM_FLAGS, viewport: { width: 1366, height: 800 },
  });
  const times = new Map();
  const requests = new Map();
  const waits = new Map();
  const add = (name, result) => {
    if (!times.has(name)) times.set(name, []);
    if (!waits.has(name)) waits.set(name, []);
    times.get(name).push(result.ms);
    waits.get(name).push(result.waited);
    requests.set(name, result.requests);
  };
  try {
    for (let run = 0; run < runs; run++) {
      const boot = await timeBoot(context);
      add('boot', boot);
      const page = boot.page;
      add('floor: godowns', await timeScreen(page, FLOOR_VIEW));
      for (const [name, view] of SCREENS) {
        add(name, await timeScreen(page, view));
        await timeScreen(page, 'gateway');
      }
      await page.evaluate(() => localStorage.clear());
      await page.close();
    }
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
    await program.stop();
  }
  const floor = median(times.get('floor: godowns'));
  const rows = [...times.entries()].map(([name, list]) => ({
    screen: name, ms: median(list), runs: list, requests: requests.get(name), ratio: median(list) / floor,
    replies_ms: median(waits.get(name)),
  }));
  console.log(`\nScreens on a book of ${vouchers} vouchers, request to idle (median of ${runs} runs)`);
  console.log('(replies: the summed time from asking to the last byte of each API reply)');
  console.log('screen'.padEnd(22) + 'ms'.padStart(9) + 'requests'.padStart(10) + 'replies ms'.padStart(12)
    + 'x floor'.padStart(9));
  for (const r of rows) {
    console.log(r.screen.padEnd(22) + r.ms.toFixed(0).padStart(9) + String(r.requests).padStart(10)
      + r.replies_ms.toFixed(0).padStart(12) + r.ratio.toFixed(2).padStart(9));
  }
  writeFileSync(jsonOut, JSON.stringify({ vouchers, floor_ms: floor, screens: rows }, null, 2));
  console.log('\nWritten to ' + jsonOut);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
