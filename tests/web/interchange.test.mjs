import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  startApp, openBootedPage, apiJson, assertNoPageProblems, screenshotDir, visibleViews, BASE_URL,
} from './harness.mjs';
import { inr, dmy } from './report_helpers.mjs';

let env;
let page;
let tmp;
before(async () => {
  env = await startApp();
  page = await openBootedPage(env.browser);
  tmp = mkdtempSync(join(tmpdir(), 'zelvora-xml-'));
});
after(async () => {
  if (env) await env.close();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

// Toasts are cleared first so they do not hide the screen.
async function shot(name) {
  await page.evaluate(() => document.getElementById('toast-box').replaceChildren());
  await page.screenshot({ path: join(screenshotDir(), `interchange-${name}.png`) });
}
const text = (id) => page.locator('#' + id).textContent();
const toasts = () => page.evaluate(() => [...document.querySelectorAll('#toast-box .toast')].map((t) => t.textContent));
async function waitForToast(prefix) {
  await page.waitForFunction((p) => [...document.querySelectorAll('#toast-box .toast')].some((t) => t.textContent.startsWith(p)), prefix);
  return (await toasts()).filter((t) => t.startsWith(prefix)).pop();
}
async function clearToasts() {
  await page.evaluate(() => document.getElementById('toast-box').replaceChildren());
}
function dropExpectedProblems(pattern) {
  const left = env.browser.problems.filter((p) => !pattern.test(p));
  env.browser.problems.splice(0, env.browser.problems.length, ...left);
}
const dayBookNumbers = async () => (await apiJson('GET', '/api/reports/daybook?company_id=1')).data.map((v) => v.voucher_number);

function envelope(vouchers) {
  const body = vouchers.map((n) => `<VOUCHER VCHTYPE="Receipt" ACTION="Create"><DATE>20260510</DATE>
<VOUCHERTYPENAME>Receipt</VOUCHERTYPENAME><VOUCHERNUMBER>${n}</VOUCHERNUMBER><PARTYLEDGERNAME>Kestrel Mart</PARTYLEDGERNAME>
<ALLLEDGERENTRIES.LIST><LEDGERNAME>Cash</LEDGERNAME><ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE><AMOUNT>-1200.00</AMOUNT></ALLLEDGERENTRIES.LIST>
<ALLLEDGERENTRIES.LIST><LEDGERNAME>Kestrel Mart</LEDGERNAME><ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE><AMOUNT>1200.00</AMOUNT></ALLLEDGERENTRIES.LIST>
</VOUCHER>`).join('\n');
  return `<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA><REQUESTDATA>
<TALLYMESSAGE xmlns:UDF="TallyUDF">${body}</TALLYMESSAGE></REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>`;
}

test('bridge view: the listener status, the empty log, and a self-test push that adds a SUCCESS row', async () => {
  await page.getByText('Universal XML Bridge: Port 9000 (Drive / File Import)').click();
  await page.waitForFunction(() => document.getElementById('p9000-stat-status').textContent !== '-');
  assert.equal(await text('p9000-stat-status'), '🟢 ACTIVE (Port 9000)');
  assert.equal(await text('p9000-log-count'), '0 entries');
  assert.equal(await text('p9000-log-tbody'), 'No external push events received yet. Server is listening on 127.0.0.1:9000.');
  const before = (await apiJson('GET', '/api/tally/port9000-status')).data;

  await page.getByRole('button', { name: '🧪 Run Self-Test Push' }).click();
  assert.equal(await waitForToast('✅ Port 9000'), '✅ Port 9000 Test Passed! Standard response received from Port 9000.');
  await page.waitForFunction(() => document.getElementById('p9000-log-count').textContent === '1 entries');
  const after = (await apiJson('GET', '/api/tally/port9000-status')).data;
  assert.equal(after.total_requests, before.total_requests + 1);
  assert.equal(await text('p9000-stat-requests'), String(after.total_requests));
  assert.equal(await text('p9000-stat-vouchers'), String(after.total_vouchers_imported));
  assert.ok(after.total_vouchers_imported > before.total_vouchers_imported);
  const cells = await page.locator('#p9000-log-tbody tr').first().locator('td').allTextContents();
  const log = after.logs[0];
  assert.deepEqual(cells, [log.timestamp.replace(/^\d{4}-\d\d-\d\d/, (day) => dmy(day)), log.client, log.method, (log.payload_bytes / 1024).toFixed(1) + ' KB',
    String(log.vouchers_imported), 'SUCCESS', log.message]);
  await shot('bridge');
  assertNoPageProblems(assert, env.browser);
});

test('pasted XML: nothing sends nothing; the sample sales envelope lands in the day book; a refusal shows the server text', async () => {
  await page.evaluate(() => openView('tallyxml'));
  await page.locator('summary', { hasText: 'Advanced: Paste Raw XML Code' }).click();
  const imports = [];
  page.on('request', (r) => { if (r.url().includes('/api/import/')) imports.push(r.url()); });
  await clearToasts();
  await page.getByRole('button', { name: '🚀 Ingest Raw Pasted XML' }).click();
  assert.equal(await waitForToast('Please paste'), 'Please paste XML content');
  assert.deepEqual(imports, []);

  await page.getByRole('button', { name: 'Sample Sales XML' }).click();
  const sample = await page.locator('#xml-import-box').inputValue();
  assert.match(sample, /^<ENVELOPE>\n  <HEADER>\n    <TALLYREQUEST>Import Data<\/TALLYREQUEST>/);
  assert.match(sample, /<LEDGERNAME>Merolin Enterprises<\/LEDGERNAME>\n\s+<ISDEEMEDPOSITIVE>Yes<\/ISDEEMEDPOSITIVE>\n\s+<AMOUNT>-28000.00<\/AMOUNT>/);
  await shot('paste-sample');
  await page.getByRole('button', { name: '🚀 Ingest Raw Pasted XML' }).click();
  assert.equal(await waitForToast('✅ Successfully'), '✅ Successfully imported 1 vouchers from XML!');
  await page.waitForFunction(() => document.getElementById('view-daybook').style.display === 'flex');
  assert.ok((await dayBookNumbers()).includes('SALES-XML-99'));
  assert.ok(await page.evaluate(() => allDayBookItems.some((v) => v.voucher_number === 'SALES-XML-99')));
  assert.ok(imports.every((url) => url.includes('company_id=1')), imports.join());

  await page.evaluate(() => openView('tallyxml'));
  await page.getByRole('button', { name: 'Sample Purchase XML' }).click();
  assert.match(await page.locator('#xml-import-box').inputValue(), /<VOUCHERNUMBER>PUR-XML-101<\/VOUCHERNUMBER>/);
  const junk = '<ENVELOPE><BODY>not a voucher';
  await page.locator('#xml-import-box').fill(junk);
  const refusal = await fetch(BASE_URL + '/api/import/tally-xml', { method: 'POST', body: junk });
  const expected = (await refusal.json()).error;
  await page.getByRole('button', { name: '🚀 Ingest Raw Pasted XML' }).click();
  assert.equal(await waitForToast('❌ Import error: '), '❌ Import error: ' + expected);
  dropExpectedProblems(/import\/tally-xml\S* -> 400/);
  assertNoPageProblems(assert, env.browser);
});

test('a file with three vouchers previews as 3 Voucher(s) and ingests; a path on the drive imports too', async () => {
  await page.evaluate(() => openView('tallyxml'));
  const xml = envelope(['XF-1', 'XF-2', 'XF-3']);
  assert.equal((xml.match(/<VOUCHERTYPENAME>/g) || []).length, 3);
  await page.locator('#tally-file-input').setInputFiles({ name: 'DayBook.xml', mimeType: 'text/xml', buffer: Buffer.from(xml) });
  await page.waitForFunction(() => document.getElementById('tally-file-preview-card').style.display === 'block');
  assert.equal(await text('tally-file-preview-name'), 'DayBook.xml');
  assert.equal(await text('tally-file-preview-size'), (Buffer.byteLength(xml) / 1024).toFixed(1) + ' KB');
  assert.equal(await text('tally-file-preview-details'),
    '✨ 3 Voucher(s) detected in XML file. Click Ingest to record them in Day Book with automatic ledger creation!');
  assert.equal(await text('btn-execute-file-import'), '🚀 Ingest 3 Vouchers into Zelvora');
  await shot('file-preview');
  await page.locator('#btn-execute-file-import').click();
  assert.equal(await waitForToast('🎉'), '🎉 Successfully imported 3 voucher(s) from DayBook.xml!');
  await page.waitForFunction(() => document.getElementById('view-daybook').style.display === 'flex');
  assert.equal(await page.locator('#tally-file-preview-card').isVisible(), false);
  const numbers = await dayBookNumbers();
  assert.ok(['XF-1', 'XF-2', 'XF-3'].every((n) => numbers.includes(n)), numbers.join());

  // Dropping a file on the zone loads it the same way.
  await page.evaluate(() => openView('tallyxml'));
  await page.evaluate((content) => {
    const data = new DataTransfer();
    data.items.add(new File([content], 'Dropped.xml', { type: 'text/xml' }));
    const zone = document.getElementById('tally-drop-zone');
    zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
    if (!zone.classList.contains('dragover')) throw new Error('no drag highlight');
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, envelope(['XD-1']));
  await page.waitForFunction(() => document.getElementById('tally-file-preview-name').textContent === 'Dropped.xml');
  assert.equal(await page.locator('#tally-drop-zone').evaluate((z) => z.classList.contains('dragover')), false);
  await page.getByRole('button', { name: 'Cancel' }).first().click();
  assert.equal(await page.locator('#tally-file-preview-card').isVisible(), false);

  const path = join(tmp, 'FromDrive.xml');
  writeFileSync(path, envelope(['XP-1', 'XP-2']));
  await page.locator('#tally-filepath-input').fill('  ' + path + ' ');
  await page.getByRole('button', { name: '📂 Read & Import from Path' }).click();
  assert.equal(await waitForToast('🎉 Successfully imported 2'), '🎉 Successfully imported 2 voucher(s) from drive!');
  await page.waitForFunction(() => document.getElementById('view-daybook').style.display === 'flex');
  assert.ok((await dayBookNumbers()).includes('XP-2'));
  await page.evaluate(() => openView('tallyxml'));
  assert.equal(await page.locator('#tally-filepath-input').inputValue(), '');
  await page.getByRole('button', { name: '📂 Read & Import from Path' }).click();
  assert.equal(await waitForToast('Please enter'), 'Please enter a valid file path on your drive');
  await page.locator('#tally-filepath-input').fill(join(tmp, 'missing.xml'));
  await page.getByRole('button', { name: '📂 Read & Import from Path' }).click();
  assert.match(await waitForToast('❌ Error: '), /^❌ Error: File does not exist/);
  dropExpectedProblems(/import\/file-path\S* -> 400/);
  assertNoPageProblems(assert, env.browser);
});

test('import dialog: sizes, progress to 100 %, success closes; a refusal shows the body and offers a retry', async () => {
  await page.locator('.ribbon-item', { hasText: 'Import XML' }).click();
  assert.equal(await page.locator('#btn-execute-tally-import').isDisabled(), true);
  assert.equal(await text('tally-drop-text'), 'Click or Drag & Drop Standard XML File Here');
  const sizes = [[2097152, '2.00 MB'], [1048576, '1024.0 KB']];
  for (const [bytes, shown] of sizes) {
    await page.locator('#tally-import-file-input').setInputFiles({ name: 'Big.xml', mimeType: 'text/xml', buffer: Buffer.alloc(bytes, 32) });
    assert.equal(await text('tally-import-file-size'), shown);
  }
  assert.equal(await text('tally-drop-text'), 'Selected: Big.xml');
  await page.locator('#tally-import-file-input').setInputFiles({ name: 'Two.xml', mimeType: 'text/xml', buffer: Buffer.from(envelope(['XM-1', 'XM-2'])) });
  assert.equal(await page.locator('#btn-execute-tally-import').isDisabled(), false);
  await shot('import-dialog');
  await page.locator('#btn-execute-tally-import').click();
  assert.equal(await waitForToast('Successfully imported 2'), 'Successfully imported 2 voucher(s) from XML source!');
  await page.waitForFunction(() => !document.getElementById('tally-import-modal').classList.contains('open'));
  assert.equal(await text('tally-import-progress-pct'), '100%');
  assert.ok((await dayBookNumbers()).includes('XM-2'));

  const junk = '<ENVELOPE>broken';
  const refusal = await fetch(BASE_URL + '/api/import/tally-xml', { method: 'POST', body: junk });
  const body = await refusal.text();
  await page.evaluate(() => openTallyImportModal());
  await page.locator('#tally-import-file-input').setInputFiles({ name: 'Bad.xml', mimeType: 'text/xml', buffer: Buffer.from(junk) });
  await page.locator('#btn-execute-tally-import').click();
  assert.equal(await waitForToast('XML Import Failed: '), 'XML Import Failed: ' + body);
  assert.equal(await text('btn-execute-tally-import'), 'Retry Ingestion');
  assert.equal(await page.locator('#btn-execute-tally-import').isDisabled(), false);
  await page.keyboard.press('Escape');
  dropExpectedProblems(/import\/tally-xml\S* -> 400/);
  assertNoPageProblems(assert, env.browser);
});

test('GST view equals the API; the GSTR-1 download is GSTR1_Export.json and parses', async () => {
  await page.evaluate(() => openView('gateway'));
  await page.getByText('GST Portal Engine (GSTR-1, 3B & e-Way Bill)').click();
  const gstr1 = (await apiJson('GET', '/api/export/gst-json?company_id=1')).data;
  const gstr3b = (await apiJson('GET', '/api/reports/gstr3b?company_id=1')).data;
  await page.waitForFunction(() => document.querySelectorAll('#gstr3b-tables table').length === 2);
  assert.equal(await text('gst-preview'), JSON.stringify(gstr1, null, 2));
  const money = inr;
  const o = gstr3b.table_3_1.outward_taxable_supplies;
  const itc = gstr3b.table_4_itc.all_other_itc;
  assert.ok(o.total_taxable_value > 0, 'the imported sales make the outward figures');
  const rows = await page.locator('#gstr3b-tables tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  assert.deepEqual(rows, [
    ['(a) Outward Taxable Supplies', money(o.total_taxable_value), money(o.igst), money(o.cgst), money(o.sgst)],
    ['(A)(5) All Other ITC (Inputs/Purchases)', money(itc.igst), money(itc.cgst), money(itc.sgst)],
  ]);
  await shot('gst');
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: '📥 Download GSTR-1 JSON' }).click(),
  ]);
  assert.equal(download.suggestedFilename(), 'GSTR1_Export.json');
  const saved = join(tmp, 'gstr1.json');
  await download.saveAs(saved);
  assert.deepEqual(JSON.parse(readFileSync(saved, 'utf8')), gstr1);

  // The return-month chooser: every month with vouchers, newest first, the
  // newest chosen; an older month drives the preview, GSTR-3B and the
  // download alike, even once a newer month's invoices exist.
  const { periods } = (await apiJson('GET', '/api/gst/periods?company_id=1')).data;
  const options = await page.locator('#gst-period option').evaluateAll((os) => os.map((o) => [o.value, o.textContent]));
  const months = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October',
    'November', 'December'];
  assert.deepEqual(options, periods.map((p) => [p.fp, months[Number(p.fp.slice(0, 2)) - 1] + ' ' + p.fp.slice(2)]));
  assert.equal(await page.locator('#gst-period').inputValue(), periods[0].fp);
  assert.equal(gstr1.fp, periods[0].fp);
  const older = (await apiJson('POST', '/api/vouchers?company_id=1', {
    voucher_type: 'Sales', voucher_number: 'GST-OLD-1', date: '2026-04-20', is_invoice: true, total_amount: 1050,
    party_ledger_id: (await apiJson('GET', '/api/ledgers?company_id=1')).data.find((l) => l.name === 'Cash').id,
    entries: [
      { ledger_id: (await apiJson('GET', '/api/ledgers?company_id=1')).data.find((l) => l.name === 'Cash').id, amount: 1050, is_debit: true },
      { ledger_id: (await apiJson('GET', '/api/ledgers?company_id=1')).data.find((l) => l.name === 'Sales Account (18% GST)').id, amount: 1000, is_debit: false },
      { ledger_id: (await apiJson('GET', '/api/ledgers?company_id=1')).data.find((l) => l.name === 'CGST').id, amount: 25, is_debit: false },
      { ledger_id: (await apiJson('GET', '/api/ledgers?company_id=1')).data.find((l) => l.name === 'SGST').id, amount: 25, is_debit: false },
    ],
  }));
  assert.equal(older.status, 200, JSON.stringify(older.data));
  await page.evaluate(() => loadGstScreen());
  assert.equal(await page.locator('#gst-period').inputValue(), periods[0].fp);
  await page.locator('#gst-period').selectOption('042026');
  const march = (await apiJson('GET', '/api/export/gst-json?company_id=1&period=042026')).data;
  await page.waitForFunction((t) => document.getElementById('gst-preview').textContent === t, JSON.stringify(march, null, 2));
  assert.equal(march.fp, '042026');
  // 1000.00 at 5 %: CGST 25.00 + SGST 25.00, in B2CS at the exact rate.
  assert.ok(march.b2cs.some((r) => r.rt === 5 && r.camt >= 25 && r.pos === '07'), JSON.stringify(march.b2cs));
  const april3b = (await apiJson('GET', '/api/reports/gstr3b?company_id=1&period=042026')).data;
  await page.waitForFunction((v) => document.querySelector('#gstr3b-tables td:nth-child(2)').textContent === v,
    inr(april3b.table_3_1.outward_taxable_supplies.total_taxable_value));
  assert.match(await text('gst-to-fix'), /no item lines/);
  const [marchDownload] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: '📥 Download GSTR-1 JSON' }).click(),
  ]);
  await marchDownload.saveAs(join(tmp, 'gstr1-march.json'));
  assert.deepEqual(JSON.parse(readFileSync(join(tmp, 'gstr1-march.json'), 'utf8')), march);
  assertNoPageProblems(assert, env.browser);
});

