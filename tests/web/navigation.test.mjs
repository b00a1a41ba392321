import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp, openBootedPage, openPageWithPausedClock, assertNoPageProblems, visibleViews, apiJson,
} from './harness.mjs';

const history = (page) => page.evaluate(() => navigationHistory.slice());
const openDialogs = (page) => page.evaluate(() =>
  [...document.querySelectorAll('.modal-overlay.open')].map((d) => d.id));
const panelCollapsed = (page) => page.locator('#left-panel').evaluate((p) => p.classList.contains('collapsed'));

async function withApp(fn) {
  const env = await startApp();
  try {
    await fn(env);
  } finally {
    await env.close();
  }
}

test('views open from the menus and Esc steps back through the history to the quit dialog', () => withApp(async (env) => {
  const page = await openBootedPage(env.browser);

  await page.getByText('Trial Balance (Reconciled Balance Sheet)').click();
  assert.deepEqual(await visibleViews(page), ['view-trialbalance']);
  assert.equal(await panelCollapsed(page), true);
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_active_view')), 'trialbalance');

  await page.locator('.ribbon-item:has(> #ribbon-exchange)').click();
  await page.locator('#ribbon-exchange .dropdown-entry', { hasText: 'Bank Reconciliation (BRS)' }).click();
  assert.deepEqual(await visibleViews(page), ['view-brs']);
  assert.equal(await page.locator('#ribbon-exchange').evaluate((m) => m.classList.contains('open')), false);

  // Opening the view on top again does not grow the history; A, B, A does.
  await page.evaluate(() => { openView('brs'); openView('trialbalance'); });
  assert.deepEqual(await history(page), ['gateway', 'trialbalance', 'brs', 'trialbalance']);

  await page.keyboard.press('Escape');
  assert.deepEqual(await visibleViews(page), ['view-brs']);
  await page.keyboard.press('Escape');
  assert.deepEqual(await visibleViews(page), ['view-trialbalance']);
  await page.keyboard.press('Escape');
  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  assert.equal(await panelCollapsed(page), false);
  assert.deepEqual(await history(page), ['gateway']);

  await page.keyboard.press('Escape');
  assert.deepEqual(await openDialogs(page), ['quit-modal']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-quit-yes');
  await page.keyboard.press('n');
  assert.deepEqual(await openDialogs(page), []);

  // "Esc Back" is a forward move to the gateway.
  await page.locator('#bottom-bar').getByText('Cash Flow').click();
  await page.locator('#view-cashflow').getByText('Esc Back').click();
  assert.deepEqual(await history(page), ['gateway', 'cashflow', 'gateway']);
  assertNoPageProblems(assert, env.browser);
}));

test('Esc closes open dialogs one at a time in document order, and a view change closes them all', () => withApp(async (env) => {
  const page = await openBootedPage(env.browser);
  await page.evaluate(() => { openModal('ledger-modal'); openModal('voucher-modal'); });
  assert.deepEqual(await openDialogs(page), ['voucher-modal', 'ledger-modal']);
  await page.keyboard.press('Escape');
  assert.deepEqual(await openDialogs(page), ['voucher-modal']);
  await page.keyboard.press('Escape');
  assert.deepEqual(await openDialogs(page), []);
  assert.deepEqual(await visibleViews(page), ['view-gateway']);

  await page.evaluate(() => { openModal('shortcuts-modal'); openModal('period-modal'); openModal('no-such-dialog'); });
  await page.evaluate(() => openView('pnl'));
  assert.deepEqual(await openDialogs(page), []);
  assertNoPageProblems(assert, env.browser);
}));

test('ribbon menus: one open at a time, a second click or a click outside closes', () => withApp(async (env) => {
  const page = await openBootedPage(env.browser);
  const openMenus = () => page.evaluate(() => [...document.querySelectorAll('.ribbon-dropdown.open')].map((m) => m.id));
  const item = (menuId) => page.locator(`.ribbon-item:has(> #${menuId})`);
  await item('ribbon-company').click();
  assert.deepEqual(await openMenus(), ['ribbon-company']);
  await item('ribbon-company').click();
  assert.deepEqual(await openMenus(), []);
  await item('ribbon-data').click();
  await item('ribbon-export').click();
  assert.deepEqual(await openMenus(), ['ribbon-export']);
  await page.locator('#gateway-box .gateway-head').click();
  assert.deepEqual(await openMenus(), []);

  // "Share via WhatsApp" opens the share of the newest voucher with its
  // message; with no voucher it says so.
  await page.evaluate(() => { window.__opened = []; window.open = (url) => { window.__opened.push(url); return null; }; });
  await item('ribbon-share').click();
  await page.locator('#ribbon-share .dropdown-entry', { hasText: 'Share via WhatsApp' }).click();
  assert.equal(await page.locator('#toast-box .toast').first().textContent(), 'No voucher recorded yet to share');
  assert.deepEqual(await openMenus(), []);
  const { data: ledgers } = await apiJson('GET', '/api/ledgers');
  const idOf = (name) => ledgers.find((l) => l.name === name).id;
  const party = idOf('Dhanvek Stores Delhi');
  await apiJson('POST', '/api/vouchers', { company_id: 1, voucher_type: 'Sales', voucher_number: 'WA-7', date: '2026-05-02',
    party_ledger_id: party, total_amount: 105000, inventory: [], entries: [
      { ledger_id: party, amount: 105000, is_debit: true }, { ledger_id: idOf('Sales Account (18% GST)'), amount: 105000, is_debit: false }] });
  await page.evaluate(() => refreshDayBook());
  await item('ribbon-share').click();
  await page.locator('#ribbon-share .dropdown-entry', { hasText: 'Share via WhatsApp' }).click();
  await page.waitForFunction(() => window.__opened.length > 0);
  const opened = await page.evaluate(() => window.__opened);
  assert.equal(opened.length, 1);
  const message = new URL(opened[0]).searchParams.get('text');
  assert.match(message, /Voucher No:\* WA-7/);
  assert.match(message, /Date:\* 02-May-2026/);
  assert.match(message, /Amount:\* ₹1,05,000\.00/);
  assert.deepEqual(await openMenus(), []);
  assertNoPageProblems(assert, env.browser);
}));

test('double and triple Esc preferences count presses within their window', () => withApp(async (env) => {
  const page = await openPageWithPausedClock(env.browser);
  const toasts = () => page.evaluate(() => [...document.querySelectorAll('#toast-box .toast')].map((t) => t.textContent));

  await page.evaluate(() => localStorage.setItem('zelvora_exit_pref', 'double_esc'));
  await page.keyboard.press('Escape');
  await page.clock.runFor(1001);
  await page.keyboard.press('Escape');
  assert.deepEqual(await toasts(), ['Press Esc once more to Exit Zelvora', 'Press Esc once more to Exit Zelvora']);
  await page.clock.runFor(5000);
  assert.deepEqual(await toasts(), []);

  await page.evaluate(() => { localStorage.setItem('zelvora_exit_pref', 'triple_esc'); lastEscTimestamps = []; });
  await page.keyboard.press('Escape');
  await page.clock.runFor(700);
  await page.keyboard.press('Escape');
  assert.deepEqual(await toasts(), ['Press Esc 2 more times to Exit', 'Press Esc 1 more time to Exit']);
  assert.deepEqual(await openDialogs(page), []);
  assertNoPageProblems(assert, env.browser);
}));

test('Yes in the quit dialog saves the session and ends the program', () => withApp(async (env) => {
  const page = await openBootedPage(env.browser);
  await page.evaluate(() => openView('daybook'));
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await page.getByText('Yes, Quit').click();
  assert.deepEqual(await env.app.exitedWithin(10000), { code: 0, signal: null });
  assert.equal(await page.locator('#toast-box .toast').first().textContent(), 'State safely saved. Closing Zelvora...');
  const session = JSON.parse(await page.evaluate(() => localStorage.getItem('zelvora_session_state')));
  assert.equal(session.activeView, 'gateway');
}));

test('three quick Esc presses quit with the triple preference', () => withApp(async (env) => {
  const page = await openPageWithPausedClock(env.browser);
  await page.evaluate(() => localStorage.setItem('zelvora_exit_pref', 'triple_esc'));
  await page.keyboard.press('Escape');
  await page.clock.runFor(700);
  await page.keyboard.press('Escape');
  await page.clock.runFor(700);
  await page.keyboard.press('Escape');
  assert.deepEqual(await env.app.exitedWithin(10000), { code: 0, signal: null });
}));

test('two Esc presses 1000 ms apart quit with the double preference', () => withApp(async (env) => {
  const page = await openPageWithPausedClock(env.browser);
  await page.evaluate(() => localStorage.setItem('zelvora_exit_pref', 'double_esc'));
  await page.keyboard.press('Escape');
  await page.clock.runFor(1000);
  await page.keyboard.press('Escape');
  assert.deepEqual(await env.app.exitedWithin(10000), { code: 0, signal: null });
}));

test('views by other and unknown names, page modes and the gateway loader', () => withApp(async (env) => {
  const page = await openBootedPage(env.browser);
  await page.evaluate(() => openView('bill-designer'));
  assert.deepEqual(await visibleViews(page), ['view-billdesigner']);
  assert.deepEqual(await history(page), ['gateway', 'billdesigner']);
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_active_view')), 'billdesigner');

  await page.evaluate(() => openView('no-such-view'));
  assert.deepEqual(await visibleViews(page), []);

  const modeMarks = () => page.evaluate(() => ['btn-mode-gateway', 'btn-mode-dashboard', 'btn-mode-excel']
    .filter((id) => document.getElementById(id).classList.contains('active')));
  await page.locator('#btn-mode-excel').click();
  assert.deepEqual(await visibleViews(page), ['view-excel']);
  assert.equal(await page.evaluate(() => currentMode), 'excel');
  assert.deepEqual(await modeMarks(), ['btn-mode-excel']);
  await page.locator('#btn-mode-dashboard').click();
  assert.deepEqual(await modeMarks(), ['btn-mode-dashboard']);
  await page.evaluate(() => setMode('classic'));
  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  assert.deepEqual(await modeMarks(), ['btn-mode-gateway']);

  // Opening the gateway empties the Go To box.
  await page.locator('#global-search').fill('trial');
  await page.evaluate(() => openView('gateway'));
  assert.equal(await page.locator('#global-search').inputValue(), '');
  assertNoPageProblems(assert, env.browser);
}));

test('a toast shows for 3500 ms, then fades for 300 ms and is removed', () => withApp(async (env) => {
  const page = await openPageWithPausedClock(env.browser);
  const state = () => page.evaluate(() => [...document.querySelectorAll('#toast-box .toast')]
    .map((t) => (t.classList.contains('shown') ? 'shown' : 'hidden')));
  await page.evaluate(() => showToast('Saved'));
  assert.deepEqual(await state(), ['hidden']);
  await page.clock.runFor(50);
  assert.deepEqual(await state(), ['shown']);
  await page.clock.runFor(3400);
  assert.deepEqual(await state(), ['shown']);
  await page.clock.runFor(100);
  assert.deepEqual(await state(), ['hidden']);
  await page.clock.runFor(200);
  assert.deepEqual(await state(), ['hidden']);
  await page.clock.runFor(100);
  assert.deepEqual(await state(), []);
  assertNoPageProblems(assert, env.browser);
}));

// Key, label and the view each gateway entry opens (null: its screen is not
// there yet, so the entry is disabled and opens nothing; { dialog }: the
// entry opens that dialog over the gateway).
const GATEWAY_ENTRIES = [
  ['0', '📊 Visual Graphical Dashboard (Executive Matrix)', 'dashboard'],
  ['A', 'Accounts Info (Ledgers & 28 Groups)', 'ledgers'],
  ['I', 'Inventory Info (Stock Items & Units)', 'items'],
  ['W', 'Godowns & Locations (Multi-Warehouse)', 'godowns'],
  ['V', 'Accounting & Order Vouchers (24 Standard Types)', '#voucher-modal'],
  ['F10', 'Select Other Voucher Types (Pop-up Matrix)', '#select-vchtype-modal'],
  ['D', 'Day Book (Register of Transactions)', 'daybook'],
  ['K', 'Bank Reconciliation Statement (BRS)', 'brs'],
  ['T', 'Trial Balance (Reconciled Balance Sheet)', 'trialbalance'],
  ['P', 'Profit & Loss A/c', 'pnl'],
  ['B', 'Balance Sheet', 'balancesheet'],
  ['S', 'Stock Summary', 'stocksummary'],
  ['O', 'Bills Outstandings (Receivables & Payables)', 'outstandings'],
  ['R', 'Ratio Analysis (Business Health Card)', 'ratioanalysis'],
  ['C', 'Cash Flow Statement (Inflows & Outflows)', 'cashflow'],
  ['E', 'Bill-Wise Overdue Ageing Analysis', 'ageing'],
  ['L', 'MCA Audit Trail & Edit Log (Rule 3(1))', 'audittrail'],
  ['X', 'Universal XML Bridge: Port 9000 (Drive / File Import)', 'tallyxml'],
  ['G', 'GST Portal Engine (GSTR-1, 3B & e-Way Bill)', 'gstjson'],
  ['M', '2-Minute No-Code Custom Bill Designer', 'billdesigner'],
  ['U', '1-Click Backup Company Data (.zvb)', '#backup-company-modal'],
  ['Y', 'Restore Company Data (.zvb / .sqlite)', '#restore-company-modal'],
];

// Ribbon entries that open a view: menu, entry label, view.
const RIBBON_VIEW_ENTRIES = [
  ['ribbon-data', 'Restore from Tally XML', 'tallyxml'],
  ['ribbon-exchange', 'e-Way Bill JSON (Day Book: 🚚 e-Way on a Sales voucher)', 'daybook'],
  ['ribbon-exchange', 'GST Portal JSON (e-Invoice IRN is filed on the portal)', 'gstjson'],
  ['ribbon-exchange', 'Bank Payments: Reconcile in BRS (no bank link offline)', 'brs'],
  ['ribbon-exchange', 'Bank Reconciliation (BRS)', 'brs'],
  ['ribbon-import', 'Masters (Standard XML)', 'tallyxml'],
  ['ribbon-import', 'Transactions (Standard XML)', 'tallyxml'],
  ['ribbon-import', 'Port 9000 Live XML Stream', 'tallyxml'],
  ['ribbon-export', 'GSTR-1 Official NIC JSON', 'gstjson'],
  ['ribbon-print', 'A4 Tax Invoice Print Setup', 'billdesigner'],
  ['ribbon-print', 'Thermal POS Slip (2-inch / 3-inch)', 'billdesigner'],
];

test('every gateway entry and ribbon entry opens its view, and the unbuilt ones open nothing', () => withApp(async (env) => {
  const page = await openBootedPage(env.browser);
  const entries = page.locator('#gateway-box .menu-item');
  assert.equal(await entries.count(), GATEWAY_ENTRIES.length);
  for (const [i, [key, label, view]] of GATEWAY_ENTRIES.entries()) {
    const entry = entries.nth(i);
    assert.deepEqual(await entry.locator('span').allTextContents(), [key, label]);
    await entry.click({ force: true });
    // A '#id' entry opens that dialog over the gateway.
    const dialog = view && view.startsWith('#') ? view.slice(1) : null;
    const shownView = view && !dialog ? `view-${view}` : 'view-gateway';
    assert.deepEqual(await visibleViews(page), [shownView], `entry ${key}`);
    assert.deepEqual(await openDialogs(page), dialog ? [dialog] : [], `entry ${key}`);
    assert.equal(await entry.evaluate((e) => e.classList.contains('disabled')), view === null, `entry ${key}`);
    await page.evaluate(() => openView('gateway'));
  }

  for (const [menu, label, view] of RIBBON_VIEW_ENTRIES) {
    await page.locator(`.ribbon-item:has(> #${menu})`).click();
    await page.locator(`#${menu} .dropdown-entry`, { hasText: label }).click();
    assert.deepEqual(await visibleViews(page), [`view-${view}`], label);
    await page.evaluate(() => openView('gateway'));
  }
  assertNoPageProblems(assert, env.browser);
}));
