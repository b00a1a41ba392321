// Sheet drawings, printing and the share messages: the slips' widths and
// cuts, the print classes and style sheet, the messages handed to the share
// page, and a screenshot of every template in both themes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startApp, openBootedPage, screenshotDir, assertNoPageProblems } from './harness.mjs';
import { postInvoiceVouchers, printVoucher, decodeSheetQr } from './invoice_fixture.mjs';
import { dmy } from './report_helpers.mjs';

let env;
let fx;
before(async () => {
  env = await startApp();
  fx = await postInvoiceVouchers();
});
after(async () => { if (env) await env.close(); });

const TEMPLATES = ['corporate-modern', 'minimal-black', 'bold-royal', 'architecture-grid', 'emerald-accounting',
  'classic-boxed', 'luxury-editorial', 'cyber-dark', 'warm-amber', 'crimson-express', 'compact-thermal'];

test('the 58 mm slip is 220 px wide and cuts names to 16 characters, emoji included; the 80 mm one is 300 px', async () => {
  const page = await openBootedPage(env.browser);
  await printVoucher(page, fx.interId);
  const longName = '🧾'.repeat(10) + 'Basmati Rice Premium';
  await page.evaluate((name) => onItemFieldChange(0, 'name', name), longName);
  const slip = await page.evaluate(() => {
    selectTemplate('corporate-modern');
    document.getElementById('bill-mode-sel').value = 'thermal-2';
    renderInvoicePreview();
    const paper = document.querySelector('#invoice-preview-container .thermal-paper');
    const first = paper.querySelector('.invoice-add-row').previousElementSibling.previousElementSibling;
    return { max: getComputedStyle(paper).maxWidth, width: paper.getBoundingClientRect().width, line: first.firstChild.textContent };
  });
  assert.equal(slip.max, '220px');
  assert.ok(slip.width <= 220);
  assert.equal(slip.line, Array.from(longName).slice(0, 16).join(''));
  const wide = await page.evaluate(() => {
    selectTemplate('compact-thermal');
    return getComputedStyle(document.querySelector('#invoice-preview-container .thermal-paper')).maxWidth;
  });
  assert.equal(wide, '300px');
  // The slip carries the voucher's own tax legs too.
  const slipTax = await page.locator('#invoice-preview-container .calc-igst-val').textContent();
  assert.equal(slipTax, '₹486.00');
  // A non-thermal template brings the paper back to A4.
  assert.equal(await page.evaluate(() => { selectTemplate('bold-royal'); return document.getElementById('bill-mode-sel').value; }), 'a4');
  await page.evaluate(() => resetInvoiceItemsToDefault());
  assertNoPageProblems(assert, env.browser);
  await page.close();
});

test('the UPI link falls back on long names, counts UTF-8 bytes and never throws on astral characters', async () => {
  const page = await openBootedPage(env.browser);
  const links = await page.evaluate(() => ({
    full: buildInvoiceUpiLink('shop@okaxis', 'Varnel Trading Co.', 0),
    cut: buildInvoiceUpiLink('shop@okaxis', 'Varnel Trading Company of Precision Tools', 12.5),
    emoji: buildInvoiceUpiLink('shop@okaxis', '😀'.repeat(30), 1),
    none: buildInvoiceUpiLink('merchant.account.long@okaxis', 'नमस्ते'.repeat(5), 99999.999),
    lone: buildInvoiceUpiLink('a@b', 'X\uD800Y', 1),
  }));
  assert.equal(links.full, 'upi://pay?pa=shop%40okaxis&pn=Varnel%20Trading%20Co.&am=0.00&cu=INR');
  assert.equal(links.cut, 'upi://pay?pa=shop%40okaxis&pn=Varnel%20Trading%20&am=12.50&cu=INR');
  // 15 emoji are 180 bytes once percent-encoded: the name is dropped.
  assert.equal(links.emoji, 'upi://pay?pa=shop%40okaxis&am=1.00&cu=INR');
  assert.equal(links.none, 'upi://pay?pa=merchant.account.long%40okaxis&am=100000.00&cu=INR');
  assert.equal(links.lone, 'upi://pay?pa=a%40b&pn=X%EF%BF%BDY&am=1.00&cu=INR');
  await page.close();
});

