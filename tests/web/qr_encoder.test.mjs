// The page's QR encoder checked against outside tools: each symbol is
// screenshotted and read back by zbarimg, and its module matrix is compared
// with an independent encoder forced to the same version, level and mask.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import QRCode from 'qrcode';
import { startApp, launchBrowser, openBootedPage, assertNoPageProblems } from './harness.mjs';

let env;
let scratch;
before(async () => {
  env = await startApp();
  scratch = mkdtempSync(join(tmpdir(), 'zelvora-qr-'));
});
after(async () => {
  if (env) await env.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// 77 bytes of two- and three-byte characters: 25 x "न" (75) + "é" (2).
const MULTIBYTE_77 = 'न'.repeat(25) + 'é';
const INPUTS = [
  ['empty', ''],
  ['one byte', 'A'],
  ['77 ASCII bytes', 'upi://pay?pa=' + 'x'.repeat(64)],
  ['77 multi-byte bytes', MULTIBYTE_77],
  ['a UPI link', 'upi://pay?pa=dhanvek%40okaxis&pn=Corvane%20Precision&am=21830.00&cu=INR'],
];

function zbarBytes(png) {
  const file = join(scratch, 'qr.png');
  writeFileSync(file, png);
  try {
    return execFileSync('zbarimg', ['--quiet', '--raw', '-Sbinary', file]);
  } catch (e) {
    if (e.code === 'ENOENT') throw new Error('zbarimg is not installed: run scripts/install-deps.sh');
    return null;
  }
}

// Draws the page's symbol alone on a white ground and screenshots it.
async function screenshotSymbol(page, text) {
  await page.evaluate((t) => {
    let stage = document.getElementById('qr-test-stage');
    if (!stage) {
      stage = document.createElement('div');
      stage.id = 'qr-test-stage';
      stage.style.cssText = 'position:fixed;left:0;top:0;z-index:100000;background:#fff;padding:20px';
      document.body.appendChild(stage);
    }
    placeQrSvg(stage, t);
  }, text);
  return page.locator('#qr-test-stage').screenshot();
}

test('symbols decode with zbarimg to the exact bytes at device scales 1, 2 and 4', async () => {
  const double = await launchBrowser({ deviceScaleFactor: 2 });
  const scaled = await launchBrowser({ deviceScaleFactor: 4 });
  try {
    for (const [browser, scale] of [[env.browser, 1], [double, 2], [scaled, 4]]) {
      const page = await openBootedPage(browser);
      for (const [label, text] of INPUTS) {
        const png = await screenshotSymbol(page, text);
        const decoded = zbarBytes(png);
        if (text === '') {
          // zbar reports nothing for a symbol without data; the matrix test
          // below proves the empty symbol instead.
          continue;
        }
        assert.ok(decoded, `${label} at scale ${scale}: zbarimg read nothing`);
        assert.deepEqual(decoded, Buffer.from(text, 'utf8'), `${label} at scale ${scale}`);
      }
      assertNoPageProblems(assert, browser);
      await page.close();
    }
  } finally {
    await double.close();
    await scaled.close();
  }
});

test('the module matrix equals an independent 4-L mask-0 encoder, the empty text included', async () => {
  const page = await openBootedPage(env.browser);
  for (const [label, text] of INPUTS) {
    const ours = await page.evaluate((t) => qrBuildMatrix([...new TextEncoder().encode(t)]), text);
    const reference = QRCode.create([{ data: Buffer.from(text, 'utf8'), mode: 'byte' }],
      { version: 4, errorCorrectionLevel: 'L', maskPattern: 0 });
    assert.equal(reference.modules.size, 33);
    const theirs = [];
    for (let r = 0; r < 33; r++) {
      const row = [];
      for (let c = 0; c < 33; c++) row.push(Boolean(reference.modules.get(r, c)));
      theirs.push(row);
    }
    assert.deepEqual(ours, theirs, label);
  }
  // The drawn SVG keeps the size and view box and places a dark module at
  // column + 4, row + 4: the top-left finder's corner is at (4, 4).
  const svg = await page.evaluate(() => {
    const box = document.createElement('div');
    placeQrSvg(box, 'A');
    const el = box.firstChild;
    return { w: el.getAttribute('width'), h: el.getAttribute('height'), vb: el.getAttribute('viewBox'),
      d: el.querySelector('path').getAttribute('d') };
  });
  assert.deepEqual([svg.w, svg.h, svg.vb], ['145', '145', '0 0 41 41']);
  assert.match(svg.d, /^M4 4h7v1h-7z/);
  await page.close();
});

test('78 bytes give the length note; the first 77 still give a symbol', async () => {
  const page = await openBootedPage(env.browser);
  const result = await page.evaluate(() => ({
    long: generateQrSvg('x'.repeat(78)),
    longMulti: generateQrSvg('न'.repeat(26)),
    fits: generateQrSvg('x'.repeat(77)).startsWith('<svg'),
  }));
  assert.match(result.long, /Payload too long for QR/);
  assert.match(result.longMulti, /Payload too long for QR/);
  assert.equal(result.fits, true);
  await page.close();
});
