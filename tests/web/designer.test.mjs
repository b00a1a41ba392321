// The invoice designer as a user drives it: vouchers from the books, their
// tax, live row edits, per-voucher edits that survive a reload, and text that
// stays text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startApp, openBootedPage, apiJson, assertNoPageProblems, screenshotDir } from './harness.mjs';
import { postInvoiceVouchers, printVoucher, readSheet, readTaxTable, decodeSheetQr } from './invoice_fixture.mjs';

let env;
let fx;
before(async () => { env = await startApp(); });
after(async () => { if (env) await env.close(); });

// The designer reads the day book's rows when it is first opened.
async function openDesigner(page) {
  await page.evaluate(() => openView('billdesigner'));
  await page.waitForFunction(() => dayBookRowsFresh);
}

test('books without vouchers: the selector offers none and the paper shows the empty state', async () => {
  const page = await openBootedPage(env.browser);
  await openDesigner(page);
  const options = await page.evaluate(() => [...document.getElementById('bill-vch-sel').options].map((o) => [o.value, o.text]));
  assert.deepEqual(options, [['', '-- No Recorded Vouchers --']]);
  const paper = await page.locator('#invoice-preview-container').innerText();
  assert.match(paper, /No Recorded Vouchers Yet/);
  assert.equal(await page.locator('#invoice-preview-container .invoice-sheet').count(), 0);
  assertNoPageProblems(assert, env.browser);
  await page.close();
  fx = await postInvoiceVouchers();
});

test('the sheet is a tax invoice: the voucher\'s own lines, a tax table per HSN and rate, the buyer and the place of supply', async () => {
  const page = await openBootedPage(env.browser);
  // Opened without a choice: the newest voucher (the inter-state one), read whole.
  await openDesigner(page);
  await page.waitForFunction(() => document.querySelector('#invoice-preview-container .calc-total-val'));
  // Worked by hand: 1200.00 and 1500.00 at 18 % IGST are 216.00 and 270.00.
  assert.deepEqual(await readTaxTable(page), {
    head: ['HSN/SAC', 'Rate', 'Taxable Value', 'IGST', 'Total Tax'],
    rows: [['1006', '18%', '1,200.00', '216.00', '216.00'], ['8539', '18%', '1,500.00', '270.00', '270.00'],
      ['Total', '', '2,700.00', '486.00', '486.00']],
  });
  let sheet = await readSheet(page);
  // Each item's own unit (the rice is sold by the box).
  assert.deepEqual(sheet.rows, [
    [fx.rice, '1006', '2', 'Box', '600.00', '1,200.00'],
    [fx.led, '8539', '10', 'Pcs', '150.00', '1,500.00'],
  ]);
  assert.deepEqual(sheet.figures, [
    ['Taxable Value:', '₹2,700.00'], ['Output IGST (18%):', '₹486.00'], ['TOTAL AMOUNT:', '₹3,186.00'],
  ]);
  assert.equal(sheet.words, 'Indian Rupees Three Thousand One Hundred Eighty Six Only');
  assert.match(sheet.text, /Place of Supply: 08 - Rajasthan/);
  assert.match(sheet.text, /Plot 14, Industrial Area, Jaipur, Rajasthan • GSTIN: 08AAACT1234F1Z1/);
  assert.match(sheet.text, /State: Delhi \(07\)/);
  // No claim the program cannot make, no tagline the company never gave.
  assert.doesNotMatch(sheet.text, /DIGITALLY|NPCI|Wholesale|30 Days/i);
  assert.match(sheet.text, /Subject to Delhi jurisdiction\./);
  assert.equal(await page.locator('#invoice-preview-container .invoice-mismatch').isHidden(), true);
  await page.locator('#invoice-preview-container .invoice-sheet').screenshot({ path: join(screenshotDir(), 'designer-tax-invoice.png') });

  // The intra-state voucher without item lines: one line for its taxable
  // value; 1800.00 of tax on 10000.00 is 18 %, halved 900.00 + 900.00.
  await printVoucher(page, fx.localId);
  assert.equal(await page.evaluate(() => document.getElementById('bill-vch-sel').value), String(fx.localId));
  assert.deepEqual(await readTaxTable(page), {
    head: ['Rate', 'Taxable Value', 'CGST', 'SGST', 'Total Tax'],
    rows: [['18%', '10,000.00', '900.00', '900.00', '1,800.00'], ['Total', '10,000.00', '900.00', '900.00', '1,800.00']],
  });
  sheet = await readSheet(page);
  assert.deepEqual(sheet.rows, [['Sales Account (18% GST)', '', '1', '', '10,000.00', '10,000.00']]);
  assert.deepEqual(sheet.figures, [
    ['Taxable Value:', '₹10,000.00'], ['Output CGST (9%):', '₹900.00'], ['Output SGST (9%):', '₹900.00'],
    ['TOTAL AMOUNT:', '₹11,800.00'],
  ]);
  assert.equal(sheet.words, 'Indian Rupees Eleven Thousand Eight Hundred Only');
  assert.match(sheet.text, /Place of Supply: 07 - Delhi/);
  assert.match(sheet.text, /GSTIN: 07RIDAZ0000U1V5/);

  // The only row cannot be removed.
  await page.locator('#invoice-preview-container .item-delete-btn').click();
  await page.waitForFunction(() => document.getElementById('toast-box').textContent.includes('at least 1 product'));
  assert.equal(await page.locator('#invoice-preview-container .invoice-item-row').count(), 1);
  assertNoPageProblems(assert, env.browser);
  await page.close();
});

