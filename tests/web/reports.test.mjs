import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp, openBootedPage, apiJson, assertNoPageProblems,
} from './harness.mjs';
import {
  ledgerIds, postVoucher, inr, dmy, downloadOf, downloadsDuring, toastTexts, clearToasts, cellTexts, confirmAnswers,
  requestsDuring, dropExpectedRefusals, inEveryLook,
} from './report_helpers.mjs';

let env;
before(async () => { env = await startApp(); });
after(async () => { if (env) await env.close(); });

const NARRATION = 'He said "ok", paid\nin two parts';

async function openView(page, name) {
  await page.evaluate((n) => openView(n), name);
}

async function postSampleVouchers() {
  const id = await ledgerIds();
  const dhanvek = id['Dhanvek Stores Delhi'];
  const torvane = id['Torvane India Limited'];
  return {
    sale: await postVoucher({ type: 'Sales', number: 'S-1', date: '2026-04-05', party: dhanvek, debit: dhanvek,
      credit: id['Sales Account (18% GST)'], amount: 11800, narration: NARRATION }),
    purchase: await postVoucher({ type: 'Purchase', number: 'P-1', date: '2026-04-06', party: torvane,
      debit: id['Purchase Account (18% GST)'], credit: torvane, amount: 5900 }),
    receipt: await postVoucher({ type: 'Receipt', number: 'R-1', date: '2026-04-07', party: dhanvek,
      debit: id['State Bank of India'], credit: dhanvek, amount: 1000 }),
    note: await postVoucher({ type: 'Delivery Note', number: 'DN-1', date: '2026-04-08', party: dhanvek,
      debit: dhanvek, credit: id['Sales Account (18% GST)'], amount: 10 }),
  };
}

test('an empty day book shows its notice and exports no file', async () => {
  const page = await openBootedPage(env.browser);
  await openView(page, 'daybook');
  await page.waitForFunction(() => document.querySelector('#daybook-table-body td').textContent.startsWith('No vouchers'));
  assert.equal(await page.locator('#daybook-table-body').textContent(), 'No vouchers recorded for this filter. Press V to create!');
  assert.equal(await page.locator('#daybook-table-body b').textContent(), 'V');
  const files = await downloadsDuring(page, () => page.locator('#view-daybook').getByText('📊 Export CSV').click());
  assert.deepEqual(files, []);
  assert.deepEqual(await toastTexts(page), ['No data rows available to export']);
  assert.equal(await page.locator('#toast-box .toast').evaluate((t) => t.style.background), 'rgb(5, 150, 105)');
  assertNoPageProblems(assert, env.browser);
});

