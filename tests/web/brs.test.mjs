import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BASE_URL, startApp, openBootedPage, waitForBoot, apiJson, assertNoPageProblems } from './harness.mjs';
import {
  ledgerIds, postVoucher, toastTexts, clearToasts, cellTexts, requestsDuring, downloadOf, inEveryLook, inr, dmy,
} from './report_helpers.mjs';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), 'fixtures');

// The browser keeps Indian time; at 20:00 UTC the user's day is already the
// next one, which is the date the page must fill in.
process.env.TZ = 'Asia/Kolkata';
const NOW = new Date('2026-06-01T20:00:00Z');
const LOCAL_TODAY = '2026-06-02';

let env;
let ids;
let bank;
before(async () => {
  env = await startApp();
  const l = await ledgerIds();
  bank = l['State Bank of India'];
  const dhanvek = l['Dhanvek Stores Delhi'];
  const torvane = l['Torvane India Limited'];
  const receipt = (number, date, amount) => postVoucher({ type: 'Receipt', number, date, party: dhanvek, debit: bank, credit: dhanvek, amount });
  const payment = (number, date, amount) => postVoucher({ type: 'Payment', number, date, party: torvane, debit: torvane, credit: bank, amount });
  ids = {
    'R-3': await receipt('R-3', '2026-04-13', 2500),
    'P-1': await payment('P-1', '2026-04-12', 2500),
    'R-2': await receipt('R-2', '2026-04-11', 1000.01),
    'R-1': await receipt('R-1', '2026-04-10', 1000),
    'R-5': await receipt('R-5', '2026-04-09', 1000.02),
    'R-6': await receipt('R-6', '2026-04-08', 125000),
    'R-7': await receipt('R-7', '2026-04-07', 777),
    'R-8': await receipt('R-8', '2026-04-06', 4321),
    'R-9': await receipt('R-9', '2026-04-05', 250),
    'P-2': await payment('P-2', '2026-04-04', 300),
    'R-10': await receipt('R-10', '2026-04-03', 5000),
    'P-3': await payment('P-3', '2026-04-02', 5000),
  };
});
after(async () => { if (env) await env.close(); });

// The bank ledger's entries by voucher number, from the route itself.
async function bankEntries() {
  const { data } = await apiJson('GET', `/api/reports/brs?ledger_id=${bank}`);
  return Object.fromEntries(data.entries.map((e) => [e.voucher_number, e]));
}

async function openBrs() {
  const page = await env.browser.newPage();
  await page.clock.setFixedTime(NOW);
  await page.goto(BASE_URL + '/');
  await waitForBoot(page);
  await page.evaluate(() => openView('brs'));
  await page.waitForFunction(() => document.querySelector('#brs-table-body tr'));
  return page;
}

async function chooseStatement(page, file) {
  await page.locator('#view-brs').getByText('🤖 Auto-Reconcile Statement (CSV)').click();
  await page.setInputFiles('#brs-csv-input', { name: file, mimeType: 'text/csv', buffer: readFileSync(join(FIXTURES, file)) });
  await page.waitForFunction((name) => document.getElementById('brs-drop-text').textContent === 'Loaded ' + name, file);
}

test('the view shows the route\'s balances and the uncleared entries, dated today by the user\'s calendar', async () => {
  const page = await openBrs();
  const options = await page.evaluate(() => [...document.getElementById('brs-bank-select').options].map((o) => [o.value, o.text]));
  assert.deepEqual(options, [[String(bank), 'State Bank of India (Bank Accounts)']]);
  const { data: report } = await apiJson('GET', `/api/reports/brs?ledger_id=${bank}`);
  const money = inr;
  assert.deepEqual(await page.evaluate(() => ['brs-books-bal', 'brs-unreflected', 'brs-bank-bal']
    .map((id) => document.getElementById(id).textContent)),
  [money(report.balance_as_per_company_books), money(report.amounts_not_reflected_in_bank), money(report.balance_as_per_bank)]);
  const rows = await cellTexts(page, 'brs-table-body');
  assert.equal(rows.length, 12);
  assert.deepEqual(rows[0].slice(0, 6), ['13-Apr-2026', 'Receipt', 'R-3', 'Dhanvek Stores Delhi', '₹2,500.00', '-']);
  assert.deepEqual(rows[1].slice(0, 6), ['12-Apr-2026', 'Payment', 'P-1', 'Torvane India Limited', '-', '₹2,500.00']);
  const dates = await page.locator('#brs-table-body input[type="date"]').evaluateAll((fields) => fields.map((f) => f.value));
  assert.deepEqual([...new Set(dates)], [LOCAL_TODAY]);
  await page.close();
  assertNoPageProblems(assert, env.browser);
});

