// Runs the real executable in a temp folder and drives Debian's chromium
// against it. The copy takes its two ports from ZELVORA_PAGE_PORT and
// ZELVORA_TALLY_PORT, which CTest sets for each test file (the program's own
// defaults, 9191 and 9000, when unset), so one file's tests run one at a
// time.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, copyFileSync, rmSync, mkdirSync, chmodSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import net from 'node:net';
import { chromium } from 'playwright-core';

const PORT = Number(process.env.ZELVORA_PAGE_PORT || 9191);
const TALLY_PORT = Number(process.env.ZELVORA_TALLY_PORT || 9000);
export const BASE_URL = `http://127.0.0.1:${PORT}`;

function portOpen(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch (e) {
      // try the next name
    }
  }
  throw new Error('chromium was not found on PATH (scripts/install-deps.sh installs it)');
}

// Starts a copy of the executable in a fresh folder, with no display, and
// waits until it serves the page port.
export async function startZelvora() {
  const binary = process.env.ZELVORA_BINARY;
  if (!binary) throw new Error('ZELVORA_BINARY is not set');
  for (const port of [PORT, TALLY_PORT]) {
    if (await portOpen(port)) throw new Error(`port ${port} is already in use; another copy is running`);
  }

  const dir = mkdtempSync(join(tmpdir(), 'zelvora-web-'));
  const exe = join(dir, 'zelvora');
  copyFileSync(binary, exe);
  chmodSync(exe, 0o755);
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(exe, [], { cwd: dir, env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  let exitInfo = null;
  exited.then((info) => { exitInfo = info; });

  const deadline = Date.now() + 20000;
  while (!(await portOpen(PORT))) {
    if (exitInfo) throw new Error(`zelvora exited (${JSON.stringify(exitInfo)}) before serving:\n${output}`);
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`zelvora did not listen on ${PORT} within 20 s:\n${output}`);
    }
    await sleep(100);
  }

  return {
    dir,
    exited,
    // The exit status, or a failure when the program is still running.
    exitedWithin(ms) {
      return Promise.race([
        exited,
        sleep(ms).then(() => { throw new Error(`zelvora still running after ${ms} ms`); }),
      ]);
    },
    output: () => output,
    async stop() {
      if (!exitInfo) {
        child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
        await exited;
        clearTimeout(timer);
      }
      // The ports must be free again before the next test starts.
      for (let i = 0; i < 50 && ((await portOpen(PORT)) || (await portOpen(TALLY_PORT))); i++) await sleep(100);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

export const CHROMIUM_FLAGS = [
  '--headless',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// A browser with a fresh profile. Every page opened through it fails the
// test on an uncaught page error or a failed request.
export async function launchBrowser(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'zelvora-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: options.viewport || { width: 1366, height: 800 },
    colorScheme: options.colorScheme || 'light',
    deviceScaleFactor: options.deviceScaleFactor || 1,
  });
  const problems = [];
  const watch = (page) => {
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('requestfailed', (r) => {
      // Leaving or reloading a page cancels what it still had in flight.
      if (r.failure() && r.failure().errorText === 'net::ERR_ABORTED') return;
      problems.push(`request failed: ${r.method()} ${r.url()} ${r.failure() && r.failure().errorText}`);
    });
    page.on('response', (r) => {
      if (r.status() >= 400) problems.push(`request refused: ${r.request().method()} ${r.url()} -> ${r.status()}`);
    });
    page.on('dialog', (d) => {
      problems.push(`unexpected browser dialog: ${d.type()} ${d.message()}`);
      d.dismiss().catch(() => {});
    });
  };
  context.pages().forEach(watch);
  context.on('page', watch);
  return {
    context,
    problems,
    async newPage() {
      const existing = context.pages().find((p) => p.url() === 'about:blank');
      return existing || context.newPage();
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page and waits for the boot to finish (the live figures are the
// last of its loads).
export async function openBootedPage(browser, url = BASE_URL + '/') {
  const page = await browser.newPage();
  await page.goto(url);
  await waitForBoot(page);
  return page;
}

// A page whose clock only moves when the test moves it; the boot runs first.
export async function openPageWithPausedClock(browser) {
  const page = await browser.newPage();
  await page.clock.install({ time: new Date('2026-06-01T10:00:00Z') });
  await page.goto(BASE_URL + '/');
  await waitForBoot(page);
  await page.clock.pauseAt(new Date('2026-06-01T10:05:00Z'));
  return page;
}

export async function waitForBoot(page) {
  await page.waitForFunction(() => document.getElementById('ctx-last-entry').textContent !== 'Checking...');
}

export async function apiJson(method, path, body) {
  const response = await fetch(BASE_URL + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, data: text ? JSON.parse(text) : null };
}

export function screenshotDir() {
  const dir = process.env.ZELVORA_SCREENSHOT_DIR || join(process.cwd(), 'screenshots');
  mkdirSync(dir, { recursive: true });
  return dir;
}

// One server and one browser; `close` always frees both.
export async function startApp(browserOptions) {
  const app = await startZelvora();
  let browser;
  try {
    browser = await launchBrowser(browserOptions);
  } catch (e) {
    await app.stop();
    throw e;
  }
  return {
    app,
    browser,
    async close() {
      await browser.close();
      await app.stop();
    },
  };
}

// Fails on every page error, failed request or browser dialog seen so far.
export function assertNoPageProblems(assert, browser) {
  const seen = browser.problems.splice(0);
  assert.deepEqual(seen, [], 'the page reported problems');
}

export async function visibleViews(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('[id^="view-"]')]
      .filter((v) => getComputedStyle(v).display !== 'none')
      .map((v) => v.id));
}

// Marks the whole test file as skipped (exit 77 through run.mjs), for a
// file whose subject is not there yet.
export function skipTestFile(reason) {
  if (process.env.ZELVORA_SKIP_MARKER) writeFileSync(process.env.ZELVORA_SKIP_MARKER, reason);
}