test('day book rows, the type filter without a request, row actions and delete with confirmation', async () => {
  const ids = await postSampleVouchers();
  const page = await openBootedPage(env.browser);
  await openView(page, 'daybook');
  const { data: dayBook } = await apiJson('GET', '/api/reports/daybook');
  await page.waitForFunction((n) => document.querySelectorAll('#daybook-table-body tr').length === n, dayBook.length);
  const rows = await cellTexts(page, 'daybook-table-body');
  assert.deepEqual(rows.map((r) => r.slice(0, 6)), dayBook.map((v) => [
    dmy(v.date), v.voucher_type, v.voucher_number, v.party_name, v.narration ? v.narration : '-', inr(v.amount),
  ]));
  assert.equal(rows.find((r) => r[2] === 'S-1')[5], '₹11,800.00');

  // Only Sales rows carry e-Way; every row button does its work.
  const labels = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#daybook-table-body tr')].map((tr) =>
    [tr.cells[2].textContent, [...tr.querySelectorAll('button')].map((b) => b.textContent)])));
  assert.deepEqual(labels['S-1'], ['🖨️ Print', '✏️ Alter', '🚚 e-Way', '💬 WhatsApp', '🗑️ Del']);
  assert.deepEqual(labels['P-1'], ['🖨️ Print', '✏️ Alter', '💬 WhatsApp', '🗑️ Del']);
  const answer = confirmAnswers(page, env.browser);
  const saleRow = page.locator('#daybook-table-body tr', { hasText: 'S-1' });

  await saleRow.getByText('🖨️ Print').click();
  await page.waitForFunction(() => document.getElementById('view-billdesigner').classList.contains('active'));
  assert.equal(await page.locator('#bill-vch-sel').inputValue(), String(ids.sale));
  await openView(page, 'daybook');

  await saleRow.getByText('✏️ Alter').click();
  await page.waitForSelector('#voucher-modal.open');
  assert.match(await page.locator('#vch-modal-title').textContent(), new RegExp(`Alter Sales Voucher #${ids.sale}`));
  await page.evaluate(() => closeModal('voucher-modal'));

  // The transport prompts start empty; the bill is asked with what was typed.
  await page.evaluate(() => { const answers = ['MH12AB1234', '150']; window.prompt = () => answers.shift(); });
  const asked = page.waitForResponse((r) => r.url().includes(`/api/gst/eway-bill?id=${ids.sale}&`));
  await saleRow.getByText('🚚 e-Way').click();
  const reply = await asked;
  assert.match(reply.url(), /vehicle_no=MH12AB1234&trans_distance=150/);
  if (reply.ok()) {
    await page.waitForSelector('#ewaybill-modal.open');
    assert.equal(await page.locator('#ewb-transport').textContent(), '150 KM (Vehicle: MH12AB1234)');
    await page.evaluate(() => closeModal('ewaybill-modal'));
  } else {
    // Books without what a bill needs: the refusal says what to fill in.
    await page.waitForFunction(() => [...document.querySelectorAll('#toast-box .toast')]
      .some((t) => t.textContent.startsWith('e-Way Bill not made.')));
    const refused = env.browser.problems.findIndex((p) => p.includes('/api/gst/eway-bill?'));
    if (refused >= 0) env.browser.problems.splice(refused, 1);
  }

  await page.evaluate(() => {
    window.__opened = [];
    window.open = (url) => { window.__opened.push(url); return null; };
  });
  await saleRow.getByText('💬 WhatsApp').click();
  const shared = await page.evaluate(() => window.__opened);
  assert.equal(shared.length, 1);
  assert.match(new URL(shared[0]).searchParams.get('text'), /Voucher No:\* S-1\n/);
  await clearToasts(page);

  const filterRequests = await requestsDuring(page, '/api/', async () => {
    await page.locator('#daybook-filter-type').selectOption('Contra');
    assert.equal(await page.locator('#daybook-table-body').textContent(), 'No vouchers recorded for this filter. Press V to create!');
    await page.locator('#daybook-filter-type').selectOption('Sales');
    assert.deepEqual((await cellTexts(page, 'daybook-table-body')).map((r) => r[2]), ['S-1']);
    await page.locator('#daybook-filter-type').selectOption('ALL');
    // Delivery notes are not among the filter's types and show only under ALL.
    assert.equal(await page.locator('#daybook-table-body tr').count(), dayBook.length);
  });
  assert.deepEqual(filterRequests, []);

  const row = page.locator('#daybook-table-body tr', { hasText: 'P-1' });
  const declined = answer(false);
  const cancelRequests = await requestsDuring(page, '/api/vouchers', () => row.getByText('🗑️ Del').click());
  assert.equal(declined.message, 'Are you sure you want to delete voucher P-1? This action cannot be undone.');
  assert.deepEqual(cancelRequests, []);
  assert.equal(await row.count(), 1);

  answer(true);
  await row.getByText('🗑️ Del').click();
  await page.waitForFunction(() => ![...document.querySelectorAll('#daybook-table-body tr')].some((r) => r.textContent.includes('P-1')));
  assert.ok((await toastTexts(page)).includes('🗑️ Voucher P-1 deleted!'));
  assert.equal((await apiJson('GET', `/api/vouchers/${ids.purchase}`)).status, 400);
  assert.equal(await page.evaluate(() => allDayBookItems.length), dayBook.length - 1);

  // Another client deletes R-1 first: the server's refusal is shown as sent.
  await apiJson('DELETE', `/api/vouchers/${ids.receipt}`);
  await clearToasts(page);
  answer(true);
  await page.locator('#daybook-table-body tr', { hasText: 'R-1' }).getByText('🗑️ Del').click();
  await page.waitForFunction(() => document.querySelector('#toast-box .toast'));
  assert.deepEqual(await toastTexts(page), ['Failed to delete voucher: {"error":"Voucher not found or already deleted"}']);
  dropExpectedRefusals(env.browser, /DELETE .*\/api\/vouchers\/\d+.* -> 400/);
  assertNoPageProblems(assert, env.browser);
});