test('e-way bill: the prompts start empty; a bill the books cannot fill is refused with what to fill in; a full one shows and downloads', async () => {
  const sale = (await apiJson('GET', '/api/reports/daybook?company_id=1')).data.find((v) => v.voucher_number === 'SALES-XML-99');
  assert.ok(sale, 'the sample sale is in the books');
  const answer = (answers) => page.evaluate((a) => {
    window.__asked = [];
    window.prompt = (message, initial) => { window.__asked.push([message, initial]); return a.shift(); };
  }, answers);
  const asked = () => page.evaluate(() => window.__asked);
  const requests = [];
  page.on('request', (r) => { if (r.url().includes('/api/gst/eway-bill')) requests.push(r.url()); });

  // Dismissing the first prompt makes no bill.
  await answer([null]);
  await page.evaluate((id) => generateEWayBill(id), sale.id);
  assert.deepEqual(await asked(), [['Vehicle number (may be left empty and given later):', '']]);
  assert.equal(requests.length, 0);

  // The imported sale names no item lines and its party has no PIN code:
  // refused with the list, nothing made up.
  await answer(['', '25']);
  await clearToasts();
  await page.evaluate((id) => generateEWayBill(id), sale.id);
  assert.deepEqual(await asked(), [['Vehicle number (may be left empty and given later):', ''], ['Approximate distance in km:', '']]);
  const refusal = (await apiJson('GET', `/api/gst/eway-bill?id=${sale.id}&vehicle_no=&trans_distance=25`)).data;
  assert.ok(refusal.missing.length > 0);
  assert.equal(await waitForToast('e-Way Bill not made.'), 'e-Way Bill not made. ' + refusal.error);
  dropExpectedProblems(/eway-bill\S* -> 400/);

  // A buyer with an address and PIN code, a sale of goods.
  const { data: ledgers } = await apiJson('GET', '/api/ledgers?company_id=1');
  const { data: items } = await apiJson('GET', '/api/items?company_id=1');
  const id = (name) => ledgers.find((l) => l.name === name).id;
  const buyer = await apiJson('POST', '/api/ledgers?company_id=1', {
    name: 'Pune Traders', group_id: ledgers.find((l) => l.name === 'Dhanvek Stores Delhi').group_id,
    gstin: '27AABCP1234P1Z3', address: '12 FC Road, Pune', pincode: '411004', registration_type: 'Regular' });
  assert.equal(buyer.status, 200, JSON.stringify(buyer.data));
  const goods = await apiJson('POST', '/api/vouchers?company_id=1', {
    voucher_type: 'Sales', voucher_number: 'EWB-1', date: '2026-05-12', party_ledger_id: buyer.data.id, is_invoice: true,
    total_amount: 1416,
    entries: [{ ledger_id: buyer.data.id, amount: 1416, is_debit: true, bill_ref_type: 'New Ref' },
      { ledger_id: id('Sales Account (18% GST)'), amount: 1200, is_debit: false, bill_ref_type: 'New Ref' },
      { ledger_id: id('IGST'), amount: 216, is_debit: false, bill_ref_type: 'New Ref' }],
    inventory: [{ stock_item_id: items[0].id, quantity: 2, rate: 600, amount: 1200, discount_pct: 0 }],
  });
  assert.equal(goods.status, 200, JSON.stringify(goods.data));
  await answer(['MH12AB1234', '1450']);
  await page.evaluate((v) => generateEWayBill(v), goods.data.id);
  await page.waitForFunction(() => document.getElementById('ewaybill-modal').classList.contains('open'));
  const url = new URL(requests[requests.length - 1]);
  assert.equal(url.searchParams.get('id'), String(goods.data.id));
  assert.equal(url.searchParams.get('vehicle_no'), 'MH12AB1234');
  assert.equal(url.searchParams.get('trans_distance'), '1450');
  assert.equal(url.searchParams.get('company_id'), '1');
  const reply = (await apiJson('GET', `/api/gst/eway-bill?id=${goods.data.id}&vehicle_no=MH12AB1234&trans_distance=1450`)).data;
  const bill = reply.billLists[0];
  assert.equal(bill.toPincode, 411004);
  assert.equal(bill.toStateCode, 27);
  assert.equal(bill.igstValue, 216);
  assert.equal(bill.itemList[0].productName, items[0].name);
  assert.equal(await text('ewb-doc-no'), 'EWB-1');
  assert.equal(await text('ewb-doc-date'), '12/05/2026');
  assert.equal(await text('ewb-from-gstin'), bill.fromGstin);
  assert.equal(await text('ewb-to-gstin'), '27AABCP1234P1Z3');
  assert.equal(await text('ewb-total-value'), '₹1,416.00');
  assert.equal(await text('ewb-transport'), '1450 KM (Vehicle: MH12AB1234)');
  assert.deepEqual(JSON.parse(await page.locator('#ewb-json-text').inputValue()), reply);
  await shot('eway');
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: '📥 Download JSON File' }).click(),
  ]);
  assert.equal(download.suggestedFilename(), `EWB_${bill.docNo}.json`);
  const saved = join(tmp, 'ewb.json');
  await download.saveAs(saved);
  assert.deepEqual(JSON.parse(readFileSync(saved, 'utf8')), reply);

  // A reply without a document number downloads as EWB_INVOICE.json.
  await page.evaluate(() => { currentEwayBillData = { billLists: [{ docNo: '' }] }; });
  const [unnamed] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: '📥 Download JSON File' }).click(),
  ]);
  assert.equal(unnamed.suggestedFilename(), 'EWB_INVOICE.json');
  await page.keyboard.press('Escape');
  assertNoPageProblems(assert, env.browser);
});
