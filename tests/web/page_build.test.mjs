// The page join refuses scripts and handlers that would run text as code.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const TOOL = join(dirname(fileURLToPath(import.meta.url)), '../../web/tools/build-page.mjs');

function build(script, markup = '<div></div>') {
  const dir = mkdtempSync(join(tmpdir(), 'zelvora-build-'));
  try {
    const file = (name, text) => { writeFileSync(join(dir, name), text); return join(dir, name); };
    const args = [TOOL, '--out', join(dir, 'out.html'), '--head', file('head.html', '<meta charset="utf-8">'),
      '--head-script', file('head.js', '// none\n'), '--style', file('s.css', 'body{}'),
      '--markup', file('m.html', markup), '--script', file('main.js', script)];
    const run = spawnSync(process.execPath, args, { encoding: 'utf8' });
    return { status: run.status, stderr: run.stderr };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('code made from text fails the build; look-alike names do not', () => {
  const refused = [
    ['function a(s) { return eval(s); }', 'eval('],
    ['function a(s) { return window.eval (s); }', 'eval('],
    ['function a(s) { return new Function("x", s); }', 'new Function('],
    ['function a(s) { return Function(s)(); }', 'Function('],
    ["function a() { setTimeout('tick()', 10); }", 'a timer given a string'],
    ['function a() { setInterval(`tick()`, 10); }', 'a timer given a string'],
  ];
  for (const [script, what] of refused) {
    const result = build(script);
    assert.equal(result.status, 1, script);
    if (what) assert.match(result.stderr, new RegExp(`uses ${what.replace(/[()]/g, '\\$&')}`), script);
  }
  assert.equal(build('function b() {}\nfunction a() { setTimeout(() => b(), 10); }').status, 0);
  assert.equal(build('function evalCalculator() {}\nfunction a() { evalCalculator(); }').status, 0);
  assert.equal(build('function a() {}', '<button onclick="eval(\'a()\')">x</button>').status, 1);
});

test('a function declared twice fails the build, naming it', () => {
  const twice = build('function pick() { return 1; }\nasync function pick() { return 2; }\n');
  assert.equal(twice.status, 1);
  assert.match(twice.stderr, /function pick is declared twice/);
  assert.equal(build('function pick() {}\nfunction pickAll() { const pick2 = () => 0; return pick2; }\n').status, 0);
});

test('a call of a name nothing declares fails the build, naming the file and line', () => {
  const typo = build('function printVoucher(id) { return id; }\nfunction a() {\n  printVouchr(1);\n}\n');
  assert.equal(typo.status, 1);
  assert.match(typo.stderr, /main\.js:3: calls printVouchr\(\), which nothing declares/);
  const inTemplate = build('function a(x) { return `total ${formatMony(x)}`; }\n');
  assert.match(inTemplate.stderr, /calls formatMony\(\)/);

  // Names declared some other way, browser globals and text that only looks
  // like a call are all fine.
  const fine = [
    'function a(run) { return run(); }',
    'function a() { const pick = (f) => f(1); return pick((n) => n); }',
    'function a({ onDone }) { onDone(); }',
    'function a() { try { b(); } catch (e) { console.log(e); } }\nfunction b() {}',
    'const box = { open(x) { return x; } };\nfunction a() { return box.open(1); }',
    "function a() { return 'call nope(1)' + \"nope(2)\" + `nope(3) ${String(4)}`; }",
    'function a(s) { return /nope\\(\\d\\)/.test(s) && s.split(/[(]/); }',
    '// nope(1)\n/* nope(2) */\nfunction a() { alert(1); requestAnimationFrame(() => 0); return new Date(); }',
    'class Grid { draw() {} }\nfunction a() { return new Grid(); }',
  ];
  for (const script of fine) {
    const result = build(script);
    assert.equal(result.status, 0, `${script}\n${result.stderr}`);
  }
});