test('a quantity edit updates its row, the totals and the QR code in place, and stays on its own voucher', async () => {
  const page = await openBootedPage(env.browser);
  await printVoucher(page, fx.interId);
  await page.locator('#tab-btn-content').click();
  await page.locator('#bill-upi-id').fill('torvane@okaxis');
  const before = await decodeSheetQr(page);
  assert.match(before, /&am=3186\.00&cu=INR$/);

  await page.evaluate(() => {
    window.__sheet = document.querySelector('#invoice-preview-container .invoice-sheet');
    window.__qty = document.getElementById('item-qty-0');
  });
  await page.locator('#item-qty-0').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('3');
  const same = await page.evaluate(() => ({
    sheet: window.__sheet === document.querySelector('#invoice-preview-container .invoice-sheet'),
    cell: window.__qty === document.getElementById('item-qty-0'),
    focused: document.activeElement === window.__qty,
  }));
  assert.deepEqual(same, { sheet: true, cell: true, focused: true });
  const sheet = await readSheet(page);
  assert.deepEqual(sheet.rows[0], [fx.rice, '1006', '3', 'Box', '600.00', '1,800.00']);
  // The tax follows the voucher's IGST rate on the new taxable value.
  assert.deepEqual(sheet.figures, [
    ['Taxable Value:', '₹3,300.00'], ['Output IGST (18%):', '₹594.00'], ['TOTAL AMOUNT:', '₹3,894.00'],
  ]);
  assert.equal(await decodeSheetQr(page),
    'upi://pay?pa=torvane%40okaxis&pn=Varnel%20Trading%20Co.&am=3894.00&cu=INR');
  // The edited rows no longer match the booked voucher: the sheet says so,
  // with both totals, and printing asks first.
  assert.equal(await page.locator('#invoice-preview-container .invoice-mismatch').textContent(),
    '⚠️ The rows of this sheet no longer match the booked voucher: this sheet totals ₹3,894.00, the booked voucher '
    + '₹3,186.00. Reset the items or alter the voucher before printing.');
  assert.equal(await page.locator('#invoice-preview-container .invoice-mismatch').isVisible(), true);
  const asked = await page.evaluate(() => {
    const seen = [];
    const keep = [window.confirm, window.print];
    let printed = false;
    window.confirm = (m) => { seen.push(m); return false; };
    window.print = () => { printed = true; };
    triggerPrint();
    [window.confirm, window.print] = keep;
    return { seen, printed };
  });
  assert.equal(asked.printed, false);
  await page.locator('#invoice-preview-container .invoice-sheet').screenshot({ path: join(screenshotDir(), 'designer-edited-rows.png') });
  assert.match(asked.seen[0], /this sheet totals ₹3,894\.00, the booked voucher ₹3,186\.00/);

  // "abc" reads as 0; an amount edit with quantity 0 leaves the rate.
  await page.keyboard.press('Control+A');
  await page.keyboard.type('abc');
  assert.equal(await page.locator('#item-amt-0').textContent(), '0.00');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('3');

  // Another voucher keeps its own rows; the edited one keeps its edit.
  await printVoucher(page, fx.localId);
  assert.deepEqual((await readSheet(page)).rows, [['Sales Account (18% GST)', '', '1', '', '10,000.00', '10,000.00']]);
  await page.reload();
  await page.waitForFunction(() => document.getElementById('ctx-last-entry').textContent !== 'Checking...');
  await openDesigner(page);
  await page.waitForFunction(() => document.querySelector('#invoice-preview-container .calc-total-val'));
  assert.equal(await page.locator('#item-qty-0').textContent(), '3');
  assert.equal(await page.locator('#invoice-preview-container .calc-total-val').textContent(), '₹3,894.00');

  // Reset Items brings back the voucher's own lines.
  await page.evaluate(() => resetInvoiceItemsToDefault());
  assert.equal(await page.locator('#invoice-preview-container .calc-total-val').textContent(), '₹3,186.00');
  assert.equal(await page.locator('#invoice-preview-container .invoice-mismatch').isHidden(), true);

  // Adding and removing rows.
  await page.evaluate(() => addInvoiceItemRow());
  assert.equal(await page.locator('#invoice-preview-container .invoice-item-row').count(), 3);
  assert.equal(await page.locator('#invoice-preview-container .calc-subtotal-val').textContent(), '₹3,700.00');
  await page.locator('#invoice-preview-container .invoice-item-row').nth(2).locator('.item-delete-btn').click();
  assert.equal(await page.locator('#invoice-preview-container .invoice-item-row').count(), 2);
  assertNoPageProblems(assert, env.browser);
  await page.close();
});

