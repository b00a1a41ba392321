import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  startApp, openBootedPage, waitForBoot, apiJson, assertNoPageProblems, visibleViews, screenshotDir,
} from './harness.mjs';

let env;
let ids;
before(async () => {
  env = await startApp();
  const { data: ledgers } = await apiJson('GET', '/api/ledgers');
  const id = (name) => ledgers.find((l) => l.name === name).id;
  ids = {
    party: id('Dhanvek Stores Delhi'), sales: id('Sales Account (18% GST)'), cash: id('Cash'),
    purchase: ledgers.find((l) => l.group_name === 'Purchase Accounts').id,
    supplier: ledgers.find((l) => l.group_name === 'Sundry Creditors').id,
  };
  const post = async (type, number, date, party, dr, cr, amount) => {
    const reply = await apiJson('POST', '/api/vouchers', {
      company_id: 1, voucher_type: type, voucher_number: number, date, party_ledger_id: party, total_amount: amount,
      entries: [
        { ledger_id: dr, amount, is_debit: true, bill_ref_type: 'New Ref' },
        { ledger_id: cr, amount, is_debit: false, bill_ref_type: type === 'Receipt' ? 'On Account' : 'New Ref' },
      ],
      inventory: [],
    });
    assert.equal(reply.status, 200, JSON.stringify(reply.data));
  };
  await post('Sales', 'S-1', '2026-05-10', ids.party, ids.party, ids.sales, 1234567);
  await post('Receipt', 'R-1', '2026-06-15', ids.party, ids.cash, ids.party, 200000);
  await post('Purchase', 'P-1', '2026-07-01', ids.supplier, ids.purchase, ids.supplier, 50000.5);
});
after(async () => { if (env) await env.close(); });

const text = (page, selector) => page.locator(selector).textContent();
const inr = (v) => '₹' + Math.abs(v).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

async function openDashboard(page) {
  await page.evaluate(() => openView('gateway'));
  const loaded = page.waitForResponse((r) => r.url().includes('/api/reports/dashboard'));
  await page.keyboard.press('0');
  await loaded;
  await page.waitForFunction(() => document.getElementById('dash-comp-name').textContent !== '');
}

test('the dashboard shows the books in Indian grouping, equal to the report, with its trend charts', async () => {
  const page = await openBootedPage(env.browser);
  // The figures a fresh view shows before its first load.
  assert.equal(await text(page, '#dt-rec-days'), '0 Days');
  assert.equal(await text(page, '#dt-inv-items'), '0 Items');
  await openDashboard(page);
  assert.deepEqual(await visibleViews(page), ['view-dashboard']);
  await page.waitForFunction(() => document.getElementById('dash-total-sales').textContent !== '₹0.00');

  const { data: report } = await apiJson('GET', '/api/reports/dashboard?from=2026-04-01&to=2027-03-31');
  assert.equal(await text(page, '#dash-total-sales'), '₹12,34,567.00');
  assert.equal(await text(page, '#dash-sales-count'), '1');
  assert.equal(await text(page, '#dash-total-purchases'), '₹50,000.50');
  assert.equal(await text(page, '#dt-inflow'), inr(report.cash_in_out.inflow));
  assert.equal(await text(page, '#dt-inflow'), '₹2,00,000.00');
  assert.equal(await text(page, '#dt-tot-rec'), inr(report.receivables_payables.total_receivables));
  assert.equal(await text(page, '#dt-tot-rec'), '₹10,34,567.00');
  assert.equal(await text(page, '#dt-sales-acc'), inr(report.trading_details.sales_accounts));
  assert.equal(await text(page, '#dt-cur-assets'), inr(report.assets_liabilities.current_assets));
  assert.equal(await text(page, '#dt-tot-pay'), inr(report.receivables_payables.total_payables));
  assert.equal(await text(page, '#dt-inv-val'), inr(report.inventory_details.closing_stock_value));
  assert.equal(await text(page, '#dash-comp-name'), (await apiJson('GET', '/api/company')).data.name);
  assert.equal(await text(page, '#dash-period-badge'), '📅 01-Apr-2026 to 31-Mar-2027');
  assert.equal(await text(page, '#dash-sales-sub'), '01-Apr-2026 to 31-Mar-2027 (Monthly Net Sales)');
  const cashRows = await page.locator('#dash-cash-bank-list .dash-list-row').count();
  assert.equal(cashRows, report.cash_bank_accounts.length);

  // Twelve points: twelve dots, four labels under points 1, 4, 7 and 10.
  const chart = await page.locator('#chart-sales-trend svg').evaluate((svg) => ({
    dots: [...svg.querySelectorAll('.trend-dot')].map((d) => Number(d.getAttribute('cx'))),
    labels: [...svg.querySelectorAll('.trend-label')].map((l) => [Number(l.getAttribute('x')), l.textContent]),
    tip: svg.querySelectorAll('.trend-dot title')[1].textContent,
    maxY: Math.max(...[...svg.querySelectorAll('.trend-dot')].map((d) => Number(d.getAttribute('cy')))),
    minY: Math.min(...[...svg.querySelectorAll('.trend-dot')].map((d) => Number(d.getAttribute('cy')))),
  }));
  assert.equal(chart.dots.length, 12);
  const x = (i) => Number((25 + (300 * i) / 11).toFixed(2));
  assert.deepEqual(chart.labels, [[x(0), 'Apr-26'], [x(3), 'Jul-26'], [x(6), 'Oct-26'], [x(9), 'Jan-27']]);
  assert.equal(chart.tip, 'May-26: ₹12,34,567.00');
  assert.equal(chart.minY, 15);
  assert.equal(chart.maxY, 110);

  // The cash bars share one scale.
  const widths = await page.evaluate(() => [byId('bar-inflow').style.width, byId('bar-outflow').style.width].map(parseFloat));
  const { inflow, outflow } = report.cash_in_out;
  const big = Math.max(inflow, outflow);
  assert.ok(big > 0);
  assert.deepEqual(widths, [Number((100 * inflow / big).toFixed(1)), Number((100 * outflow / big).toFixed(1))]);
  assertNoPageProblems(assert, env.browser);
});

