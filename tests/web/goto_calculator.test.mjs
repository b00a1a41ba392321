import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  BASE_URL, startApp, openBootedPage, apiJson, assertNoPageProblems, visibleViews, screenshotDir,
} from './harness.mjs';

let env;
let voucherId;
before(async () => {
  env = await startApp();
  const { data: ledgers } = await apiJson('GET', '/api/ledgers');
  const id = (name) => ledgers.find((l) => l.name === name).id;
  const reply = await apiJson('POST', '/api/vouchers', {
    company_id: 1, voucher_type: 'Sales', voucher_number: 'HOLIDAY-7', date: '2026-05-10',
    party_ledger_id: id('Dhanvek Stores Delhi'), total_amount: 4500,
    entries: [
      { ledger_id: id('Dhanvek Stores Delhi'), amount: 4500, is_debit: true, bill_ref_type: 'New Ref' },
      { ledger_id: id('Sales Account (18% GST)'), amount: 4500, is_debit: false, bill_ref_type: 'New Ref' },
    ],
    inventory: [],
  });
  assert.equal(reply.status, 200, JSON.stringify(reply.data));
  voucherId = reply.data.id;
});
after(async () => { if (env) await env.close(); });

const sections = (page) => page.locator('#search-results-dropdown').evaluate((list) => {
  const out = {};
  let current = null;
  for (const node of list.children) {
    if (node.classList.contains('search-heading')) out[current = node.textContent] = [];
    else if (current) out[current].push(node.textContent);
    else out.none = node.textContent;
  }
  return out;
});

test('Go-To finds and opens a screen, a ledger and a voucher, and filters the gateway', async () => {
  const page = await openBootedPage(env.browser);
  await page.evaluate(() => {
    window.__printed = [];
    globalThis.printSpecificVoucher = (id) => window.__printed.push(id);
  });
  const box = page.locator('#global-search');

  await box.fill('trial');
  assert.deepEqual(await sections(page), { 'SCREENS & ACTIONS': ['Trial BalanceT'] });
  const shownEntries = await page.locator('#gateway-box .menu-item').evaluateAll((items) =>
    items.filter((i) => i.style.display !== 'none').map((i) => [i.textContent, i.style.background]));
  assert.deepEqual(shownEntries, [['TTrial Balance (Reconciled Balance Sheet)', 'rgb(235, 243, 255)']]);
  await page.locator('.search-result', { hasText: 'Trial Balance' }).click();
  assert.deepEqual(await visibleViews(page), ['view-trialbalance']);
  assert.equal(await page.locator('#search-results-dropdown').isVisible(), false);

  await box.fill('dhanvek');
  const found = await sections(page);
  // The ledger's closing balance (its opening is nothing).
  assert.deepEqual(found['LEDGER MASTERS'], ['📖 Dhanvek Stores Delhi (Sundry Debtors)₹4,500.00 Dr']);
  assert.deepEqual(found['RECORDED VOUCHERS'], ['🧾 HOLIDAY-7 Dhanvek Stores Delhi · 10-May-2026₹4,500.00']);
  await page.locator('.search-result', { hasText: 'Dhanvek Stores Delhi (Sundry Debtors)' }).click();
  assert.deepEqual(await visibleViews(page), ['view-ledgers']);

  // "day": the day book screen and the voucher whose number holds it.
  await box.fill('  DAY ');
  const day = await sections(page);
  assert.deepEqual(day['SCREENS & ACTIONS'], ['Day Book (All Vouchers)D']);
  assert.equal(day['RECORDED VOUCHERS'].length, 1);
  await page.locator('.search-result', { hasText: 'HOLIDAY-7' }).click();
  assert.deepEqual(await page.evaluate(() => window.__printed), [voucherId]);

  // Enter opens the first hit.
  await box.fill('balance sheet');
  await box.press('Enter');
  assert.deepEqual(await visibleViews(page), ['view-balancesheet']);
  assert.equal(await page.locator('#search-results-dropdown').isVisible(), false);
  await box.fill('dhanvek');
  await box.press('Enter');
  assert.deepEqual(await visibleViews(page), ['view-ledgers']);
  assert.equal(await page.locator('#ledgers-search-input').inputValue(), 'Dhanvek Stores Delhi');

  await box.fill('zzqx');
  await box.press('Enter');
  assert.deepEqual(await visibleViews(page), ['view-ledgers'], 'Enter with nothing found opens nothing');
  assert.deepEqual(await sections(page), { none: 'No matching screens, ledgers, or vouchers found.' });
  await page.locator('#view-ledgers').click({ position: { x: 5, y: 5 } });
  assert.equal(await page.locator('#search-results-dropdown').isVisible(), false);
  await box.fill('');
  assert.equal(await page.locator('#search-results-dropdown').isVisible(), false);

  // Alt+G puts the focus in the box with its text selected.
  await box.fill('ledgers');
  await page.locator('#view-ledgers').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('Alt+g');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart, document.activeElement.selectionEnd]), ['global-search', 0, 7]);
  assertNoPageProblems(assert, env.browser);
});