test('on-sheet text edits: saved after the pause, shown in every layout, kept per voucher, reverted, and stripped of markup', async () => {
  const page = await openBootedPage(env.browser);
  await printVoucher(page, fx.localId);
  const name = page.locator('#invoice-preview-container [data-key="corp-comp-name"]');
  await name.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Varnel Retail');
  await page.keyboard.press('Control+A');
  await page.evaluate(() => execFormat('italic'));
  await page.waitForTimeout(300);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('zelvora_invoice_text_overrides')));
  const key = 'c1:v' + fx.localId;
  assert.equal(stored[key]['corp-comp-name'], '<i>Varnel Retail</i>');
  assert.equal(stored[key]['comp-name'], '<i>Varnel Retail</i>');

  // Another layout without its own edit shows the standard key's edit.
  await page.evaluate(() => selectTemplate('bold-royal'));
  assert.equal(await page.locator('[data-key="royal-comp-name"]').innerHTML(), '<i>Varnel Retail</i>');
  // Another voucher shows the books' name.
  await printVoucher(page, fx.interId);
  assert.equal(await page.locator('[data-key="royal-comp-name"]').textContent(), 'Varnel Trading Co.');

  // Pasted markup is stripped before it is stored and again before it is shown.
  await printVoucher(page, fx.localId);
  await page.evaluate(() => {
    // What a paste leaves in the slot, built without loading or running it.
    const slot = document.querySelector('[data-key="royal-buyer-name"]');
    const img = document.createElement('img');
    img.setAttribute('onerror', 'alert(1)');
    const italic = document.createElement('i');
    italic.setAttribute('onclick', 'alert(2)');
    italic.textContent = 'Stores';
    const link = document.createElement('a');
    link.setAttribute('href', 'javascript:alert(3)');
    link.textContent = ' Ltd';
    slot.replaceChildren('Dhanvek ', img, italic, link);
    slot.dispatchEvent(new Event('blur'));
  });
  const map = await page.evaluate((k) => JSON.parse(localStorage.getItem('zelvora_invoice_text_overrides'))[k], key);
  assert.equal(map['royal-buyer-name'], 'Dhanvek <i>Stores</i> Ltd');
  await page.evaluate((k) => {
    const all = JSON.parse(localStorage.getItem('zelvora_invoice_text_overrides'));
    all[k]['party-name'] = '<img src=x onerror=alert(1)><span style="color:red" onmouseover="alert(1)">Held</span>';
    delete all[k]['royal-buyer-name'];
    localStorage.setItem('zelvora_invoice_text_overrides', JSON.stringify(all));
  }, key);
  await page.reload();
  await page.waitForFunction(() => document.getElementById('ctx-last-entry').textContent !== 'Checking...');
  await printVoucher(page, fx.localId);
  await page.evaluate(() => selectTemplate('bold-royal'));
  assert.equal(await page.locator('[data-key="royal-buyer-name"]').innerHTML(), '<span>Held</span>');
  assert.equal(await page.locator('#invoice-preview-container img[src="x"]').count(), 0);

  // Revert Text Changes: this voucher's edits are gone, the books' texts back.
  await page.evaluate(() => { window.confirm = () => true; });
  await page.getByRole('button', { name: 'Revert Text Changes' }).click();
  assert.equal(await page.locator('[data-key="royal-comp-name"]').textContent(), 'Varnel Trading Co.');
  assert.equal(await page.locator('[data-key="royal-buyer-name"]').textContent(), 'Dhanvek Stores Delhi');
  assertNoPageProblems(assert, env.browser);
  await page.close();
});