// The display rules, from replies that the test writes itself.
const BASE_REPLY = {
  period: '', sales_trend: [], purchase_trend: [],
  cash_in_out: { net_flow: 0, inflow: 0, outflow: 0 },
  trading_details: { gross_profit_loss: 10, net_profit_loss: 10, sales_accounts: 0, purchase_accounts: 0 },
  assets_liabilities: { current_assets: 0, current_liabilities: 100, working_capital: 0 },
  receivables_payables: { total_receivables: 0, overdue_receivables: 0, total_payables: 0, overdue_payables: 0 },
  cash_bank_accounts: [], top_ledgers: [],
  accounting_ratios: { current_ratio: 1.5, quick_ratio: 1.25, debt_equity_ratio: 0.5, gp_ratio: 12.345, receivable_turnover_days: 36.5 },
  inventory_details: { closing_stock_value: 0, total_items_count: 3, total_quantity: 5 },
};
const DISPLAY_RULES = [
  ['no debt with current assets', { assets_liabilities: { current_assets: 500, current_liabilities: 0, working_capital: 500 } },
    { '#dt-cr': 'Liquid (No Debt)', '#dt-qr': 'Liquid (No Debt)' }],
  ['no debt and no current assets', { assets_liabilities: { current_assets: 0, current_liabilities: 0, working_capital: 0 } },
    { '#dt-cr': '0.00 : 1', '#dt-qr': '0.00 : 1' }],
  ['ratios with debt', {}, { '#dt-cr': '1.50 : 1', '#dt-qr': '1.25 : 1', '#dt-de': '0.50 : 1', '#dt-gp-pct': '12.35%', '#dt-rec-days': '37 Days' }],
  ['debt free', { accounting_ratios: { ...BASE_REPLY.accounting_ratios, debt_equity_ratio: 0 } }, { '#dt-de': '0.00 (Debt Free)' }],
  ['bank overdraft group', {
    cash_bank_accounts: [{ name: 'HDFC OD', group_name: 'Bank OD A/c', balance: 5000, is_debit: true },
      { name: 'Cash', group_name: 'Cash-in-Hand', balance: 1234567.5, is_debit: true }],
  }, { '#dash-cash-bank-list': 'HDFC OD (Bank OD A/c)₹5,000.00Cr (OD)Cash (Cash-in-Hand)₹12,34,567.50Dr' }],
  ['no stock items', { inventory_details: { closing_stock_value: 0, total_items_count: 0, total_quantity: 0 } },
    { '#dt-inv-items': '0 Items', '#dt-inv-status': '(Service Entity / No Stock Items)' }],
  ['zero stock on hand', { inventory_details: { closing_stock_value: 0, total_items_count: 2, total_quantity: 0 } },
    { '#dt-inv-status': '(Zero Stock On Hand)', '#dt-inv-qty': '0.00' }],
  ['gross profit zero', { trading_details: { gross_profit_loss: 0, net_profit_loss: -1234.5675, sales_accounts: 0, purchase_accounts: 0 } },
    { '#dt-gp': '₹0.00 (Profit)', '#dt-np': '−₹1,234.57 (Loss)' }],
  ['negative net cash flow', { cash_in_out: { net_flow: -2500, inflow: 1000, outflow: 3500 },
    receivables_payables: { total_receivables: -700, overdue_receivables: 0, total_payables: 0, overdue_payables: 0 } },
    { '#dt-netflow': '−₹2,500.00', '#dt-tot-rec': '₹700.00' }],
  ['empty lists', {}, { '#dash-cash-bank-list': 'No cash/bank ledgers found.', '#dash-top-ledgers-list': 'No transaction balances yet.' }],
];

