import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { BASE_URL, startApp, openBootedPage, waitForBoot, apiJson, assertNoPageProblems, screenshotDir } from './harness.mjs';
import {
  answerConfirms, confirmsSeen, dropExpectedProblems, toastTexts, waitForToast, clearToasts, vouchersOf, ledgersOf,
  voucherByNumber, legsOf, openVoucher, selectPartyByName, setItemRow, saveVoucherAndWait, setDrCr,
} from './entry_helpers.mjs';

let env;
before(async () => { env = await startApp(); });
after(async () => { if (env) await env.close(); });

const RICE = 'Basmati Rice Premium 10kg';
const SALES = 'Sales Account (18% GST)';
const PURCHASE = 'Purchase Account (18% GST)';

// type, party, line, tax label, legs.
const ITEM_CASES = [
  ['Sales', 'Dhanvek Stores Delhi', { qty: 5, rate: 800 }, 'Output CGST + Output SGST:',
    [['Dhanvek Stores Delhi', 'Dr', 4720], [SALES, 'Cr', 4000], ['CGST', 'Cr', 360], ['SGST', 'Cr', 360]]],
  ['Sales', 'Torvane India Limited', { qty: 1, rate: 1000 }, 'Output IGST:',
    [['Torvane India Limited', 'Dr', 1180], [SALES, 'Cr', 1000], ['IGST', 'Cr', 180]]],
  ['Credit Note', 'Dhanvek Stores Delhi', { qty: 2, rate: 100 }, 'Output CGST + Output SGST:',
    [['Dhanvek Stores Delhi', 'Cr', 236], [SALES, 'Dr', 200], ['CGST', 'Dr', 18], ['SGST', 'Dr', 18]]],
  ['Delivery Note', 'Dhanvek Stores Delhi', { qty: 3, rate: 500 }, 'Tax:',
    [['Dhanvek Stores Delhi', 'Cr', 1500], [PURCHASE, 'Dr', 1500]]],
];

test('item-mode vouchers post the party, account and GST legs of their type and state', async () => {
  const page = await openBootedPage(env.browser);
  const ledgers = await ledgersOf(1);
  for (const [type, party, line, label, legs] of ITEM_CASES) {
    await openVoucher(page, type);
    await selectPartyByName(page, party);
    await setItemRow(page, 0, { item: RICE, ...line });
    assert.equal(await page.locator('#vch-tax-label').textContent(), label, type);
    const number = await page.locator('#vch-no').inputValue();
    await saveVoucherAndWait(page);
    const stored = await voucherByNumber(number);
    assert.ok(stored, `${type} ${number} stored`);
    assert.deepEqual(legsOf(stored, ledgers), legs, `${type} to ${party}`);
    assert.equal(stored.inventory.length, 1);
    assert.equal(stored.is_invoice, true);
  }
  assertNoPageProblems(assert, env.browser);
});