test('a company and a party named like markup stay text on every drawing', async () => {
  const MARKUP = '<img src=x onerror=alert(1)>';
  const { data: company } = await apiJson('GET', '/api/company');
  await apiJson('POST', '/api/company', { ...company, name: MARKUP + ' & Co' });
  const page = await openBootedPage(env.browser);
  await printVoucher(page, fx.localId);
  for (const [template, mode, key] of [['corporate-modern', 'a4', 'corp-comp-name'], ['classic-boxed', 'a4', 'boxed-comp-name'],
    ['minimal-black', 'a5', 'min-comp-name'], ['cyber-dark', 'a4', 'cyber-comp-name'], ['compact-thermal', 'thermal-2', 'thermal-comp-name']]) {
    await page.evaluate(([t, m]) => { selectTemplate(t); document.getElementById('bill-mode-sel').value = m; renderInvoicePreview(); },
      [template, mode]);
    assert.equal(await page.locator(`[data-key="${key}"]`).textContent(), MARKUP + ' & Co', template);
  }
  assert.equal(await page.locator('#invoice-preview-container img[src="x"]').count(), 0);
  await apiJson('POST', '/api/company', company);
  assertNoPageProblems(assert, env.browser);
  await page.close();
});

test('the saved configuration comes back after a reload; empty text members keep the initial values', async () => {
  const page = await openBootedPage(env.browser);
  await openDesigner(page);
  await page.evaluate(() => {
    selectTemplate('emerald-accounting');
    setAccentColor('#7C3AED');
    document.getElementById('bill-terms').value = '';
    document.getElementById('bill-col-hsn').checked = false;
    document.getElementById('bill-upi-id').value = 'varnel@okhdfc';
    saveInvoiceTemplate();
  });
  const config = await page.evaluate(() => JSON.parse(localStorage.getItem('zelvora_invoice_template_config')));
  assert.equal(Object.keys(config).length, 25);
  assert.equal(config.templateId, 'emerald-accounting');
  await page.reload();
  await page.waitForFunction(() => document.getElementById('ctx-last-entry').textContent !== 'Checking...');
  const state = await page.evaluate(() => ({
    template: currentTemplateId,
    active: document.querySelector('.template-card.active').id,
    accent: document.getElementById('bill-accent-color').value,
    hex: document.getElementById('bill-accent-hex').value,
    hsn: document.getElementById('bill-col-hsn').checked,
    upi: document.getElementById('bill-upi-id').value,
    terms: document.getElementById('bill-terms').value,
  }));
  assert.deepEqual(state, {
    template: 'emerald-accounting', active: 'tpl-card-emerald-accounting', accent: '#7c3aed', hex: '#7c3aed', hsn: false,
    upi: 'varnel@okhdfc', terms: '',
  });
  await page.evaluate(() => resetInvoiceTemplate());
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_invoice_template_config')), null);
  assert.equal(await page.evaluate(() => currentTemplateId), 'corporate-modern');
  assertNoPageProblems(assert, env.browser);
  await page.close();
});