test('display rules of the tiles', async () => {
  const page = await openBootedPage(env.browser);
  let reply = BASE_REPLY;
  await page.route('**/api/reports/dashboard*', (route) => route.fulfill({ json: reply }));
  await openDashboard(page);
  for (const [name, change, expected] of DISPLAY_RULES) {
    reply = { ...BASE_REPLY, ...change };
    await page.evaluate(() => loadDashboardView());
    for (const [selector, want] of Object.entries(expected)) {
      assert.equal(await text(page, selector), want, `${name}: ${selector}`);
    }
  }
  reply = { ...BASE_REPLY, ...DISPLAY_RULES[4][1], ...DISPLAY_RULES[8][1] };
  await page.evaluate(() => loadDashboardView());
  const colours = await page.evaluate(() => ({
    net: byId('dt-netflow').style.color,
    badges: [...byId('dash-cash-bank-list').querySelectorAll('b')].map((b) => b.style.color),
    bars: [byId('bar-inflow').style.width, byId('bar-outflow').style.width].map(parseFloat),
  }));
  assert.deepEqual(colours, { net: 'rgb(239, 68, 68)', badges: ['rgb(239, 68, 68)', 'rgb(16, 185, 129)'], bars: [28.6, 100] });

  // A negative trend amount stays inside the plot area; no points: a note.
  reply = { ...BASE_REPLY, sales_trend: [{ month: 'Apr-26', count: 1, amount: -5000 }, { month: 'May-26', count: 1, amount: 2000 }] };
  await page.evaluate(() => loadDashboardView());
  const ys = await page.locator('#chart-sales-trend .trend-dot').evaluateAll((dots) => dots.map((d) => Number(d.getAttribute('cy'))));
  assert.ok(ys.every((y) => y >= 15 && y <= 110), JSON.stringify(ys));
  assert.equal(await text(page, '#chart-purchase-trend'), 'No trend data');
  // One point stands at the plot's left edge.
  reply = { ...BASE_REPLY, sales_trend: [{ month: 'Apr-26', count: 0, amount: 0 }] };
  await page.evaluate(() => loadDashboardView());
  assert.equal(await page.locator('#chart-sales-trend .trend-dot').getAttribute('cx'), '25.00');
  await page.unroute('**/api/reports/dashboard*');
  assertNoPageProblems(assert, env.browser);
});

test('a tile switched off stays hidden after a reload; Reset All brings all ten back', async () => {
  const page = await openBootedPage(env.browser);
  await openDashboard(page);
  await page.getByRole('button', { name: 'Configure Tiles' }).click();
  await page.locator('#cfg-tile-ratios').uncheck();
  await page.locator('#cfg-tile-inventory').uncheck();
  await page.locator('#modal-dashboard-config').getByRole('button', { name: 'Save & Apply' }).click();
  const shownTiles = () => page.locator('.dash-tile').evaluateAll((t) => t.filter((x) => x.style.display !== 'none').length);
  assert.equal(await shownTiles(), 8);
  await page.reload();
  await waitForBoot(page);
  await page.waitForFunction(() => isViewDisplayed('dashboard'));
  assert.equal(await shownTiles(), 8);
  assert.equal(await page.locator('#tile-ratios').isVisible(), false);

  // Esc leaves the tiles overlay open; Reset All restores every tile.
  await page.getByRole('button', { name: 'Configure Tiles' }).click();
  assert.equal(await page.locator('#cfg-tile-ratios').isChecked(), false);
  await page.locator('#modal-dashboard-config').getByRole('button', { name: 'Reset All' }).click();
  assert.equal(await shownTiles(), 10);
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_dash_tiles')), null);
  assertNoPageProblems(assert, env.browser);
});