// Worked by hand: 1000.10 at 5 % is 50.005, so 50.01 (CGST 25.01 + SGST
// 25.00); 100.10 at 18 % is 18.018, so 18.02 (9.01 + 9.01). Tax 68.03, not
// the 68.02 of one rounding over the whole; grand total 1100.20 + 68.03.
test('the dialog rounds the tax once per rate, halves it exactly, and saves the grand total it shows', async () => {
  const { data: units } = await apiJson('GET', '/api/units');
  const made = await apiJson('POST', '/api/items', { name: 'Tea Leaves 5', unit_id: units[0].id, hsn_sac: '0902',
    taxability: 'Taxable', gst_rate: 5, opening_qty: 10, opening_rate: 900, opening_val: 9000 });
  assert.equal(made.status, 200, JSON.stringify(made.data));
  const page = await openBootedPage(env.browser);
  await openVoucher(page, 'Sales');
  await selectPartyByName(page, 'Dhanvek Stores Delhi');
  await setItemRow(page, 0, { item: 'Tea Leaves 5', qty: 1, rate: 1000.10 });
  await page.evaluate(() => addItemRow());
  await setItemRow(page, 1, { item: RICE, qty: 1, rate: 100.10 });
  const shown = await page.evaluate(() => ['vch-subtotal', 'vch-tax-val', 'vch-grand-total']
    .map((id) => document.getElementById(id).textContent));
  assert.deepEqual(shown, await page.evaluate(() => [money(1100.20), money(68.03), money(1168.23)]));
  const number = await page.locator('#vch-no').inputValue();
  await saveVoucherAndWait(page);
  const stored = await voucherByNumber(number);
  assert.deepEqual(legsOf(stored, await ledgersOf(1)), [['Dhanvek Stores Delhi', 'Dr', 1168.23], [SALES, 'Cr', 1100.2],
    ['CGST', 'Cr', 34.02], ['SGST', 'Cr', 34.01]]);
  assert.equal(stored.total_amount, 1168.23);
  // The returns read the same figures back, per rate.
  const supplies = (await apiJson('GET', `/api/gst/supplies?id=${stored.id}`)).data;
  assert.deepEqual(supplies.rates.map((r) => [r.rate, r.taxable, r.cgst, r.sgst]), [[5, 1000.1, 25.01, 25], [18, 100.1, 9.01, 9.01]]);
  // The page's rule by itself, across states and for rates of a hundredth.
  assert.deepEqual(await page.evaluate(() => gstTaxSummary([{ amount: 1000.1, rate: 5 }, { amount: 100.1, rate: 18 },
    { amount: 999.99, rate: 0.25 }], true)), {
    lineAmounts: [1000.1, 100.1, 999.99],
    rates: [{ rate: 0.25, taxable: 999.99, tax: 2.5, igst: 2.5, cgst: 0, sgst: 0 },
      { rate: 5, taxable: 1000.1, tax: 50.01, igst: 50.01, cgst: 0, sgst: 0 },
      { rate: 18, taxable: 100.1, tax: 18.02, igst: 18.02, cgst: 0, sgst: 0 }],
    taxable: 2100.19, tax: 70.53, igst: 70.53, cgst: 0, sgst: 0, total: 2170.72,
  });
  assertNoPageProblems(assert, env.browser);
});

test('the sales leg goes to a Sales Accounts ledger, never to a party named like one', async () => {
  const { data: groups } = await apiJson('GET', '/api/groups');
  const debtors = groups.find((g) => g.name === 'Sundry Debtors');
  // Sorted by name, this party comes before the sales account.
  await apiJson('POST', '/api/ledgers', { name: 'Alpha Sales Corp', group_id: debtors.id, state_code: '07' });
  const page = await openBootedPage(env.browser);
  await openVoucher(page, 'Sales');
  await selectPartyByName(page, 'Alpha Sales Corp');
  await setItemRow(page, 0, { item: RICE, qty: 1, rate: 100 });
  const number = await page.locator('#vch-no').inputValue();
  await saveVoucherAndWait(page);
  const legs = legsOf(await voucherByNumber(number), await ledgersOf(1));
  assert.deepEqual(legs.slice(0, 2), [['Alpha Sales Corp', 'Dr', 118], [SALES, 'Cr', 100]]);
  assertNoPageProblems(assert, env.browser);
});