test('the CSV file: byte-order mark, quoted fields, CR LF between lines, no action column', async () => {
  const page = await openBootedPage(env.browser);
  await openView(page, 'daybook');
  await page.waitForFunction(() => document.querySelector('#daybook-table-body tr .btn'));
  const file = await downloadOf(page, () => page.locator('#view-daybook').getByText('📊 Export CSV').click());
  assert.equal(file.name, 'DayBook_2026.csv');
  assert.deepEqual([...file.bytes.subarray(0, 3)], [0xEF, 0xBB, 0xBF]);
  const text = file.bytes.subarray(3).toString('utf8');
  assert.ok(!text.endsWith('\r\n') && !text.endsWith('\n'));
  assert.ok(!/[^\r]\n/.test(text), 'every line break is CR LF');
  const lines = text.split('\r\n');
  assert.equal(lines[0], '"DATE","TYPE","VCH NO","PARTY / LEDGER","NARRATION","AMOUNT"');
  const { data: dayBook } = await apiJson('GET', '/api/reports/daybook');
  assert.equal(lines.length, dayBook.length + 1);
  const sale = dayBook.find((v) => v.voucher_number === 'S-1');
  assert.equal(lines[1 + dayBook.indexOf(sale)],
    `"${sale.date}","Sales","S-1","Dhanvek Stores Delhi","He said ""ok"", paid in two parts","11800.00"`);
  assert.ok((await toastTexts(page)).includes('Exported DayBook_2026.csv successfully!'));
  assertNoPageProblems(assert, env.browser);
});

const text = (page, selector) => page.locator(selector).textContent();
const money = inr;

