import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  BASE_URL, startApp, openBootedPage, apiJson, screenshotDir, assertNoPageProblems, visibleViews, waitForBoot,
} from './harness.mjs';

let env;
before(async () => { env = await startApp(); });
after(async () => { if (env) await env.close(); });

const text = (page, selector) => page.locator(selector).textContent();

test('boots on the sample company with its figures and the gateway', async () => {
  const page = await openBootedPage(env.browser);
  assert.equal(await page.title(), 'Zelvora — Air-Gapped Autonomous Accounting Suite');
  assert.equal(await text(page, '#ctx-comp-name'), 'Varnel Trading Co.');
  assert.equal(await text(page, '#ctx-fy-range'), '01-Apr-2026 to 31-Mar-2027');
  assert.match(await text(page, '#ctx-live-date'), /^CURRENT DATE: \w+day, \d{2}-\w{3}-\d{4}$/);
  assert.equal(await text(page, '#ctx-last-entry'), 'No Vouchers Entered');
  assert.deepEqual(
    await Promise.all(['#stat-cash', '#stat-bank', '#stat-debtors', '#stat-creditors'].map((s) => text(page, s))),
    ['₹25,000.00', '₹1,50,000.00', '₹0.00', '₹0.00']);

  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  assert.equal(await page.locator('[id^="view-"]').count(), 20);
  assert.equal(await page.locator('.modal-overlay').count(), 24);
  assert.equal(await page.locator('#gateway-box .menu-item').count(), 22);
  assert.equal(await page.locator('#btn-mode-gateway').getAttribute('class'), 'mode-btn active');

  // The master caches are loaded and feed the selects.
  const caches = await page.evaluate(() => ({
    ledgers: currentLedgers.length,
    groups: currentGroups.length,
    partyGroups: [...document.querySelectorAll('#vch-party-select optgroup')].map((g) =>
      [g.label, [...new Set([...g.children].map((o) => o.text.replace(/^.* \((.+)\)$/, '$1')))]]),
    first: [...document.getElementById('vch-party-select').options].slice(0, 2).map((o) => [o.text, o.value]),
    chosen: document.getElementById('vch-party-select').value,
  }));
  assert.equal(caches.ledgers, 15);
  assert.ok(caches.groups >= 28);
  // Parties first, then cash and bank, and no party chosen in advance.
  assert.deepEqual(caches.partyGroups, [['Parties (Sundry Debtors & Creditors)', ['Sundry Debtors', 'Sundry Creditors']],
    ['Cash & Bank', ['Cash-in-Hand', 'Bank Accounts']]]);
  assert.deepEqual(caches.first[0], ['— Select Party —', '']);
  assert.match(caches.first[1][0], /^.+ \(Sundry (Debtors|Creditors)\)$/);
  assert.equal(caches.chosen, '');
  assertNoPageProblems(assert, env.browser);
});

test('side panel shows a posted voucher in Indian grouping and its date', async () => {
  const { data: ledgers } = await apiJson('GET', '/api/ledgers');
  const id = (name) => ledgers.find((l) => l.name === name).id;
  const posted = await apiJson('POST', '/api/vouchers', {
    company_id: 1,
    voucher_type: 'Sales',
    voucher_number: 'S-1',
    date: '2026-05-09',
    party_ledger_id: id('Dhanvek Stores Delhi'),
    total_amount: 123456.78,
    entries: [
      { ledger_id: id('Dhanvek Stores Delhi'), amount: 123456.78, is_debit: true, bill_ref_type: 'New Ref' },
      { ledger_id: id('Sales Account (18% GST)'), amount: 123456.78, is_debit: false, bill_ref_type: 'New Ref' },
    ],
    inventory: [],
  });
  assert.equal(posted.status, 200, JSON.stringify(posted.data));

  const page = await openBootedPage(env.browser);
  assert.equal(await text(page, '#stat-debtors'), '₹1,23,456.78');
  assert.equal(await text(page, '#ctx-last-entry'), '09-May-2026');
  const dayBook = await page.evaluate(async () => (await ensureDayBookRows()).map((r) => r.voucher_number));
  assert.deepEqual(dayBook, ['S-1']);
  assertNoPageProblems(assert, env.browser);
});

test('gateway screenshots, wide and narrow, light and dark', async () => {
  const dir = screenshotDir();
  const page = await env.browser.newPage();
  for (const [width, label] of [[1366, 'wide'], [390, 'narrow']]) {
    await page.setViewportSize({ width, height: 800 });
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.goto(BASE_URL + '/');
      await waitForBoot(page);
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), scheme);
      await page.screenshot({ path: join(dir, `gateway-${label}-${scheme}.png`) });
    }
  }
  // Following the system: a change of the system scheme applies at once.
  await page.emulateMedia({ colorScheme: 'light' });
  await page.waitForFunction(() => document.documentElement.dataset.theme === 'light');
  assertNoPageProblems(assert, env.browser);
});