test('Dr/Cr payment: the three checks, the cash warning declined and accepted', async () => {
  const page = await openBootedPage(env.browser);
  await openVoucher(page, 'Payment');
  assert.equal(await page.locator('#vch-entry-mode').inputValue(), 'as_voucher');
  const id = (name) => page.evaluate((n) => String(currentLedgers.find((l) => l.name === n).id), name);
  const cash = await id('Cash');
  const creditor = await id('Brenvik Limited');
  const before = (await vouchersOf(1)).length;

  const attempt = async (settings, message) => {
    await clearToasts(page);
    for (const [field, value] of Object.entries(settings)) {
      const control = page.locator('#' + field);
      if (field.startsWith('av-amt')) await control.fill(value); else await control.selectOption(value);
    }
    await page.locator('#vch-save-btn').click();
    await waitForToast(page, new RegExp(message.replace(/[()!]/g, '\\$&')));
  };
  await attempt({ 'av-ledger-1': cash, 'av-ledger-2': cash }, 'Debit and Credit ledgers cannot be identical!');
  await attempt({ 'av-ledger-1': creditor, 'av-drcr-2': '1' }, 'One entry must be Debit (Dr) and one must be Credit (Cr)!');
  await attempt({ 'av-drcr-2': '0', 'av-amt-1': '0' }, 'Voucher amount must be greater than zero!');
  // Typing into the second amount is overwritten by the first.
  await page.locator('#av-amt-1').fill('30000');
  await page.locator('#av-amt-2').fill('5');
  await page.locator('#av-amt-1').dispatchEvent('input');
  assert.equal(await page.locator('#av-amt-2').inputValue(), '30000');

  // Cash holds 25000 (opening) less what the sales above did not touch.
  await answerConfirms(page, [false]);
  await attempt({}, 'Entry aborted: Negative cash balance on Cash');
  const [warning] = await confirmsSeen(page);
  assert.match(warning, /NEGATIVE CASH \/ BANK BALANCE!\n\nLedger: Cash \(Cash-in-Hand\)\nCurrent Balance: ₹25,000\.00\nPayment\/Credit Amount: ₹30,000\.00\nResulting Negative Balance: −₹5,000\.00/);
  assert.equal((await vouchersOf(1)).length, before, 'nothing posted when declined');
  assert.ok(await page.locator('#voucher-modal.open').count());

  await answerConfirms(page, [true]);
  const number = await page.locator('#vch-no').inputValue();
  await saveVoucherAndWait(page);
  const stored = await voucherByNumber(number);
  assert.deepEqual(legsOf(stored, await ledgersOf(1)), [['Brenvik Limited', 'Dr', 30000], ['Cash', 'Cr', 30000]]);
  assert.deepEqual(stored.inventory, []);
  assertNoPageProblems(assert, env.browser);
});

test('a save sends the voucher and one small read for the warnings; the open day book takes the new row in place', async () => {
  const page = await openBootedPage(env.browser);
  const apiCalls = [];
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.pathname.startsWith('/api/')) apiCalls.push(r.method() + ' ' + url.pathname);
  });
  const saveFrom = async (view) => {
    await page.evaluate((v) => openView(v), view);
    await page.waitForTimeout(200);
    await openVoucher(page, 'Sales');
    await selectPartyByName(page, 'Dhanvek Stores Delhi');
    await setItemRow(page, 0, { item: RICE, qty: 1, rate: 50 });
    const number = await page.locator('#vch-no').inputValue();
    await page.waitForTimeout(100);
    apiCalls.length = 0;
    await saveVoucherAndWait(page);
    await page.waitForTimeout(300);
    return number;
  };
  // An outward sale: the item's stock is read before the voucher is sent.
  await saveFrom('gateway');
  assert.deepEqual(apiCalls, ['GET /api/balances', 'POST /api/vouchers', 'GET /api/company/stats']);

  // Over the day book, the new voucher joins the list without the list
  // being read again.
  await page.evaluate(() => openView('daybook'));
  await page.waitForFunction(() => dayBookRowsFresh);
  const number = await saveFrom('daybook');
  assert.deepEqual(apiCalls, ['GET /api/balances', 'POST /api/vouchers', 'GET /api/company/stats']);
  const { data: rows } = await apiJson('GET', '/api/reports/daybook?limit=-1');
  const shown = await page.evaluate(() => allDayBookItems);
  assert.deepEqual(shown.map((r) => [r.id, r.voucher_number, r.party_name, r.amount, r.date]),
    rows.map((r) => [r.id, r.voucher_number, r.party_name, r.amount, r.date]));
  assert.equal(await page.locator('#daybook-table-body tr', { hasText: number }).count(), 1);
  assertNoPageProblems(assert, env.browser);
});