test('printing: the roll class lives 1000 ms around the print call; under print media only the sheet shows', async () => {
  const page = await openBootedPage(env.browser);
  await printVoucher(page, fx.localId);
  await page.evaluate(() => {
    window.__printed = [];
    window.print = () => window.__printed.push(document.body.className);
  });
  const classes = async (template, mode) => {
    await page.evaluate(([t, m]) => { selectTemplate(t); document.getElementById('bill-mode-sel').value = m; renderInvoicePreview(); triggerPrint(); },
      [template, mode]);
    const during = await page.evaluate(() => window.__printed.at(-1));
    await page.waitForFunction(() => !/print-mode-thermal/.test(document.body.className), null, { timeout: 3000 });
    return during;
  };
  assert.match(await classes('compact-thermal', 'thermal-2'), /print-mode-thermal-58/);
  assert.match(await classes('compact-thermal', 'a4'), /print-mode-thermal-80/);
  assert.doesNotMatch(await classes('corporate-modern', 'a4'), /print-mode-thermal/);

  await page.evaluate(() => {
    document.getElementById('bill-upi-id').value = 'varnel@okaxis';
    selectTemplate('compact-thermal');
    document.body.classList.add('print-mode-thermal-80');
  });
  await page.emulateMedia({ media: 'print' });
  // The printed slip's QR code reads back too.
  assert.equal(await decodeSheetQr(page), 'upi://pay?pa=varnel%40okaxis&pn=Varnel%20Trading%20Co.&am=11800.00&cu=INR');
  const printed = await page.evaluate(() => {
    const shown = (sel) => [...document.querySelectorAll(sel)].some((n) => getComputedStyle(n).display !== 'none');
    const slip = document.querySelector('.thermal-paper');
    return {
      chrome: ['#top-bar', '#ribbon-bar', '#left-panel', '#bottom-bar', '.view-header', '#designer-controls',
        '#wysiwyg-floating-bar', '.item-delete-btn', '.invoice-add-row'].filter(shown),
      slipWidthMm: Math.round(slip.getBoundingClientRect().width / 96 * 25.4),
      slipBorder: getComputedStyle(slip).borderTopStyle,
    };
  });
  assert.deepEqual(printed.chrome, []);
  assert.equal(printed.slipWidthMm, 76);
  assert.equal(printed.slipBorder, 'none');
  await page.screenshot({ path: join(screenshotDir(), 'invoice-print-thermal-80.png'), fullPage: true });
  await page.emulateMedia({ media: 'screen' });
  await page.evaluate(() => document.body.classList.remove('print-mode-thermal-80'));
  assertNoPageProblems(assert, env.browser);
  await page.close();
});

// The share page's address and the message's lines from a stubbed window.open.
async function captureShare(page, call, arg) {
  await page.evaluate(() => {
    window.__opened = [];
    window.open = (url, target, features) => { window.__opened.push([url, target, features]); return null; };
  });
  await page.evaluate(call, arg);
  const [[url, target, features]] = await page.evaluate(() => window.__opened);
  const parsed = new URL(url);
  return { origin: parsed.origin, path: parsed.pathname, target, features, lines: parsed.searchParams.get('text').split('\n') };
}