test('statement matching: columns by whole word, side, paise, unreadable dates, fresh pairs at apply', async () => {
  const page = await openBrs();
  await chooseStatement(page, 'bank_statement.csv');
  assert.equal(await page.locator('#brs-drop-text').textContent(), 'Loaded bank_statement.csv');
  assert.equal(await page.locator('#brs-parsed-count').textContent(), '9');
  assert.equal(await page.locator('#brs-matched-count').textContent(), '6');
  assert.match(await page.locator('#brs-unreadable-note').textContent(), /^2 statement row\(s\) with an unreadable date/);
  assert.deepEqual(await cellTexts(page, 'brs-match-table-body'), [
    ['R-2', '11-Apr-2026', '15-Apr-2026', '₹1,000.00', 'Matched ✓'],
    ['R-1', '10-Apr-2026', '16-Apr-2026', '₹1,000.00', 'Matched ✓'],
    // The third 1000.00 finds only 1000.02, two paise away: no pair, so it
    // is listed as a statement row with no book entry.
    ['CASH DEP', '-', '17-Apr-2026', '₹1,000.00', 'Not in the books: deposit ✗'],
    ['P-1', '12-Apr-2026', '18-Apr-2026', '₹2,500.00', 'Matched ✓'],
    ['R-6', '08-Apr-2026', '19-Apr-2026', '₹1,25,000.00', 'Matched ✓'],
    ['R-3', '13-Apr-2026', '20-Apr-2026', '₹2,500.00', 'Matched ✓'],
    ['-', '-', '31/02/2026', '₹777.00', 'Unreadable date ✗'],
    ['-', '-', 'Someday', '₹888.00', 'Unreadable date ✗'],
    ['R-8', '06-Apr-2026', dmy(LOCAL_TODAY), '₹4,321.00', 'Matched ✓'],
  ]);
  // The statement's closing balance beside the books', once the pairs are
  // applied: the books' balance less what the bank still has not cleared.
  const { data: report } = await apiJson('GET', `/api/reports/brs?ledger_id=${bank}`);
  const paired = new Set(['R-2', 'R-1', 'P-1', 'R-6', 'R-3', 'R-8']);
  let byBooks = Math.round(report.balance_as_per_company_books * 100);
  for (const e of report.entries) {
    if (!e.is_reconciled && !paired.has(e.voucher_number)) byBooks += (e.is_debit ? -1 : 1) * Math.round(e.amount * 100);
  }
  const difference = 28398600 - byBooks;
  const explained = difference === 100000 ? 'Explained by the 1 statement row(s) not in the books: enter or explain them.'
    : 'The 1 statement row(s) not in the books explain ₹1,000.00; ' + inr((difference - 100000) / 100)
      + ' is not explained by them.';
  assert.equal(await page.locator('#brs-statement-balance').textContent(), 'Statement closing balance ₹2,83,986.00 · by the books '
    + inr(byBooks / 100) + ' · difference ' + inr(difference / 100) + '. ' + explained);
  const apply = page.locator('#btn-execute-brs-reconcile');
  assert.equal(await apply.textContent(), '✅ Apply Batch Reconciliation (6 Entries)');
  assert.equal(await apply.isEnabled(), true);

  // Another screen reconciles R-1 before the batch is applied.
  await apiJson('POST', '/api/bank/reconcile', { entry_id: (await bankEntries())['R-1'].id, bank_date: '2026-04-30' });
  await clearToasts(page);
  await apply.click();
  await page.waitForFunction(() => !document.getElementById('brs-upload-modal').classList.contains('open'));
  assert.deepEqual(await toastTexts(page), ['Successfully reconciled 5 bank entry(s)!',
    '1 pair(s) left out: the entry was reconciled meanwhile']);
  const entries = await bankEntries();
  const bankDates = Object.fromEntries(Object.entries(entries).map(([n, e]) => [n, e.bank_date]));
  assert.deepEqual(bankDates, {
    'R-3': '2026-04-20', 'P-1': '2026-04-18', 'R-2': '2026-04-15', 'R-1': '2026-04-30', 'R-5': null, 'R-6': '2026-04-19',
    'R-7': null, 'R-8': LOCAL_TODAY, 'R-9': null, 'P-2': null, 'R-10': null, 'P-3': null,
  });
  await page.waitForFunction(() => document.querySelectorAll('#brs-table-body tr').length === 6);

  // A signed amount column tells the side; its header is split by the
  // quotes. This file is dropped on the zone rather than picked.
  await page.locator('#view-brs').getByText('🤖 Auto-Reconcile Statement (CSV)').click();
  const signed = readFileSync(join(FIXTURES, 'signed_statement.csv'), 'utf8');
  await page.locator('#brs-drop-zone').evaluate((zone, content) => {
    const data = new DataTransfer();
    data.items.add(new File([content], 'signed_statement.csv', { type: 'text/csv' }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, signed);
  await page.waitForFunction(() => document.getElementById('brs-drop-text').textContent === 'Loaded signed_statement.csv');
  assert.deepEqual(await cellTexts(page, 'brs-match-table-body'), [
    ['P-3', '02-Apr-2026', '01-Apr-2026', '₹5,000.00', 'Matched ✓'],
    ['R-10', '03-Apr-2026', '02-Apr-2026', '₹5,000.00', 'Matched ✓'],
  ]);
  assert.equal(await page.locator('#brs-unreadable-note').isHidden(), true);
  await page.locator('#brs-upload-modal').getByText('Cancel').click();
  await page.close();
  assertNoPageProblems(assert, env.browser);
});

test('the statement readers: dates, fields, columns and amounts', async () => {
  const page = await openBrs();
  const out = await page.evaluate(() => ({
    dates: ['15/10/2026', '5.3.26', '2026-1-9', '15-Oct-26', '15 Oct 2026', '', '31/02/2026', '15-Foo-26']
      .map((d) => [normalizeCsvDate(d), isIsoCalendarDate(normalizeCsvDate(d))]),
    fields: splitCsvFields(' a ,"1,25,000.00", "say ""hi""" ,'),
    columns: ['Date,Particulars,Debit,Credit,Balance', 'Date,Description,Address,Amount',
      'Date,Narration,Chq./Ref.No.,Value Dt,Withdrawal Amt.,Deposit Amt.,Closing Balance',
      'Txn,Ref,Memo,Value,Other', 'When,What'].map(findStatementColumns),
  }));
  assert.deepEqual(out.dates, [['2026-10-15', true], ['2026-03-05', true], ['2026-01-09', true], ['2026-10-15', true],
    ['15 Oct 2026', false], [LOCAL_TODAY, true], ['2026-02-31', false], ['2026-Foo-15', false]]);
  assert.deepEqual(out.fields, ['a', '1,25,000.00', 'say hi', '']);
  // The description and balance columns, where the statement has them.
  assert.deepEqual(out.columns, [
    { date: 0, debit: 2, credit: 3, amount: -1, description: 1, balance: 4 },
    { date: 0, debit: -1, credit: -1, amount: 3, description: 1, balance: -1 },
    { date: 0, debit: 4, credit: 5, amount: -1, description: 1, balance: 6 },
    { date: 0, debit: -1, credit: -1, amount: 3, description: -1, balance: -1 },
    { date: 0, debit: -1, credit: -1, amount: 1, description: -1, balance: -1 },
  ]);
  // One paisa apart pairs, two do not, whatever the floating-point error.
  const pairs = await page.evaluate(() => matchStatementRows(
    [1000, 1000, 0.1 + 0.2].map((amount) => ({ amount, readable: true, side: null, date: '2026-04-01' })),
    [{ id: 1, amount: 1000.02, is_debit: true }, { id: 2, amount: 1000.01, is_debit: true }, { id: 3, amount: 0.31, is_debit: true }])
    .map((p) => p.entry.id));
  assert.deepEqual(pairs, [2, 3]);
  await page.close();
  assertNoPageProblems(assert, env.browser);
});

test('a header-only statement is refused; one entry reconciled by hand with its edited date', async () => {
  const page = await openBrs();
  await page.locator('#view-brs').getByText('🤖 Auto-Reconcile Statement (CSV)').click();
  await page.setInputFiles('#brs-csv-input', { name: 'empty.csv', mimeType: 'text/csv', buffer: Buffer.from('Date,Narration,Amount\r\n\r\n') });
  await page.waitForFunction(() => document.querySelector('#toast-box .toast'));
  assert.deepEqual(await toastTexts(page), ['Failed to parse bank statement: CSV file is empty or has only header']);
  assert.equal(await page.locator('#btn-execute-brs-reconcile').isDisabled(), true);
  assert.equal(await page.locator('#brs-match-summary').isHidden(), true);
  await page.locator('#brs-upload-modal').getByText('Cancel').click();

  const row = (number) => page.locator('#brs-table-body tr', { hasText: number });
  await clearToasts(page);
  await row('P-2').locator('input[type="date"]').fill('');
  const sent = await requestsDuring(page, '/api/bank/', () => row('P-2').getByText('Reconcile').click());
  assert.deepEqual(sent, []);
  assert.deepEqual(await toastTexts(page), ['Enter the bank clearing date before reconciling']);

  await clearToasts(page);
  await row('R-9').locator('input[type="date"]').fill('2026-05-02');
  await row('R-9').getByText('Reconcile').click();
  await page.waitForFunction(() => ![...document.querySelectorAll('#brs-table-body tr')].some((r) => r.textContent.includes('R-9')));
  assert.deepEqual(await toastTexts(page), ['✅ Bank Entry Reconciled!']);
  const entries = await bankEntries();
  assert.equal(entries['R-9'].bank_date, '2026-05-02');
  assert.equal(entries['P-2'].bank_date, null);

  // The export writes each date field's value and leaves the Action column out.
  await row('R-10').locator('input[type="date"]').fill('2026-05-09');
  const file = await downloadOf(page, () => page.locator('#view-brs').getByText('📊 Export CSV').click());
  assert.equal(file.name, 'BRS_Statement.csv');
  const lines = file.bytes.subarray(3).toString('utf8').split('\r\n');
  assert.equal(lines[0], '"VOUCHER DATE","VOUCHER TYPE","VOUCHER NO","PARTICULARS / PARTY","DEBIT (₹)","CREDIT (₹)","BANK CLEARING DATE"');
  assert.ok(lines.includes(`"2026-04-03","Receipt","R-10","Dhanvek Stores Delhi","5000.00","","2026-05-09"`));
  // The reload after R-9 drew the fields afresh, with today's date.
  assert.ok(lines.includes(`"2026-04-04","Payment","P-2","Torvane India Limited","","300.00","${LOCAL_TODAY}"`));
  await page.close();
  assertNoPageProblems(assert, env.browser);
});

// A bank is a ledger whose group stands under Bank Accounts or Bank OD A/c
// at any depth; a ledger that only has "Bank" in its name is none.
test('the bank list holds the ledgers under the bank groups at any depth, and no other', async () => {
  const page = await openBrs();
  await page.evaluate(() => {
    openView('gateway');
    const under = (name) => currentGroups.find((g) => g.name === name);
    currentGroups.push({ id: 99001, name: 'Private Banks', parent_id: under('Bank Accounts').id },
      { id: 99002, name: 'Mumbai Branches', parent_id: 99001 });
    const ledger = (id, name, groupId, groupName) => ({ id, company_id: activeCompanyId(), name, group_id: groupId, group_name: groupName });
    currentLedgers.push(ledger(99003, 'Kotak Current A/c', 99002, 'Mumbai Branches'),
      ledger(99004, 'Bank Charges', under('Indirect Expenses').id, 'Indirect Expenses'),
      ledger(99005, 'Axis OD', under('Bank OD A/c').id, 'Bank OD A/c'));
    openView('brs');
  });
  await page.waitForFunction(() => document.querySelectorAll('#brs-bank-select option').length > 1);
  const options = await page.locator('#brs-bank-select').evaluate((s) => [...s.options].map((o) => o.text));
  assert.deepEqual(options, ['State Bank of India (Bank Accounts)', 'Kotak Current A/c (Mumbai Branches)', 'Axis OD (Bank OD A/c)']);
  assert.equal(await page.locator('#brs-bank-select').inputValue(), String(bank));
  await page.close();
  assertNoPageProblems(assert, env.browser);
});

test('a company without a bank ledger is told so and offered nothing to reconcile', async () => {
  const page = await openBrs();
  await page.evaluate(() => { openView('gateway'); currentLedgers = currentLedgers.filter((l) => !isBankLedger(l)); });
  const reads = await requestsDuring(page, '/api/reports/brs', () => page.evaluate(() => openView('brs')));
  assert.deepEqual(reads, []);
  const select = page.locator('#brs-bank-select');
  assert.equal(await select.isDisabled(), true);
  assert.deepEqual(await select.evaluate((s) => [...s.options].map((o) => [o.value, o.text])), [['', 'No bank ledger in this company']]);
  assert.equal(await page.locator('#btn-brs-auto').isDisabled(), true);
  assert.deepEqual(await cellTexts(page, 'brs-table-body'),
    [['This company has no bank ledger. Create a ledger under Bank Accounts to reconcile its entries.']]);
  assert.equal(await page.locator('#brs-books-bal').textContent(), '-');
  await page.close();
  assertNoPageProblems(assert, env.browser);
});

test('bank reconciliation screenshots, light, dark and narrow', async () => {
  await inEveryLook(env.browser, async (page, dir, label) => {
    await page.evaluate(() => openView('brs'));
    await page.waitForFunction(() => document.querySelector('#brs-table-body input'));
    await page.screenshot({ path: `${dir}/brs-${label}.png` });
    await chooseStatement(page, 'signed_statement.csv');
    await page.screenshot({ path: `${dir}/brs-matcher-${label}.png` });
  });
  assertNoPageProblems(assert, env.browser);
});