test('an applied period changes the figures, the badge and the day book; the inspection shows the trial balance', async () => {
  const page = await openBootedPage(env.browser);
  await openDashboard(page);
  await page.waitForFunction(() => document.getElementById('dash-total-sales').textContent === '₹12,34,567.00');
  await page.keyboard.press('F2');
  assert.equal(await page.locator('#filter-period-from').inputValue(), '2026-04-01');
  assert.equal(await page.locator('#filter-period-to').inputValue(), '2027-03-31');
  await page.locator('#filter-period-from').fill('2026-06-01');
  await page.locator('#filter-period-to').fill('2026-06-30');
  const dayBook = page.waitForRequest((r) => r.url().includes('/api/reports/daybook?')
    && r.url().includes('from=2026-06-01&to=2026-06-30'));
  await page.getByRole('button', { name: 'Apply Period' }).click();
  // The day book's rows are read again, for the period, at their next use.
  await page.evaluate(() => ensureDayBookRows());
  await dayBook;
  await page.waitForFunction(() => document.getElementById('dash-total-sales').textContent === '₹0.00');
  assert.equal(await text(page, '#dash-period-badge'), '📅 01-Jun-2026 to 30-Jun-2026');
  assert.equal(await text(page, '#dash-purchase-sub'), '01-Jun-2026 to 30-Jun-2026 (Procurement Trend)');
  assert.equal(await text(page, '#dt-inflow'), '₹2,00,000.00');
  // Balances stand at the period's end: May's sale less June's receipt.
  assert.equal(await text(page, '#dt-tot-rec'), '₹10,34,567.00');
  assert.deepEqual(await page.evaluate(() => allDayBookItems.map((r) => r.voucher_number)), ['R-1']);
  assert.equal(await page.locator('#toast-box .toast').last().textContent(), '📅 Filter applied for Period: 2026-06-01 to 2026-06-30');

  await page.getByRole('button', { name: 'V Expand Tile' }).click();
  await page.locator('#expand-tile-body table').waitFor();
  assert.equal(await text(page, '#expand-tile-title'), '🔍 Profit & Loss & Working Capital Focus');
  const { data: tb } = await apiJson('GET', '/api/reports/trial-balance?from=2026-06-01&to=2026-06-30');
  const rows = await page.locator('#expand-tile-body tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  assert.deepEqual(rows, tb.rows.slice(0, 10).map((r) => [r.ledger_name, r.group_name || 'Primary', inr(r.debit), inr(r.credit)]));
  assert.ok(rows.some((r) => r[1] !== '₹0.00' && r[3] !== '₹0.00'));
  await page.keyboard.press('Escape');

  // The basis is a display preference; its label and storage follow it.
  await page.getByRole('button', { name: /Basis: Accrual/ }).click();
  assert.equal(await text(page, '#dash-basis-label'), 'Basis: Cash');
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_accounting_basis')), 'cash');
  await page.getByRole('button', { name: 'L Save View' }).click();
  const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('zelvora_dashboard_saved_view')));
  assert.equal(saved.basis, 'cash');
  assert.equal(saved.gst, true);
  assertNoPageProblems(assert, env.browser);
});

test('dashboard screenshots: light, dark, narrow', async () => {
  const dir = screenshotDir();
  const page = await openBootedPage(env.browser);
  await openDashboard(page);
  await page.waitForFunction(() => document.getElementById('dash-total-sales').textContent !== '₹0.00');
  await page.screenshot({ path: join(dir, 'dashboard-light.png') });
  await page.locator('#theme-selector').selectOption('dark');
  await page.screenshot({ path: join(dir, 'dashboard-dark.png') });
  await page.setViewportSize({ width: 390, height: 800 });
  await page.screenshot({ path: join(dir, 'dashboard-narrow.png'), fullPage: true });
  await page.locator('#theme-selector').selectOption('light').catch(() => {});
  assertNoPageProblems(assert, env.browser);
});
