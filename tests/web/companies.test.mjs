import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { BASE_URL, startApp, openBootedPage, waitForBoot, apiJson, assertNoPageProblems, screenshotDir } from './harness.mjs';
import {
  answerConfirms, confirmsSeen, waitForToast, ledgersOf, openVoucher, selectPartyByName, setItemRow,
  saveVoucherAndWait, voucherByNumber, setDrCr,
} from './entry_helpers.mjs';

let env;
before(async () => { env = await startApp(); });
after(async () => { if (env) await env.close(); });

const activeId = (page) => page.evaluate(() => activeCompanyId());

// A switch has finished when the caches hold the new company's masters.
const waitForMastersOf = (page, id) => page.waitForFunction((cid) => currentLedgers.length > 0
  && currentLedgers.every((l) => l.company_id === cid), id);

test('a created company gets its state code, becomes active, and its vouchers carry only its own ledgers', async () => {
  const page = await openBootedPage(env.browser);
  const companyOneBooks = (await apiJson('GET', '/api/reports/trial-balance')).data;

  await page.locator('.ribbon-item:has(> #ribbon-company)').click();
  await page.locator('#ribbon-company .dropdown-entry', { hasText: 'Create Company' }).click();
  // The dialog puts the cursor in the name a moment after it opens; typing
  // elsewhere before then would land in the name.
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'new-comp-name');
  await page.locator('#new-comp-state').fill('Goa');
  await page.locator('#new-comp-state').dispatchEvent('change');
  assert.equal(await page.locator('#new-comp-state-code').inputValue(), '07', 'an unknown state leaves the code');
  await page.locator('#new-comp-state').fill('Tamil Nadu');
  await page.locator('#new-comp-state').dispatchEvent('change');
  assert.equal(await page.locator('#new-comp-state-code').inputValue(), '33');
  await page.locator('#create-company-modal button', { hasText: 'Create & Initialize Company' }).click();
  await waitForToast(page, /^Please enter Company Name$/);
  await page.locator('#new-comp-name').fill('Chennai Traders');
  await page.locator('#create-company-modal button', { hasText: 'Create & Initialize Company' }).click();
  await waitForToast(page, /Switched active company to: Chennai Traders/);
  await waitForMastersOf(page, 2);
  assert.equal(await activeId(page), 2);
  assert.equal(await page.locator('#ctx-comp-name').textContent(), 'Chennai Traders');
  const own = await ledgersOf(2);
  assert.deepEqual(await page.evaluate(() => [...new Set(currentLedgers.map((l) => l.company_id))]), [2]);

  // A new party of this company, created on the fly, and a sale to it.
  await page.evaluate(() => openNewLedgerModal());
  assert.equal(await page.locator('#new-led-statecode').inputValue(), '33');
  await page.locator('#new-led-name').fill('Madurai Stores');
  await page.locator('#new-led-group').selectOption({ label: 'Sundry Debtors (Assets)' });
  await page.locator('#ledger-modal button', { hasText: 'Save Ledger' }).click();
  await waitForToast(page, /Ledger 'Madurai Stores' created!/);
  assert.ok((await ledgersOf(2)).some((l) => l.name === 'Madurai Stores'));
  assert.ok(!(await ledgersOf(1)).some((l) => l.name === 'Madurai Stores'));

  // The new company has no stock items, so a receipt in Dr/Cr mode.
  await openVoucher(page, 'Receipt');
  assert.match(await page.locator('#vch-no').inputValue(), /^RCPT-\d{4}-0001$/);
  await setDrCr(page, 'Cash', 'Madurai Stores', 900);
  const number = await page.locator('#vch-no').inputValue();
  await saveVoucherAndWait(page);
  const stored = await voucherByNumber(number, 2);
  assert.equal(stored.company_id, 2);
  const ownIds = new Set((await ledgersOf(2)).map((l) => l.id));
  assert.ok(stored.entries.every((e) => ownIds.has(e.ledger_id)), 'every leg on a ledger of company 2');
  assert.ok(own.length > 0);
  assert.deepEqual((await apiJson('GET', '/api/reports/trial-balance')).data, companyOneBooks, 'company 1 unchanged');
  assert.equal((await apiJson('GET', '/api/reports/daybook?company_id=2')).data.length, 1);

  // The item dialog of an item-less company refuses with what is missing.
  await page.evaluate(() => openVoucherModal('Sales'));
  await selectPartyByName(page, 'Madurai Stores');
  await page.locator('#vch-save-btn').click();
  await waitForToast(page, /Cannot save: an item line has no stock item/);
  await page.evaluate(() => closeModal('voucher-modal'));

  // The choice survives a reload.
  await page.reload();
  await waitForBoot(page);
  assert.equal(await activeId(page), 2);
  await waitForMastersOf(page, 2);
  assert.equal(await page.locator('#ctx-comp-name').textContent(), 'Chennai Traders');

  // Switching back through the selection dialog.
  await page.keyboard.press('F3');
  await page.waitForSelector('#select-company-modal.open');
  // The cards follow once the list has arrived.
  await page.waitForSelector('#company-list-container .company-card');
  const cards = page.locator('#company-list-container .company-card');
  assert.equal(await cards.count(), 2);
  assert.match(await cards.nth(1).textContent(), /Chennai Traders ACTIVE.*State: Tamil Nadu \(33\) • GSTIN: Unregistered • FY: 2026-04-01.*✓ Selected/);
  await cards.nth(0).click();
  await waitForToast(page, /Switched active company to: Varnel Trading Co\./);
  await waitForMastersOf(page, 1);
  assert.equal(await activeId(page), 1);
  assert.ok(await page.evaluate(() => currentLedgers.every((l) => l.company_id === 1)));
  assertNoPageProblems(assert, env.browser);
});

