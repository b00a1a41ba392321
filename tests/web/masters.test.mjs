import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startApp, openBootedPage, apiJson, assertNoPageProblems, screenshotDir } from './harness.mjs';
import { waitForToast, ledgersOf, openVoucher } from './entry_helpers.mjs';

let env;
before(async () => { env = await startApp(); });
after(async () => { if (env) await env.close(); });

const MARKUP = '<img src=x onerror=alert(1)>';

const ledgerNames = (page) => page.locator('#ledgers-table-body tr td:nth-child(2)').allTextContents();

test('the ledger view filters by a GSTIN fragment and by group, together', async () => {
  const page = await openBootedPage(env.browser);
  await page.locator('#gateway-box .menu-item', { hasText: 'Accounts Info' }).click();
  assert.equal((await ledgerNames(page)).length, (await ledgersOf(1)).length);
  await page.locator('#ledgers-search-input').fill('aaacb5678');
  assert.deepEqual(await ledgerNames(page), ['Brenvik Limited']);
  await page.locator('#ledgers-search-input').fill('limited');
  assert.deepEqual(await ledgerNames(page), ['Brenvik Limited', 'Solvane Company Limited', 'Torvane India Limited']);
  await page.locator('#ledgers-group-filter').selectOption('Sundry Debtors');
  assert.match(await page.locator('#ledgers-table-body').textContent(), /^No ledgers matching criteria\. Press Alt\+C to create!$/);
  await page.locator('#ledgers-search-input').fill('');
  assert.deepEqual(await ledgerNames(page), ['Dhanvek Stores Delhi']);
  const row = await page.locator('#ledgers-table-body tr').first().locator('td').allTextContents();
  assert.deepEqual(row, ['1', 'Dhanvek Stores Delhi', 'Sundry Debtors', 'Assets', 'Delhi (07)', '07RIDAZ0000U1V5', '₹0.00', 'Dr']);
  assertNoPageProblems(assert, env.browser);
});

test('a ledger created while a voucher is open becomes its party; names with markup stay text everywhere', async () => {
  const page = await openBootedPage(env.browser);
  await openVoucher(page, 'Sales');
  await page.locator('#voucher-modal .inline-link').click();
  await page.waitForSelector('#ledger-modal.open');
  assert.equal(await page.locator('#new-led-statecode').inputValue(), '07');
  await page.locator('#ledger-modal button', { hasText: 'Save Ledger' }).click();
  await waitForToast(page, /^Please enter ledger name$/);
  await page.locator('#new-led-name').fill(MARKUP);
  await page.locator('#new-led-gstin').fill('07ABCDE1234F1Z5');
  await page.locator('#new-led-group').selectOption({ label: 'Sundry Debtors (Assets)' });
  await page.locator('#ledger-modal button', { hasText: 'Save Ledger' }).click();
  await waitForToast(page, /Ledger '<img src=x onerror=alert\(1\)>' created!/);
  await page.waitForFunction(() => !document.getElementById('ledger-modal').classList.contains('open'));
  const created = (await ledgersOf(1)).find((l) => l.name === MARKUP);
  assert.equal(created.registration_type, 'Regular');
  assert.equal(created.credit_period_days, 30);
  await page.waitForFunction((id) => document.getElementById('vch-party-select').value === String(id), created.id);
  assert.equal(await page.locator('#vch-party-select option:checked').textContent(), MARKUP + ' (Sundry Debtors)');

  await page.evaluate(() => { closeModal('voucher-modal'); openView('ledgers'); });
  await page.locator('#ledgers-search-input').fill('<img');
  assert.deepEqual(await ledgerNames(page), [MARKUP]);
  assert.deepEqual(await page.evaluate((m) => ['av-ledger-1', 'av-ledger-2']
    .map((id) => [...document.getElementById(id).options].some((o) => o.text === m)), MARKUP), [true, true]);

  // A company named like markup, in the selection cards and the chooser.
  assert.equal((await apiJson('POST', '/api/companies', { name: MARKUP, financial_year_from: '2026-04-01', state: 'Delhi', state_code: '07' })).status, 200);
  await page.evaluate(() => openSelectCompanyModal());
  await page.waitForSelector('#company-list-container .company-card');
  assert.deepEqual(await page.locator('.company-card-name').evaluateAll((nodes) => nodes.map((n) => n.firstChild.textContent)),
    ['Varnel Trading Co.', MARKUP]);
  await page.locator('.company-card', { hasText: MARKUP }).click();
  await page.waitForFunction(() => activeCompanyId() === 2 && currentLedgers.every((l) => l.company_id === 2));
  await page.evaluate(() => openSelectVoucherTypeModal());
  assert.equal(await page.locator('#vchtype-modal-comp-name').textContent(), MARKUP);
  assert.equal(await page.locator('#ctx-comp-name').textContent(), MARKUP);
  assert.equal(await page.locator('img[src="x"]').count(), 0);
  await page.evaluate(() => switchActiveCompany(1));
  await page.waitForFunction(() => activeCompanyId() === 1 && currentLedgers.every((l) => l.company_id === 1));
  assertNoPageProblems(assert, env.browser);
});