test('a stored voucher altered through the dialog, then deleted, leaves CREATE, ALTER and DELETE in the audit trail', async () => {
  const page = await openBootedPage(env.browser);
  await openVoucher(page, 'Sales');
  await selectPartyByName(page, 'Dhanvek Stores Delhi');
  await setItemRow(page, 0, { item: RICE, qty: 1, rate: 100 });
  const number = await page.locator('#vch-no').inputValue();
  await saveVoucherAndWait(page);
  const stored = await voucherByNumber(number);

  await page.evaluate((vid) => openVoucherModalForEdit(vid), stored.id);
  await page.waitForSelector('#voucher-modal.open');
  assert.match(await page.locator('#vch-modal-title').textContent(), new RegExp(`Alter Sales Voucher #${stored.id}`));
  assert.equal(await page.locator('#vch-item-rows .item-qty').inputValue(), '1');
  await setItemRow(page, 0, { qty: 4 });
  await saveVoucherAndWait(page);
  assert.match((await toastTexts(page)).join('|'), new RegExp(`Voucher #${stored.id} \\(${number}\\) altered!`));
  const altered = (await apiJson('GET', '/api/vouchers/' + stored.id)).data;
  assert.equal(altered.total_amount, 472);
  assert.equal(altered.inventory[0].quantity, 4);

  assert.equal((await apiJson('DELETE', '/api/vouchers/' + stored.id)).status, 200);
  const { data: trail } = await apiJson('GET', '/api/audit-trail');
  const actions = trail.filter((t) => t.voucher_id === stored.id).map((t) => t.action).sort();
  assert.deepEqual(actions, ['ALTER', 'CREATE', 'DELETE']);

  // A Dr/Cr voucher of three entries is not opened where saving would drop one.
  const l = await ledgersOf(1);
  const idOf = (n) => l.find((x) => x.name === n).id;
  const three = await apiJson('POST', '/api/vouchers', { company_id: 1, voucher_type: 'Journal', voucher_number: 'J-3',
    date: '2026-05-02', entries: [{ ledger_id: idOf('Cash'), amount: 10, is_debit: true },
      { ledger_id: idOf('CGST'), amount: 4, is_debit: false }, { ledger_id: idOf('SGST'), amount: 6, is_debit: false }] });
  await clearToasts(page);
  await page.evaluate((vid) => openVoucherModalForEdit(vid), three.data.id);
  await waitForToast(page, /has 3 ledger entries/);
  assert.equal(await page.locator('#voucher-modal.open').count(), 0);
  assertNoPageProblems(assert, env.browser);
});

test('proposed numbers skip stored ones; a number taken meanwhile proposes the next and keeps the rows', async () => {
  const page = await openBootedPage(env.browser);
  const year = await page.evaluate(() => localTodayIso().slice(0, 4));
  const l = await ledgersOf(1);
  const idOf = (n) => l.find((x) => x.name === n).id;
  const receipt = (number) => ({ company_id: 1, voucher_type: 'Receipt', voucher_number: number, date: '2026-05-03',
    entries: [{ ledger_id: idOf('Cash'), amount: 5, is_debit: true }, { ledger_id: idOf('Brenvik Limited'), amount: 5, is_debit: false }] });
  assert.equal((await apiJson('POST', '/api/vouchers', receipt(`RCPT-${year}-0040`))).status, 200);
  await openVoucher(page, 'Receipt');
  assert.equal(await page.locator('#vch-no').inputValue(), `RCPT-${year}-0041`);

  // Another window saves that number first.
  assert.equal((await apiJson('POST', '/api/vouchers', receipt(`RCPT-${year}-0041`))).status, 200);
  await setDrCr(page, 'Cash', 'Brenvik Limited', 12);
  await page.locator('#vch-narration').fill('Being cash received');
  await clearToasts(page);
  await page.locator('#vch-save-btn').click();
  await waitForToast(page, /already used/);
  assert.equal(await page.locator('#vch-no').inputValue(), `RCPT-${year}-0042`);
  assert.ok(await page.locator('#voucher-modal.open').count());
  assert.equal(await page.locator('#av-amt-1').inputValue(), '12');
  assert.equal(await page.locator('#vch-narration').inputValue(), 'Being cash received');
  dropExpectedProblems(env.browser, /request refused: POST .*\/api\/vouchers\?company_id=1 -> 400/);
  await saveVoucherAndWait(page);
  assert.ok(await voucherByNumber(`RCPT-${year}-0042`));
  assertNoPageProblems(assert, env.browser);
});