// What the page may ask without naming a company: the company list, the
// program's own state and the peers, and the restore of every company.
const COMPANY_FREE = [/^\/api\/companies$/, /^\/api\/app\/quit$/, /^\/api\/ai\//, /^\/api\/tally\//,
  /^\/api\/backup\/restore/, /^\/api\/system\/(lan-info|integrity-check)/];

test('with another company active, every request for the books names that company', async () => {
  const page = await openBootedPage(env.browser);
  await page.evaluate(() => switchActiveCompany(2));
  await waitForMastersOf(page, 2);
  const asked = [];
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.pathname.startsWith('/api/')) asked.push({ path: url.pathname, company: url.searchParams.getAll('company_id') });
  });
  const views = await page.evaluate(() => Object.keys(VIEW_LOADERS));
  for (const view of views) {
    await page.evaluate((name) => openView(name), view);
    await page.waitForLoadState('networkidle');
  }
  for (const open of ['openCompanyModal', 'openDiagnosticsModal', 'openDataIntegrityModal', 'openBackupCompanyModal',
    'openSelectCompanyModal']) {
    await page.evaluate((name) => globalThis[name](), open);
    await page.waitForLoadState('networkidle');
    await page.keyboard.press('Escape');
  }
  assert.ok(asked.length > views.length, 'the screens asked for their figures');
  const wrong = asked.filter((a) => !(a.company.length === 1 && a.company[0] === '2')
    && !(a.company.length === 0 && COMPANY_FREE.some((re) => re.test(a.path))));
  assert.deepEqual(wrong, []);
  assert.equal(await activeId(page), 2);
  await page.evaluate(() => switchActiveCompany(1));
  await waitForMastersOf(page, 1);
  assertNoPageProblems(assert, env.browser);
});

test('the company profile edits the active company, shows the demo notice for sample books, and resets', async () => {
  const page = await openBootedPage(env.browser);
  await page.evaluate(() => openCompanyModal());
  await page.waitForSelector('#company-modal.open');
  assert.equal(await page.locator('#company-demo-banner').isVisible(), true, 'the sample company');
  assert.equal(await page.locator('#company-edit-name').inputValue(), 'Varnel Trading Co.');
  await page.locator('#company-edit-name').fill('My Firm');
  await page.locator('#company-edit-pan').fill('aaacv1234k');
  await page.locator('#company-modal button', { hasText: 'Save & Update Company' }).click();
  await waitForToast(page, /Company 'My Firm' updated successfully!/);
  assert.equal((await apiJson('GET', '/api/company')).data.pan, 'AAACV1234K');
  assert.equal(await page.locator('#ctx-comp-name').textContent(), 'My Firm');
  await page.evaluate(() => openCompanyModal());
  await page.waitForSelector('#company-modal.open');
  assert.equal(await page.locator('#company-demo-banner').isVisible(), false);

  await answerConfirms(page, [false, true]);
  await page.locator('#company-modal button', { hasText: 'Reset to Clean Real Business' }).click();
  assert.match((await confirmsSeen(page))[0], /^Start Clean Real Business\?\n\n.*\n\nCompany Name: My Firm\n\nProceed\?$/s);
  const cashOpening = async () => (await ledgersOf(1)).find((l) => l.name === 'Cash').opening_balance;
  assert.equal(await cashOpening(), 25000, 'declined: nothing reset');
  await page.locator('#company-modal button', { hasText: 'Reset to Clean Real Business' }).click();
  await waitForToast(page, /Clean Business 'My Firm' initialized/);
  assert.equal(await cashOpening(), 0);
  assert.equal((await apiJson('GET', '/api/vouchers?company_id=2')).data.length, 1, 'the other company keeps its books');
  assertNoPageProblems(assert, env.browser);
});