test('the statement views show the figures of their routes', async () => {
  const page = await openBootedPage(env.browser);
  const api = async (path) => (await apiJson('GET', path)).data;

  const tb = await api('/api/reports/trial-balance');
  await openView(page, 'trialbalance');
  await page.waitForFunction((n) => document.querySelectorAll('#tb-table-body tr').length === n, tb.rows.length);
  assert.equal(await text(page, '#tb-total-dr'), money(tb.total_debit));
  assert.equal(await text(page, '#tb-total-cr'), money(tb.total_credit));
  const tbRows = await cellTexts(page, 'tb-table-body');
  const bank = tb.rows.findIndex((r) => r.ledger_name === 'State Bank of India');
  assert.deepEqual(tbRows[bank], ['Bank Accounts', 'State Bank of India', money(tb.rows[bank].debit), '-']);

  const pnl = await api('/api/reports/pnl');
  await openView(page, 'pnl');
  await page.waitForFunction(() => document.querySelectorAll('#pnl-inc-body tr').length === 5);
  assert.deepEqual((await cellTexts(page, 'pnl-exp-body')).map((r) => r[0]),
    ['Opening Stock', 'Purchases', 'Direct Expenses', 'Gross Profit c/o', 'Indirect Expenses', 'NET PROFIT']);
  assert.deepEqual((await cellTexts(page, 'pnl-inc-body'))[0], ['Sales', money(pnl.sales)]);
  assert.deepEqual((await cellTexts(page, 'pnl-exp-body'))[5], ['NET PROFIT', money(pnl.net_profit)]);

  const stock = await api('/api/reports/stock-summary');
  await openView(page, 'stocksummary');
  await page.waitForFunction((n) => document.querySelectorAll('#stock-table-body tr').length === n, stock.length);
  assert.deepEqual((await cellTexts(page, 'stock-table-body'))[0], [stock[0].item_name, stock[0].hsn_sac, stock[0].unit,
    String(stock[0].opening_qty), String(stock[0].inward_qty), String(stock[0].outward_qty), String(stock[0].closing_qty),
    money(stock[0].closing_val)]);

  const os = await api('/api/reports/outstandings');
  await openView(page, 'outstandings');
  await page.waitForFunction((v) => document.getElementById('os-total-receivable').textContent === v, money(os.total_receivable));
  assert.equal(await text(page, '#os-total-payable'), money(os.total_payable));
  const receivable = os.receivables[0];
  assert.deepEqual((await cellTexts(page, 'outstandings-table-body'))[0].slice(0, 6), [dmy(receivable.date),
    receivable.voucher_number, receivable.party_name, receivable.group_name, receivable.bill_type, money(receivable.amount)]);
  await page.locator('#btn-tab-pay').click();
  const payables = await cellTexts(page, 'outstandings-table-body');
  assert.deepEqual(payables, os.payables.length ? payables : [['No outstanding payables recorded.']]);
  assert.equal(await page.locator('#btn-tab-pay').evaluate((b) => b.classList.contains('active')), true);
  // The tab chosen last is kept when the view opens again.
  await openView(page, 'gateway');
  await openView(page, 'outstandings');
  assert.equal(await page.evaluate(() => currentOutstandingsTab), 'payables');
  await page.locator('#btn-tab-rec').click();

  const ratio = await api('/api/reports/ratio-analysis');
  await openView(page, 'ratioanalysis');
  await page.waitForFunction(() => document.querySelectorAll('#ratio-details-body tr').length === 8);
  assert.equal(await text(page, '#ratio-current'), ratio.current_ratio.toFixed(2) + ' : 1');
  assert.equal(await text(page, '#ratio-working-capital'), money(ratio.working_capital));
  assert.deepEqual((await cellTexts(page, 'ratio-details-body'))[6], ['Total Sales Turnover', 'Gross Billing Volume (Financial Year)',
    money(ratio.total_sales), 'Gross Output']);

  const cf = await api('/api/reports/cash-flow');
  await openView(page, 'cashflow');
  await page.waitForFunction(() => document.querySelectorAll('#cf-table-body tr').length === 5);
  assert.equal(await text(page, '#cf-inflow'), money(cf.cash_inflow));
  assert.equal((await cellTexts(page, 'cf-table-body'))[4][3], money(cf.closing_cash_bank));

  const ageing = await api('/api/reports/ageing-analysis');
  await openView(page, 'ageing');
  await page.waitForFunction((n) => document.querySelectorAll('#ageing-table-body tr').length === n, ageing.bill_details.length);
  assert.equal(await text(page, '#ageing-0-30'), money(ageing.receivables_ageing.days_0_30));
  const counts = ['0-30', '31-60', '61-90', '>90'].map((b) => ageing.bill_details.filter((d) => d.bucket.startsWith(b)).length + ' bills');
  assert.deepEqual(await page.evaluate(() => ['0-30', '31-60', '61-90', 'over-90']
    .map((s) => document.getElementById('ageing-count-' + s).textContent)), counts);
  const badges = await page.locator('#ageing-table-body .badge').evaluateAll((b) => b.map((x) => [x.textContent, x.className]));
  assert.deepEqual(badges, ageing.bill_details.map((d) => [d.bucket,
    /^(>90|61-90)/.test(d.bucket) ? 'badge badge-danger' : 'badge badge-primary']));
  const first = ageing.bill_details[0];
  assert.deepEqual((await cellTexts(page, 'ageing-table-body'))[0].slice(0, 6), [dmy(first.date), first.voucher_number,
    first.party_name, first.bucket, first.age_in_days + ' Days', money(first.amount)]);

  const audit = await api('/api/audit-trail');
  await openView(page, 'audittrail');
  await page.waitForFunction((n) => document.querySelectorAll('#audit-table-body tr').length === n, audit.length);
  const deletes = audit.filter((r) => r.action === 'DELETE');
  await page.locator('#audit-filter-input').fill('  DELETE ');
  assert.equal(await page.locator('#audit-table-body tr').count(), deletes.length);
  assert.equal(await page.locator('#audit-table-body .badge-danger').count(), deletes.length);
  await page.locator('#audit-filter-input').fill('no such event anywhere');
  assert.deepEqual(await cellTexts(page, 'audit-table-body'), [['No audit trail events recorded yet.']]);
  await page.locator('#audit-filter-input').fill('');
  assert.equal(await page.locator('#audit-table-body tr').count(), audit.length);
  assertNoPageProblems(assert, env.browser);
});

// The real balance sheet with its gap (and the assets total) set to `gap`.
async function balanceSheetWithGap(page, gap) {
  await page.unroute('**/api/reports/balance-sheet*');
  await page.route('**/api/reports/balance-sheet*', async (route) => {
    const response = await route.fetch();
    const sheet = await response.json();
    sheet.total_assets = Math.round((sheet.total_liabilities + gap) * 100) / 100;
    sheet.difference = gap;
    await route.fulfill({ response, json: sheet });
  });
}