// Expression, what the history shows, what the input holds afterwards.
const CALCULATIONS = [
  ['15400 * 18 / 100', '15400 * 18 / 100 = 2772', '2772'],
  ['500*10%', '500*10% = 50', '50'],
  ['1,500 + 200', '1,500 + 200 = 1700', '1700'],
  ['7 / 2', '7 / 2 = 3.50', '3.50'],
  ['2 + 3 * 4', '2 + 3 * 4 = 14', '14'],
  ['(2 + 3) * 4', '(2 + 3) * 4 = 20', '20'],
  ['10 - 4 - 3', '10 - 4 - 3 = 3', '3'],
  ['-(2+3)*-2', '-(2+3)*-2 = 10', '10'],
  ['₹ 2,000 × 3 ÷ 4', '₹ 2,000 × 3 ÷ 4 = 1500', '1500'],
  ['0.1 + 0.2', '0.1 + 0.2 = 0.30', '0.30'],
  ['5 / 0', '5 / 0 = Infinity', 'Infinity'],
  ['0 / 0', '0 / 0 = NaN', 'NaN'],
  ['(2+3', 'Error: (2+3', '(2+3'],
  ['2 ** 3', 'Error: 2 ** 3', '2 ** 3'],
  ['alert(1)', 'Error: alert(1)', 'alert(1)'],
  ['12abc3', 'Error: 12abc3', '12abc3'],
  ['1.2.3', 'Error: 1.2.3', '1.2.3'],
  ['50%%', 'Error: 50%%', '50%%'],
  ['()', 'Error: ()', '()'],
];

test('the calculator evaluates arithmetic by its own parser and reports anything else as an error', async () => {
  const page = await openBootedPage(env.browser);
  const input = page.locator('#calc-input');
  await page.keyboard.press('Control+n');
  assert.equal(await page.locator('#integrated-calculator-pane').isVisible(), true);
  for (const [expression, line, after] of CALCULATIONS) {
    await input.fill(expression);
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('#calc-history .calc-line').last().textContent(), line, expression);
    assert.equal(await input.inputValue(), after, expression);
  }
  const errorColour = await page.locator('#calc-history .calc-error').first().evaluate((e) => getComputedStyle(e).color);
  assert.equal(errorColour, 'rgb(239, 68, 68)');
  const lines = await page.locator('#calc-history .calc-line').count();
  await input.fill('   ');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#calc-history .calc-line').count(), lines, 'blank input: nothing');

  // The keypad writes into the input and keeps the focus there.
  await page.getByRole('button', { name: 'C', exact: true }).click();
  for (const key of ['1', '2', '+', '3', '%']) await page.locator('.calc-keys button', { hasText: key }).first().click();
  assert.equal(await input.inputValue(), '12+3%');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'calc-input');
  await page.getByRole('button', { name: '=', exact: true }).click();
  assert.equal(await input.inputValue(), '12.03');

  await env.browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: BASE_URL });
  await page.getByTitle('Copy result').click();
  await page.waitForFunction(() => [...document.querySelectorAll('#toast-box .toast')].some((t) => t.textContent === "📋 Copied '12.03' to clipboard!"));
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '12.03');
  await page.locator('#integrated-calculator-pane .calc-x').click();
  assert.equal(await page.locator('#integrated-calculator-pane').isVisible(), false);
  assertNoPageProblems(assert, env.browser);
});

test('the served page holds no eval, Function constructor or timer given a string', async () => {
  const html = await (await fetch(BASE_URL + '/')).text();
  assert.ok(html.includes('function parseCalculatorExpression('));
  for (const pattern of [/(^|[^\w$])eval\s*\(/, /\bnew\s+Function\s*\(/, /(^|[^\w$])Function\s*\(/, /set(Timeout|Interval)\s*\(\s*['"`]/]) {
    assert.doesNotMatch(html, pattern);
  }
});

test('the shortcuts sheet from the help menu', async () => {
  const page = await openBootedPage(env.browser);
  await page.locator('.ribbon-item:has(> #ribbon-help)').click();
  await page.locator('#ribbon-help .dropdown-entry', { hasText: 'Keyboard Shortcuts Cheat Sheet' }).click();
  assert.equal(await page.locator('#shortcuts-modal').isVisible(), true);
  const rows = await page.locator('#shortcuts-modal .shortcut-table tr').evaluateAll((list) =>
    list.map((r) => [r.cells[0].textContent, r.cells[1].textContent]));
  assert.equal(rows.length, 43);
  for (const row of [['F2', 'Change Period'], ['F3', 'Change / Select Company'], ['Ctrl+D', 'Executive Dashboard'],
    ['Alt+B', 'Backup Company Data'], ['F8', 'Sales Voucher'], ['Ctrl+N', 'Integrated Calculator'], ['Esc', 'Back / Quit / Close Dialog']]) {
    assert.ok(rows.some(([k, t]) => k === row[0] && t === row[1]), row.join(' '));
  }
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#shortcuts-modal').isVisible(), false);
  assertNoPageProblems(assert, env.browser);
});

test('settings and calculator screenshots: light, dark, narrow', async () => {
  const dir = screenshotDir();
  const page = await openBootedPage(env.browser);
  for (const [theme, width] of [['light', 1366], ['dark', 1366], ['light', 390]]) {
    await page.setViewportSize({ width, height: 800 });
    await page.evaluate((t) => { closeAllRibbonMenus(); setThemeMode(t); openSettingsModal(); }, theme);
    await page.locator('.keybind-chip[data-action="sales"]').click();
    await page.screenshot({ path: join(dir, `settings-${theme}-${width}.png`) });
    await page.keyboard.press('Escape');
    await page.locator('#stab-btn-theme').click();
    await page.screenshot({ path: join(dir, `settings-theme-${theme}-${width}.png`) });
    await page.evaluate(() => closeModal('settings-modal'));
    await page.keyboard.press('Control+n');
    await page.locator('#calc-input').fill('15400 * 18 / 100');
    await page.keyboard.press('Enter');
    await page.locator('#calc-input').fill('(2+3');
    await page.keyboard.press('Enter');
    await page.screenshot({ path: join(dir, `calculator-${theme}-${width}.png`) });
    await page.keyboard.press('Escape');
  }
  await page.evaluate(() => setThemeMode('system'));
  assertNoPageProblems(assert, env.browser);
});