test('the split carries the closing balances into the new company and switches to it', async () => {
  const page = await openBootedPage(env.browser);
  // Company 1 was reset: a sale on credit gives it a debtor and a result.
  await openVoucher(page, 'Sales');
  await page.evaluate(() => { document.getElementById('vch-date').value = '2026-06-10'; });
  await selectPartyByName(page, 'Dhanvek Stores Delhi');
  await setItemRow(page, 0, { item: 'LED Tube Light 20W', qty: 2, rate: 1000 });
  await answerConfirms(page, [true]);
  await saveVoucherAndWait(page);

  await page.locator('.ribbon-item:has(> #ribbon-data)').click();
  await page.locator('#ribbon-data .dropdown-entry', { hasText: 'Split Company Data' }).click();
  assert.equal(await page.locator('#split-new-comp-name').inputValue(), 'My Firm (FY 2027-28)');
  await answerConfirms(page, [true]);
  await page.locator('#split-company-modal button', { hasText: 'Execute FY Rollover' }).click();
  await waitForToast(page, /Fiscal Year Split complete! Created company: My Firm \(FY 2027-28\)/);
  assert.match((await confirmsSeen(page))[0], /carried forward as opening balances/);
  await page.waitForFunction(() => activeCompanyId() === 3);
  await waitForMastersOf(page, 3);
  const tb = (await apiJson('GET', '/api/reports/trial-balance?company_id=3')).data;
  assert.equal(tb.is_balanced, true);
  const row = (name) => tb.rows.find((r) => r.ledger_name === name) || { debit: 0, credit: 0 };
  assert.equal(row('Dhanvek Stores Delhi').debit, 2360);
  assert.equal(row('Reserves & Surplus').credit, 2000);
  assert.equal(row('CGST').credit, 180);
  assert.equal(row('Sales Account (18% GST)').credit, 0);
  assertNoPageProblems(assert, env.browser);
});

test('screenshots of the company dialogs', async () => {
  const page = await openBootedPage(env.browser);
  const dir = screenshotDir();
  await page.evaluate(() => openSelectCompanyModal());
  await page.waitForSelector('#company-list-container .company-card');
  await page.screenshot({ path: join(dir, 'company-select.png') });
  await page.evaluate(() => { closeModal('select-company-modal'); openCompanyModal(); });
  await page.waitForSelector('#company-modal.open');
  await page.screenshot({ path: join(dir, 'company-profile.png') });
  await page.evaluate(() => { closeModal('company-modal'); setThemeMode('dark'); openSplitCompanyModal(); });
  await page.screenshot({ path: join(dir, 'company-split-dark.png') });
  await page.evaluate(() => setThemeMode('light'));
  assertNoPageProblems(assert, env.browser);
});

// The years the dialogs propose come from today's date and the company's
// own year, never from a fixed one. Last in the file: a page's clock is the
// clock of the browser's one context, and stays set for every later page.
test('a new company starts in the year today falls in; a split proposes the company\'s next year', async () => {
  const openOn = async (time) => {
    const page = await env.browser.newPage();
    await page.clock.setFixedTime(new Date(time));
    await page.goto(BASE_URL + '/');
    await waitForBoot(page);
    return page;
  };
  for (const [time, start] of [['2027-05-10T10:00:00', '2027-04-01'], ['2027-03-31T22:00:00', '2026-04-01']]) {
    const page = await openOn(time);
    await page.evaluate(() => openCreateCompanyModal());
    assert.deepEqual([await page.locator('#new-comp-fy').inputValue(), await page.locator('#new-comp-books').inputValue()],
      [start, start], time);
    await page.close();
  }
  const page = await openBootedPage(env.browser);
  await page.evaluate(() => { currentCompany = { ...currentCompany, name: 'Late Starter', financial_year_from: '2027-07-01' }; });
  await page.evaluate(() => openSplitCompanyModal());
  assert.deepEqual([await page.locator('#split-from-date').inputValue(), await page.locator('#split-to-date').inputValue(),
    await page.locator('#split-new-comp-name').inputValue()], ['2027-07-01', '2028-07-01', 'Late Starter (FY 2028-29)']);
  await page.close();
  assertNoPageProblems(assert, env.browser);
});