test('a double click on Accept & Save posts one voucher', async () => {
  const page = await openBootedPage(env.browser);
  await openVoucher(page, 'Journal');
  await setDrCr(page, 'Brenvik Limited', 'Owner Capital A/c', 75);
  const before = (await vouchersOf(1)).length;
  await page.locator('#vch-save-btn').dblclick();
  await page.waitForFunction(() => !document.getElementById('voucher-modal').classList.contains('open'));
  await page.waitForTimeout(300);
  assert.equal((await vouchersOf(1)).length, before + 1);
  assertNoPageProblems(assert, env.browser);
});

test('the type bar marks one type, the chooser filters and opens, and its Esc closes only itself', async () => {
  const page = await openBootedPage(env.browser);
  await openVoucher(page, 'Sales');
  const active = () => page.locator('#modal-type-buttons .vch-type-btn.active').allTextContents();
  assert.deepEqual(await active(), ['F8 Sales']);
  await page.locator('#modal-type-buttons .vch-type-btn', { hasText: 'Alt+F6 Cr Note' }).click();
  assert.deepEqual(await active(), ['Alt+F6 Cr Note']);
  assert.equal(await page.locator('#vch-modal-title').textContent(), 'Credit Note Voucher Creation');
  await page.evaluate(() => closeModal('voucher-modal'));

  await page.locator('#gateway-box .menu-item', { hasText: 'Select Other Voucher Types' }).click();
  const names = () => page.locator('#vchtype-items-list .vchtype-row > span:first-child').evaluateAll(
    (spans) => spans.map((s) => s.firstChild.textContent.trim()));
  assert.equal((await names()).length, 22);
  await page.locator('#vchtype-search-input').fill('F5');
  // The keys beside the types are the ones that open them (no key, no label).
  assert.deepEqual(await names(), ['Payment', 'Debit Note', 'Rejections Out']);
  await page.locator('#vchtype-search-input').fill('inventory');
  assert.equal((await names()).length, 6);
  await page.locator('#vchtype-search-input').fill('zzz');
  assert.equal(await page.locator('#vchtype-items-list').textContent(), 'No voucher type matches.');
  await page.locator('#vchtype-search-input').fill('');
  await page.locator('#vchtype-search-input').press('ArrowUp');
  await page.locator('#vchtype-search-input').press('ArrowDown');
  await page.locator('#vchtype-search-input').press('ArrowDown');
  assert.equal(await page.locator('.vchtype-row.highlighted').count(), 1);
  assert.match(await page.locator('.vchtype-row.highlighted').textContent(), /^Payment/);
  await page.locator('#vchtype-search-input').press('Escape');
  assert.equal(await page.locator('.modal-overlay.open').count(), 0);
  assert.equal(await page.locator('#view-gateway').isVisible(), true);

  await page.keyboard.press('F10');
  await page.locator('#vchtype-search-input').fill('contra');
  await page.locator('#vchtype-search-input').press('Enter');
  await page.waitForSelector('#voucher-modal.open');
  assert.equal(await page.locator('#vch-modal-title').textContent(), 'Contra Voucher Creation');
  assert.equal(await page.locator('#vch-date').inputValue(), await page.evaluate(() => localTodayIso()));
  assertNoPageProblems(assert, env.browser);
});

test('the voucher date is the local day, not the UTC one', async () => {
  const page = await env.browser.newPage();
  // 01:00 in India is still the day before in UTC.
  await page.emulateTimezone?.('Asia/Kolkata');
  await page.clock.install({ time: new Date('2026-07-01T19:30:00Z') });
  await page.goto(BASE_URL + '/');
  await page.waitForFunction(() => document.getElementById('ctx-last-entry').textContent !== 'Checking...');
  const expected = await page.evaluate(() => {
    const d = new Date();
    return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
  });
  await page.evaluate(() => openVoucherModal('Sales'));
  assert.equal(await page.locator('#vch-date').inputValue(), expected);
  await page.close();
});