test('the three share messages, line by line, opened on the fixed share address without an opener', async () => {
  const page = await openBootedPage(env.browser);
  await printVoucher(page, fx.localId);
  await page.evaluate(() => { document.getElementById('bill-upi-id').value = 'varnel@okaxis'; renderInvoicePreview(); });
  const rule = '━'.repeat(20);
  const link = 'upi://pay?pa=varnel%40okaxis&pn=Varnel%20Trading%20Co.&am=11800.00&cu=INR';

  const bill = await captureShare(page, () => shareCurrentBillWhatsApp());
  assert.equal(bill.origin, 'https://api.whatsapp.com');
  assert.equal(bill.path, '/send');
  assert.equal(bill.target, '_blank');
  assert.match(bill.features, /noopener/);
  assert.deepEqual(bill.lines, [
    '🧾 *TAX INVOICE - Varnel Trading Co.*', rule, '📄 *Invoice No:* S-LOCAL-1', '📅 *Date:* 02-May-2026',
    '👤 *Billed To:* Dhanvek Stores Delhi', '💰 *Total Amount:* ₹11,800.00', rule,
    '💳 *Pay Instantly via UPI (GPay/PhonePe/Paytm):*', link, '', 'Thank you for your business!',
  ]);

  const voucher = await captureShare(page, (id) => shareDaybookVoucherWhatsApp(id), fx.localId);
  assert.deepEqual(voucher.lines.slice(0, 7), [
    '🧾 *SALES - Varnel Trading Co.*', rule, '📄 *Voucher No:* S-LOCAL-1', '📅 *Date:* 02-May-2026',
    '👤 *Party:* Dhanvek Stores Delhi', '💰 *Amount:* ₹11,800.00', rule,
  ]);
  assert.deepEqual(voucher.lines.slice(7), ['💳 *Instant UPI Payment Link:*', link, '', 'Generated by Zelvora.']);

  const today = dmy(await page.evaluate(() => localTodayIso()));
  const unknown = await captureShare(page, () => { document.getElementById('bill-upi-id').value = ''; shareDaybookVoucherWhatsApp(999); });
  assert.deepEqual(unknown.lines, [
    '🧾 *TAX INVOICE - Varnel Trading Co.*', rule, '📄 *Voucher No:* VCH-999', `📅 *Date:* ${today}`,
    '👤 *Party:* Valued Customer', '💰 *Amount:* ₹0.00', rule, 'Generated by Zelvora.',
  ]);

  const reminder = await captureShare(page, () => {
    document.getElementById('bill-upi-id').value = 'varnel@okaxis';
    sendPaymentReminderWhatsApp('Dhanvek Stores Delhi', '11800', 'S-LOCAL-1', '2026-05-02');
  });
  assert.deepEqual(reminder.lines, [
    '🔔 *PAYMENT REMINDER - Varnel Trading Co.*', rule, 'Dear *Dhanvek Stores Delhi*,', '',
    'This is a gentle reminder that payment for *Bill No: S-LOCAL-1* dated *02-May-2026* for *₹11,800.00* is currently outstanding.',
    '', '💳 *Pay Instantly via UPI (Zero Fee):*', link, '',
    'Kindly clear the pending balance at your earliest convenience. If already paid, please ignore this message.',
    '', 'Thank you!', '*Varnel Trading Co.*',
  ]);
  assert.match(await page.locator('#toast-box').textContent(), /Payment reminder generated for Dhanvek Stores Delhi!/);
  assertNoPageProblems(assert, env.browser);
  await page.close();
});