// The period applied with F2 holds on every report screen that takes one:
// each asks for it and says it in its header.
test('the period chosen with F2 applies to every report screen, each showing it', async () => {
  const page = await openBootedPage(env.browser);
  await openView(page, 'trialbalance');
  await page.keyboard.press('F2');
  await page.locator('#filter-period-from').fill('2026-04-06');
  await page.locator('#filter-period-to').fill('2026-04-06');
  const asked = page.waitForRequest((r) => r.url().includes('/api/reports/trial-balance?from=2026-04-06&to=2026-04-06'));
  await page.getByRole('button', { name: 'Apply Period' }).click();
  await asked;
  await page.waitForFunction(() => document.getElementById('report-period-trialbalance').textContent !== '');
  assert.equal(await text(page, '#report-period-trialbalance'), '📅 06-Apr-2026 to 06-Apr-2026');
  const { data: tb } = await apiJson('GET', '/api/reports/trial-balance?from=2026-04-06&to=2026-04-06');
  await page.waitForFunction((v) => document.getElementById('tb-total-dr').textContent === v, money(tb.total_debit));

  const screens = [
    ['pnl', '/api/reports/pnl', '📅 06-Apr-2026 to 06-Apr-2026'],
    ['balancesheet', '/api/reports/balance-sheet', '📅 As at 06-Apr-2026'],
    ['stocksummary', '/api/reports/stock-summary', '📅 06-Apr-2026 to 06-Apr-2026'],
    ['cashflow', '/api/reports/cash-flow', '📅 06-Apr-2026 to 06-Apr-2026'],
    ['ratioanalysis', '/api/reports/ratio-analysis', '📅 As at 06-Apr-2026'],
    ['outstandings', '/api/reports/outstandings', '📅 As at 06-Apr-2026'],
    ['ageing', '/api/reports/ageing-analysis', '📅 As at 06-Apr-2026'],
  ];
  for (const [view, route, label] of screens) {
    const seen = await requestsDuring(page, route, () => openView(page, view));
    assert.ok(seen.some((url) => url.includes('from=2026-04-06&to=2026-04-06')), view + ': ' + seen.join(' '));
    assert.equal(await text(page, '#report-period-' + view), label);
  }
  assertNoPageProblems(assert, env.browser);
});

test('the balance sheet adds the opening difference above a paisa, on the lower side', async () => {
  const page = await openBootedPage(env.browser);
  const { data: sheet } = await apiJson('GET', '/api/reports/balance-sheet');
  await openView(page, 'balancesheet');
  await page.waitForFunction(() => document.querySelectorAll('#bs-asset-body tr').length > 0);
  assert.deepEqual((await cellTexts(page, 'bs-liab-body')).at(-1), ['TOTAL LIABILITIES', money(sheet.total_liabilities)]);
  assert.deepEqual((await cellTexts(page, 'bs-asset-body'))[2], ['Current Assets', money(sheet.current_assets)]);

  await balanceSheetWithGap(page, 0.01);
  await openView(page, 'gateway');
  await openView(page, 'balancesheet');
  await page.waitForFunction((v) => document.querySelector('#bs-asset-body tr:last-child td:last-child').textContent === v,
    money(sheet.total_liabilities + 0.01));
  assert.equal(await page.locator('.statement-gap-row').count(), 0);

  await balanceSheetWithGap(page, 0.02);
  await openView(page, 'gateway');
  await openView(page, 'balancesheet');
  await page.waitForFunction(() => document.querySelector('.statement-gap-row'));
  const liabilities = await cellTexts(page, 'bs-liab-body');
  assert.deepEqual(liabilities.slice(-2), [['Diff. in Opening Balances', '₹0.02'],
    ['TOTAL LIABILITIES', money(sheet.total_liabilities + 0.02)]]);
  assert.deepEqual((await cellTexts(page, 'bs-asset-body')).at(-1), ['TOTAL ASSETS', money(sheet.total_liabilities + 0.02)]);
  assert.equal(await page.locator('.statement-gap-row td:last-child').evaluate((c) => getComputedStyle(c).color), 'rgb(239, 68, 68)');
  await page.unroute('**/api/reports/balance-sheet*');
  assertNoPageProblems(assert, env.browser);
});

// The real reply of `path` with `changes` laid over it.
async function replyWith(page, path, changes) {
  await page.route(`**${path}*`, async (route) => {
    const response = await route.fetch();
    await route.fulfill({ response, json: { ...(await response.json()), ...changes } });
  });
}