test('a GSTIN fills the party\'s state and code; a state that contradicts it is refused with the reason', async () => {
  const page = await openBootedPage(env.browser);
  await page.evaluate(() => openNewLedgerModal());
  await page.waitForSelector('#ledger-modal.open');
  await page.locator('#new-led-name').fill('Karnataka Buyer');
  await page.locator('#new-led-group').selectOption({ label: 'Sundry Debtors (Assets)' });
  await page.locator('#new-led-gstin').fill('29aabck1234k1z5');
  assert.equal(await page.locator('#new-led-state').inputValue(), 'Karnataka');
  assert.equal(await page.locator('#new-led-statecode').inputValue(), '29');
  // Put back to the company's state by hand: the server refuses it.
  await page.locator('#new-led-state').fill('Delhi');
  await page.locator('#new-led-statecode').fill('07');
  await page.locator('#ledger-modal button', { hasText: 'Save Ledger' }).click();
  await waitForToast(page, /State code 07 contradicts the GSTIN, which is registered in Karnataka \(29\)/);
  assert.equal((await ledgersOf(1)).some((l) => l.name === 'Karnataka Buyer'), false);
  env.browser.problems.splice(0, env.browser.problems.length,
    ...env.browser.problems.filter((p) => !/api\/ledgers\S* -> 400/.test(p)));
  await page.locator('#new-led-gstin').fill('29AABCK1234K1Z5');
  await page.locator('#ledger-modal button', { hasText: 'Save Ledger' }).click();
  await waitForToast(page, /Ledger 'Karnataka Buyer' created!/);
  const stored = (await ledgersOf(1)).find((l) => l.name === 'Karnataka Buyer');
  assert.deepEqual([stored.gstin, stored.state, stored.state_code], ['29AABCK1234K1Z5', 'Karnataka', '29']);
  assertNoPageProblems(assert, env.browser);
});

test('a stock item of 0 % GST is stored with 0 %, and the item view searches name, HSN and unit', async () => {
  const page = await openBootedPage(env.browser);
  await page.locator('#gateway-box .menu-item', { hasText: 'Inventory Info' }).click();
  await page.locator('#view-items button', { hasText: '+ Create Stock Item' }).click();
  await page.locator('#new-item-name').fill('Fresh Milk 1L');
  await page.locator('#new-item-hsn').fill('0401');
  await page.locator('#new-item-taxability').selectOption('Exempt');
  await page.locator('#new-item-gstrate').selectOption('0');
  await page.locator('#new-item-unit').selectOption({ label: 'Liters (Ltr)' });
  await page.locator('#new-item-opqty').fill('12');
  await page.locator('#new-item-oprate').fill('52.5');
  assert.equal(await page.locator('#new-item-opval').inputValue(), '630.00');
  await page.locator('#stock-item-modal button', { hasText: 'Save Stock Item' }).click();
  await waitForToast(page, /Stock item 'Fresh Milk 1L' created!/);
  const { data: items } = await apiJson('GET', '/api/items');
  const milk = items.find((s) => s.name === 'Fresh Milk 1L');
  assert.equal(milk.gst_rate, 0);
  assert.equal(milk.taxability, 'Exempt');
  assert.equal(milk.opening_val, 630);

  const names = () => page.locator('#items-table-body tr td:nth-child(2)').allTextContents();
  for (const [query, expected] of [['0401', ['Fresh Milk 1L']], ['ltr', ['Fresh Milk 1L']], ['rice', ['Basmati Rice Premium 10kg']]]) {
    await page.locator('#items-search-input').fill(query);
    assert.deepEqual(await names(), expected, query);
  }
  await page.locator('#items-search-input').fill('Fresh');
  assert.deepEqual(await page.locator('#items-table-body tr td').allTextContents(),
    ['1', 'Fresh Milk 1L', 'Ltr', '0401', 'Exempt', '0%', '12.00', '₹52.50', '₹630.00']);
  await page.locator('#items-search-input').fill('zzz');
  assert.equal(await page.locator('#items-table-body').textContent(), 'No stock items recorded. Click "+ Create Stock Item" to add!');
  assertNoPageProblems(assert, env.browser);
});

test('godowns are added from their view', async () => {
  const page = await openBootedPage(env.browser);
  await page.locator('#gateway-box .menu-item', { hasText: 'Godowns' }).click();
  await page.locator('#view-godowns button', { hasText: '+ Add Godown' }).click();
  await page.locator('#godown-modal button', { hasText: 'Save Godown' }).click();
  await waitForToast(page, /^Please enter godown \/ warehouse name$/);
  await page.locator('#new-godown-name').fill('Okhla Warehouse');
  await page.locator('#godown-modal button', { hasText: 'Save Godown' }).click();
  await waitForToast(page, /Godown "Okhla Warehouse" created successfully!/);
  await page.waitForFunction(() => document.getElementById('godowns-table-body').textContent.includes('Okhla'));
  const cells = await page.locator('#godowns-table-body tr', { hasText: 'Okhla Warehouse' }).locator('td').allTextContents();
  assert.deepEqual(cells.slice(1), ['🏢 Okhla Warehouse', 'Standard Storage Facility', 'Active Location']);
  assert.equal(await page.locator('#new-godown-name').inputValue(), '');
  assertNoPageProblems(assert, env.browser);
});

test('screenshots of the masters views', async () => {
  const page = await openBootedPage(env.browser);
  const dir = screenshotDir();
  for (const [view, file] of [['ledgers', 'masters-ledgers.png'], ['items', 'masters-items.png'], ['godowns', 'masters-godowns.png']]) {
    await page.evaluate((v) => openView(v), view);
    await page.waitForTimeout(150);
    await page.screenshot({ path: join(dir, file) });
  }
  await page.evaluate(() => { setThemeMode('dark'); openView('ledgers'); });
  await page.screenshot({ path: join(dir, 'masters-ledgers-dark.png') });
  await page.evaluate(() => { setThemeMode('light'); openNewLedgerModal(); });
  await page.screenshot({ path: join(dir, 'masters-ledger-dialog.png') });
  await page.setViewportSize({ width: 420, height: 860 });
  await page.evaluate(() => { closeModal('ledger-modal'); openView('items'); });
  await page.screenshot({ path: join(dir, 'masters-items-narrow.png') });
  assertNoPageProblems(assert, env.browser);
});