test('screenshots of every template in A4 and of both slips, light and dark', async () => {
  const dir = screenshotDir();
  for (const theme of ['light', 'dark']) {
    const page = await openBootedPage(env.browser);
    await page.setViewportSize({ width: 1366, height: 1600 });
    await printVoucher(page, fx.interId);
    await page.evaluate((t) => {
      applyThemeMode(t);
      // Toasts would cover the sheet in the pictures.
      document.getElementById('toast-box').style.display = 'none';
      document.getElementById('bill-upi-id').value = 'varnel@okaxis';
      document.getElementById('bill-bank-acc').value = '30112233445';
      document.getElementById('bill-bank-ifsc').value = 'SBIN0001234';
      document.getElementById('bill-watermark-preset').value = 'ORIGINAL FOR RECIPIENT';
      onWatermarkPresetChange();
    }, theme);
    for (const template of TEMPLATES) {
      await page.evaluate((t) => { selectTemplate(t); document.getElementById('bill-mode-sel').value = 'a4'; renderInvoicePreview(); }, template);
      await page.locator('#invoice-preview-container .invoice-sheet').screenshot({ path: join(dir, `invoice-${template}-${theme}.png`) });
    }
    for (const mode of ['thermal-3', 'thermal-2']) {
      await page.evaluate((m) => { selectTemplate('compact-thermal'); document.getElementById('bill-mode-sel').value = m; renderInvoicePreview(); }, mode);
      await page.locator('#invoice-preview-container .invoice-sheet').screenshot({ path: join(dir, `invoice-${mode}-${theme}.png`) });
    }
    await page.screenshot({ path: join(dir, `invoice-designer-${theme}.png`) });
    await page.setViewportSize({ width: 800, height: 1200 });
    await page.screenshot({ path: join(dir, `invoice-designer-narrow-${theme}.png`) });
    assertNoPageProblems(assert, env.browser);
    await page.close();
  }
});

test('amounts in Indian words, the watermark presets and the logo controls', async () => {
  const page = await openBootedPage(env.browser);
  const words = await page.evaluate(() => [0, 0.05, 100000, 12345678.9, 3186].map((v) => amountInIndianWords(v)));
  assert.deepEqual(words, [
    'Indian Rupees Zero Only',
    'Indian Rupees Zero and Five Paise Only',
    'Indian Rupees One Lakh Only',
    'Indian Rupees One Crore Twenty Three Lakh Forty Five Thousand Six Hundred Seventy Eight and Ninety Paise Only',
    'Indian Rupees Three Thousand One Hundred Eighty Six Only',
  ]);

  await printVoucher(page, fx.localId);
  const watermark = (preset, text) => page.evaluate(([p, t]) => {
    document.getElementById('bill-watermark-preset').value = p;
    onWatermarkPresetChange();
    if (t !== null) { document.getElementById('bill-watermark-text').value = t; renderInvoicePreview(); }
    const overlay = document.querySelector('#invoice-preview-container .watermark-overlay');
    return overlay ? overlay.textContent : null;
  }, [preset, text]);
  assert.equal(await watermark('PAID', null), 'PAID');
  assert.equal(await watermark('CUSTOM', ''), 'CONFIDENTIAL');
  assert.equal(await watermark('CUSTOM', '<b>Draft</b>'), '<b>Draft</b>');
  assert.equal(await watermark('NONE', null), null);

  await page.locator('#tab-btn-branding').click();
  await page.locator('#bill-logo-input').setInputFiles({ name: 'a-very-long-logo-name.png', mimeType: 'image/png',
    buffer: Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mP8/x8AAwMCAO+ip1sAAAAASUVORK5CYII=', 'base64') });
  await page.waitForFunction(() => document.getElementById('bill-logo-name').textContent !== 'Active Logo');
  assert.equal(await page.locator('#bill-logo-name').textContent(), 'a-very-long-log...');
  assert.match(await page.locator('#invoice-preview-container img[alt="Logo"]').getAttribute('src'), /^data:image\/png;base64,/);
  await page.getByRole('button', { name: 'Remove' }).click();
  assert.equal(await page.locator('#invoice-preview-container img[alt="Logo"]').count(), 0);
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_custom_invoice_logo')), 'NONE');
  await page.getByRole('button', { name: 'Default', exact: true }).click();
  assert.equal(await page.locator('#invoice-preview-container img[alt="Logo"]').getAttribute('src'), '/assets/icon.png');
  assert.equal(await page.locator('#bill-logo-name').textContent(), 'Active Logo (Default)');
  assertNoPageProblems(assert, env.browser);
  await page.close();
});