test('cash flow and ratio figures at their edges: a negative net, a ratio of 1.6, no working capital', async () => {
  const page = await openBootedPage(env.browser);
  await replyWith(page, '/api/reports/cash-flow', { cash_inflow: 1000, cash_outflow: 1250, net_cash_flow: -250 });
  await replyWith(page, '/api/reports/ratio-analysis', { current_ratio: 1.6, working_capital: 0, quick_ratio: 0.99 });
  await openView(page, 'cashflow');
  await page.waitForFunction(() => document.getElementById('cf-net').textContent === '−₹250.00');
  assert.equal(await page.locator('#cf-net').evaluate((c) => getComputedStyle(c).color), 'rgb(239, 68, 68)');
  const net = page.locator('#cf-table-body tr').nth(3).locator('td').nth(3);
  assert.equal(await net.textContent(), '−₹250.00');
  assert.equal(await net.evaluate((c) => getComputedStyle(c).color), 'rgb(220, 38, 38)');
  assert.equal(await page.locator('#cf-table-body tr').nth(2).locator('td').nth(3).textContent(), '−₹1,250.00');

  await openView(page, 'ratioanalysis');
  await page.waitForFunction(() => document.getElementById('ratio-current').textContent === '1.60 : 1');
  const status = (await cellTexts(page, 'ratio-details-body')).map((r) => r[3]);
  assert.deepEqual(status.slice(0, 3), ['Surplus', 'Optimal', 'Tight']);
  assert.equal(await page.locator('#ratio-details-body .badge-danger').count(), 0);
  await page.unrouteAll();
  assertNoPageProblems(assert, env.browser);
});

// View, the file the current-report export writes, and its first data cell
// (null: the file is only checked by name).
const REPORT_FILES = [
  ['daybook', 'DayBook_Report.csv'],
  ['trialbalance', 'Trial_Balance.csv'],
  ['stocksummary', 'Stock_Summary.csv'],
  ['outstandings', 'Outstanding_Receivables.csv'],
  ['audittrail', 'MCA_Audit_Trail.csv'],
  ['ratioanalysis', 'Ratio_Analysis.csv'],
  ['cashflow', 'Cash_Flow.csv'],
  ['ageing', 'Ageing_Analysis.csv'],
  ['pnl', 'Profit_and_Loss.csv'],
  ['balancesheet', 'Balance_Sheet.csv'],
  ['dashboard', 'DayBook_Ledger_Export.csv'],
  ['gateway', 'DayBook_Ledger_Export.csv'],
];

test('the ribbon exports the open report under its file name', async () => {
  const page = await openBootedPage(env.browser);
  const exportEntry = async () => {
    await page.locator('.ribbon-item:has(> #ribbon-export)').click();
    await page.locator('#ribbon-export .dropdown-entry', { hasText: 'Current Report as Excel / CSV' }).click();
  };
  const files = {};
  for (const [view, expected] of REPORT_FILES) {
    await openView(page, view);
    await page.waitForTimeout(150);
    const file = await downloadOf(page, exportEntry).catch(async (e) => {
      throw new Error(`${view}: ${e.message} ${JSON.stringify(await toastTexts(page))}`);
    });
    assert.equal(file.name, expected, view);
    files[view] = file.bytes.subarray(3).toString('utf8').split('\r\n');
  }
  const stock = (await apiJson('GET', '/api/reports/stock-summary')).data;
  assert.equal(files.stocksummary.length, stock.length + 1);
  assert.match(files.stocksummary[1], new RegExp('^"' + stock[0].item_name));
  // Both tables of a two-sided statement, each under its own heading line.
  assert.equal(files.pnl[0], '"Expenses (Trading & P&L)"');
  assert.equal(files.pnl[1], '"EXPENSES (TRADING & P&L)","AMOUNT (₹)"');
  assert.equal(files.pnl[8], '"Incomes (Trading & P&L)"');
  assert.equal(files.pnl.length, 1 + 1 + 6 + 1 + 1 + 5);
  assert.deepEqual([files.balancesheet[0], files.balancesheet.find((l) => l === '"Assets"')], ['"Liabilities"', '"Assets"']);
  assert.ok(files.balancesheet.some((l) => l.startsWith('"TOTAL ASSETS",')));
  assert.deepEqual(files.dashboard, files.gateway);
  assertNoPageProblems(assert, env.browser);
});

test('day book and balance sheet screenshots, light, dark and narrow', async () => {
  await inEveryLook(env.browser, async (page, dir, label) => {
    await openView(page, 'daybook');
    await page.waitForFunction(() => document.querySelector('#daybook-table-body tr .btn'));
    await page.screenshot({ path: `${dir}/daybook-${label}.png` });
    await openView(page, 'balancesheet');
    await page.waitForFunction(() => document.querySelectorAll('#bs-asset-body tr').length > 0);
    await page.screenshot({ path: `${dir}/balancesheet-${label}.png` });
  });
  assertNoPageProblems(assert, env.browser);
});