test('the grid posts one line with the next free number, without tax legs for a 0 % tax cell', async () => {
  const page = await openBootedPage(env.browser);
  await page.locator('#btn-mode-excel').click();
  assert.equal(await page.locator('#ex-date').inputValue(), await page.evaluate(() => localTodayIso()));
  await page.locator('#ex-tax').fill('0');
  assert.equal(await page.locator('#ex-total').inputValue(), '4000.00');
  await page.locator('#excel-save-btn').dblclick();
  await waitForToast(page, /Excel voucher EXCEL-0001 posted!/);
  await page.waitForTimeout(300);
  const stored = await voucherByNumber('EXCEL-0001');
  assert.deepEqual(legsOf(stored, await ledgersOf(1)), [['Dhanvek Stores Delhi', 'Dr', 4000], [SALES, 'Cr', 4000]]);
  assert.equal(await voucherByNumber('EXCEL-0002'), null, 'a double click posts once');
  await page.locator('#ex-tax').fill('');
  await page.locator('#excel-save-btn').click();
  await waitForToast(page, /EXCEL-0002 posted/);
  assert.equal(legsOf(await voucherByNumber('EXCEL-0002'), await ledgersOf(1)).length, 4);
  assertNoPageProblems(assert, env.browser);
});

test('screenshots of the voucher dialog: item and Dr/Cr, light and dark, narrow', async () => {
  const page = await openBootedPage(env.browser);
  const dir = screenshotDir();
  const shots = [
    ['light', { width: 1366, height: 800 }, 'Sales', 'voucher-item-light.png'],
    ['light', { width: 1366, height: 800 }, 'Payment', 'voucher-drcr-light.png'],
    ['dark', { width: 1366, height: 800 }, 'Sales', 'voucher-item-dark.png'],
    ['dark', { width: 1366, height: 800 }, 'Payment', 'voucher-drcr-dark.png'],
    ['light', { width: 420, height: 860 }, 'Sales', 'voucher-item-narrow.png'],
  ];
  for (const [theme, size, type, file] of shots) {
    await page.setViewportSize(size);
    if (size.width <= 860) {
      // A phone opens the page at its own width.
      await page.goto(BASE_URL + '/');
      await waitForBoot(page);
    }
    await page.evaluate((t) => setThemeMode(t), theme);
    await openVoucher(page, type);
    if (type === 'Sales') {
      await selectPartyByName(page, 'Torvane India Limited');
      await page.evaluate(() => addItemRow());
    }
    await page.screenshot({ path: join(dir, file) });
    await page.evaluate(() => closeModal('voucher-modal'));
  }
  await page.setViewportSize({ width: 1366, height: 800 });
  await page.evaluate(() => openSelectVoucherTypeModal());
  await page.screenshot({ path: join(dir, 'voucher-type-chooser.png') });
  await page.evaluate(() => { closeModal('select-vchtype-modal'); setThemeMode('light'); setMode('excel'); });
  await page.screenshot({ path: join(dir, 'excel-grid.png') });
  assertNoPageProblems(assert, env.browser);
});

// A voucher of one rice line at `rate`, posted behind the page's back.
async function postRiceLine(company, type, number, date, rate, partyName, accountName) {
  const ledgers = await ledgersOf(company);
  const id = (n) => ledgers.find((l) => l.name === n).id;
  const { data: items } = await apiJson('GET', '/api/items?company_id=' + company);
  const rice = items.find((s) => s.name === RICE);
  const sale = type === 'Sales';
  const posted = await apiJson('POST', '/api/vouchers', {
    company_id: company, voucher_type: type, voucher_number: number, date, party_ledger_id: id(partyName), total_amount: rate,
    entries: [{ ledger_id: id(partyName), amount: rate, is_debit: sale }, { ledger_id: id(accountName), amount: rate, is_debit: !sale }],
    inventory: [{ stock_item_id: rice.id, item_name: RICE, quantity: 1, rate, amount: rate, gst_rate: 0 }],
  });
  assert.equal(posted.status, 200, JSON.stringify(posted.data));
}