test('page date and money forms, and toast colours', async () => {
  const page = await openBootedPage(env.browser);
  const dates = await page.evaluate(() => ['2026-04-01', '', null, '2026-13-05', '2026-4-7', '2026/04/01', '2026-04']
    .map((d) => formatTallyDate(d)));
  assert.deepEqual(dates,
    ['01-Apr-2026', 'No Vouchers Entered', 'No Vouchers Entered', '05-Jan-2026', '07-Apr-2026', '2026/04/01', '2026-04']);
  const amounts = await page.evaluate(() => [-1234.5, 0, 12345678.9, 99.999].map((v) => formatIndianAmount(v)));
  assert.deepEqual(amounts, ['₹1,234.50', '₹0.00', '₹1,23,45,678.90', '₹100.00']);

  // Every screen's money and date forms, and the plain figures of exports.
  const money = [
    [105000, '₹1,05,000.00', '105000.00'],
    [-5000, '−₹5,000.00', '-5000.00'],
    [0, '₹0.00', '0.00'],
    [-0.004, '₹0.00', '0.00'],
    [0.005, '₹0.01', '0.01'],
    [-1.005, '−₹1.01', '-1.01'],
    [999.995, '₹1,000.00', '1000.00'],
    [100000, '₹1,00,000.00', '100000.00'],
    [12345678.9, '₹1,23,45,678.90', '12345678.90'],
    [-987654321.25, '−₹98,76,54,321.25', '-987654321.25'],
    ['2500.5', '₹2,500.50', '2500.50'],
    ['abc', '₹0.00', '0.00'],
    [null, '₹0.00', '0.00'],
    [Infinity, '₹0.00', '0.00'],
  ];
  const shown = await page.evaluate((values) => values.map((v) => [formatMoney(v), plainMoney(v)]), money.map(([v]) => v));
  assert.deepEqual(shown, money.map(([, text, plain]) => [text, plain]));
  assert.deepEqual(await page.evaluate(() => [formatMoneyChange(500), formatMoneyChange(-500), formatMoneyChange(0)]),
    ['+₹500.00', '−₹500.00', '₹0.00']);
  const readable = [
    ['2027-01-04', '04-Jan-2027'], ['2026-12-31', '31-Dec-2026'], ['2026-4-7', '07-Apr-2026'],
    ['2027-01-04 10:20:30', '04-Jan-2027 10:20:30'], ['2027-01-04T10:20:30Z', '04-Jan-2027 10:20:30'],
    ['2026-13-05', '2026-13-05'], ['2026/04/01', '2026/04/01'], ['', ''], [null, ''],
  ];
  assert.deepEqual(await page.evaluate((values) => values.map((v) => formatDate(v)), readable.map(([v]) => v)),
    readable.map(([, text]) => text));

  const colours = await page.evaluate(() => ['success', 'info', 'warning', 'error'].map((type) => {
    showToast('x', type);
    return document.querySelector('#toast-box .toast:last-child').style.background;
  }));
  assert.deepEqual(colours, ['rgb(5, 150, 105)', 'rgb(5, 150, 105)', 'rgb(5, 150, 105)', 'rgb(220, 38, 38)']);
  assertNoPageProblems(assert, env.browser);
});

test('the boot loads the company, then the six master lists and the figures together, and no day book', async () => {
  const page = await env.browser.newPage();
  // Each load starts only once the one before has been answered.
  const events = [];
  const apiPath = (r) => {
    const path = new URL(r.url()).pathname;
    return path.startsWith('/api/') ? path : null;
  };
  page.on('request', (r) => { if (apiPath(r)) events.push(['sent', apiPath(r)]); });
  page.on('requestfinished', (r) => { if (apiPath(r)) events.push(['done', apiPath(r)]); });
  await page.goto(BASE_URL + '/');
  await waitForBoot(page);
  for (let i = 0; i < 100 && !events.some(([k, p]) => k === 'done' && p === '/api/company/stats'); i++) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }

  const stages = [
    ['/api/company'],
    ['/api/ledgers', '/api/items', '/api/groups', '/api/units', '/api/godowns', '/api/cost-centres', '/api/company/stats'],
  ];
  const sent = events.filter(([kind]) => kind === 'sent').map(([, path]) => path);
  assert.deepEqual(sent.slice().sort(), stages.flat().sort(), sent.join(' '));
  const index = (kind, path) => events.findIndex(([k, p]) => k === kind && p === path);
  for (let i = 1; i < stages.length; i++) {
    const lastDone = Math.max(...stages[i - 1].map((p) => index('done', p)));
    const firstSent = Math.min(...stages[i].map((p) => index('sent', p)));
    assert.ok(lastDone >= 0 && lastDone < firstSent, `${stages[i][0]} was sent before ${stages[i - 1].join(', ')} finished`);
  }
  // The master lists go out together, before any of them is answered.
  const masterSent = Math.max(...stages[1].map((p) => index('sent', p)));
  const masterDone = Math.min(...stages[1].map((p) => index('done', p)));
  assert.ok(masterSent < masterDone, 'the master lists were not sent together');
  assertNoPageProblems(assert, env.browser);
});