test('the voucher dialog guesses nothing: no party, its own account list, known rates only, empty batch', async () => {
  // Dated as the newest voucher and posted last, so they are the newest of their kind.
  const page = await openBootedPage(env.browser);
  const company = await page.evaluate(() => activeCompanyId());
  const newest = (await vouchersOf(company)).map((v) => v.date).sort().at(-1);
  await postRiceLine(company, 'Sales', 'RATE-S1', newest, 777, 'Dhanvek Stores Delhi', SALES);
  await postRiceLine(company, 'Purchase', 'RATE-P1', newest, 555, 'Torvane India Limited', PURCHASE);
  const dialog = () => page.evaluate(() => {
    const account = document.getElementById('vch-account-select');
    const row = document.querySelector('#vch-item-rows .vch-item-row');
    return {
      party: document.getElementById('vch-party-select').value,
      accountLabel: document.getElementById('vch-account-label').textContent,
      accounts: [...account.options].map((o) => o.text),
      account: account.options[account.selectedIndex]?.text,
      batch: row.querySelector('.item-batch').value,
      expiry: row.querySelector('.item-expiry').value,
      rate: row.querySelector('.item-rate').value,
    };
  });
  const accountsOf = (role) => page.evaluate((r) => ledgersOfRole(r).map((l) => l.name), role);

  await openVoucher(page, 'Sales');
  await setItemRow(page, 0, { item: RICE });
  await page.waitForFunction(() => document.querySelector('#vch-item-rows .item-rate').value !== '');
  const salesAccounts = await accountsOf('Sales Accounts');
  assert.deepEqual(await dialog(), { party: '', accountLabel: 'Sales Ledger', accounts: salesAccounts, account: salesAccounts[0],
    batch: '', expiry: '', rate: '777' });
  // Saving without a party is refused; nothing is guessed for it.
  await page.locator('#vch-save-btn').click();
  await waitForToast(page, /choose the party ledger/);
  assert.equal(await page.locator('#voucher-modal').evaluate((d) => d.classList.contains('open')), true);
  await page.evaluate(() => closeModal('voucher-modal'));

  await openVoucher(page, 'Purchase');
  await setItemRow(page, 0, { item: RICE });
  await page.waitForFunction(() => document.querySelector('#vch-item-rows .item-rate').value === '555');
  const purchaseAccounts = await accountsOf('Purchase Accounts');
  assert.deepEqual(await dialog(), { party: '', accountLabel: 'Purchase Ledger', accounts: purchaseAccounts,
    account: purchaseAccounts[0], batch: '', expiry: '', rate: '555' });
  await selectPartyByName(page, 'Dhanvek Stores Delhi');
  assert.equal(await page.locator('#vch-tax-label').textContent(), 'Input CGST + Input SGST:');
  await selectPartyByName(page, 'Torvane India Limited');
  assert.equal(await page.locator('#vch-tax-label').textContent(), 'Input IGST:');
  assert.doesNotMatch(await page.locator('#voucher-modal').innerText(), /\[State|Multi-Slab/);
  // A rate typed by hand stays when the type changes; a proposed one follows it.
  await page.locator('#modal-type-buttons .vch-type-btn', { hasText: 'Sales' }).first().click();
  assert.equal(await page.locator('#vch-item-rows .item-rate').inputValue(), '777');
  await page.locator('#vch-item-rows .item-rate').fill('600');
  await page.locator('#modal-type-buttons .vch-type-btn', { hasText: 'Purchase' }).click();
  assert.equal(await page.locator('#vch-item-rows .item-rate').inputValue(), '600');
  await page.evaluate(() => closeModal('voucher-modal'));

  // The rates a stock item can carry: every GST rate in use.
  const rates = await page.locator('#new-item-gstrate option').evaluateAll((o) => o.map((x) => x.value));
  assert.deepEqual(rates, ['0', '0.1', '0.25', '1.5', '3', '5', '6', '7.5', '12', '18', '28']);
  assertNoPageProblems(assert, env.browser);
});
