import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp, openBootedPage, openPageWithPausedClock, waitForBoot, assertNoPageProblems, visibleViews,
} from './harness.mjs';

let env;
before(async () => { env = await startApp(); });
after(async () => { if (env) await env.close(); });

const openDialogs = (page) => page.evaluate(() => [...document.querySelectorAll('.modal-overlay.open')].map((d) => d.id));
const openMenus = (page) => page.evaluate(() => [...document.querySelectorAll('.ribbon-dropdown.open')].map((m) => m.id));
const calculatorShown = (page) => page.evaluate(() => isCalculatorShown());

// Replaces the functions of other screens by recorders, so the test sees
// which the dispatcher called and with what.
async function recordCalls(page, names) {
  await page.evaluate((list) => {
    window.__calls = [];
    for (const name of list) globalThis[name] = (...args) => { window.__calls.push([name, ...args]); };
  }, names);
}
const calls = (page) => page.evaluate(() => window.__calls.splice(0));

// A synthetic key press on the focused element: whether the page kept the
// browser from handling it.
const pressSynthetic = (page, init) => page.evaluate((i) => {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...i });
  (document.activeElement || document.body).dispatchEvent(event);
  return event.defaultPrevented;
}, init);

async function freshGateway(page) {
  await page.evaluate(() => { localStorage.clear(); loadKeybinds(); openView('gateway'); });
}

test('the dispatcher: quit keys, Esc chain, Alt menus, Ctrl+N, F2 and F3, keybinds, gateway letters', async () => {
  const page = await openBootedPage(env.browser);
  await freshGateway(page);
  await recordCalls(page, ['confirmAppQuit', 'openVoucherModal', 'openSelectCompanyModal', 'openDataIntegrityModal', 'openSmartEntryModal']);

  // Quit dialog: N and Esc close it, Y confirms.
  await page.keyboard.press('Escape');
  assert.deepEqual(await openDialogs(page), ['quit-modal']);
  await page.keyboard.press('n');
  assert.deepEqual(await openDialogs(page), []);
  await page.keyboard.press('q');
  assert.deepEqual(await openDialogs(page), ['quit-modal']);
  await page.keyboard.press('Escape');
  assert.deepEqual(await openDialogs(page), []);
  await page.keyboard.press('q');
  await page.keyboard.press('Y');
  assert.deepEqual(await calls(page), [['confirmAppQuit']]);
  await page.evaluate(() => closeModal('quit-modal'));

  // Esc closes a dialog, then steps back a view.
  await page.keyboard.press('t');
  assert.deepEqual(await visibleViews(page), ['view-trialbalance']);
  await page.keyboard.press('F12');
  assert.deepEqual(await openDialogs(page), ['settings-modal']);
  await page.keyboard.press('Escape');
  assert.deepEqual(await openDialogs(page), []);
  await page.keyboard.press('Escape');
  assert.deepEqual(await visibleViews(page), ['view-gateway']);

  // Esc typed in the calculator only hides it.
  await page.keyboard.press('t');
  await page.evaluate(() => openShortcutsModal());
  await page.keyboard.press('Control+n');
  assert.equal(await calculatorShown(page), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'calc-input');
  await page.keyboard.press('Escape');
  assert.equal(await calculatorShown(page), false);
  assert.deepEqual(await openDialogs(page), ['shortcuts-modal']);
  assert.deepEqual(await visibleViews(page), ['view-trialbalance']);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');

  // Alt letters open the ribbon menus; Alt+S is the smart entry's.
  await page.keyboard.press('Alt+k');
  assert.deepEqual(await openMenus(page), ['ribbon-company']);
  await page.keyboard.press('Alt+E');
  assert.deepEqual(await openMenus(page), ['ribbon-export']);
  await page.evaluate(() => closeAllRibbonMenus());
  // Alt+S is the smart entry's own key: it never opens the stock summary.
  await page.keyboard.press('Alt+s');
  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  assert.deepEqual(await calls(page), [['openSmartEntryModal']]);

  // Ctrl+N also in a field; F2 the period dialog; F3 the company selection.
  await page.locator('#global-search').focus();
  await page.keyboard.press('Control+n');
  assert.equal(await calculatorShown(page), true);
  await page.keyboard.press('Escape');
  await page.keyboard.press('F2');
  assert.deepEqual(await openDialogs(page), ['period-modal']);
  await page.keyboard.press('Escape');
  await page.keyboard.press('F3');
  assert.deepEqual(await calls(page), [['openSelectCompanyModal']]);
  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  await page.locator('#global-search').blur();
  await page.keyboard.press('Control+v');
  assert.deepEqual(await calls(page), [['openDataIntegrityModal']]);

  // Keybinds: F8 and Shift+F5 act in and out of fields; a plain-key
  // keybind acts outside fields only and never swallows typing.
  await page.keyboard.press('F8');
  await page.locator('#global-search').focus();
  await page.keyboard.press('Shift+F5');
  assert.deepEqual(await calls(page), [['openVoucherModal', 'Sales'], ['openVoucherModal', 'Payment']]);
  await page.evaluate(() => { customKeybinds.calculator = 'J'; });
  await page.keyboard.type('jd');
  assert.equal(await page.locator('#global-search').inputValue(), 'jd');
  assert.equal(await calculatorShown(page), false);
  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  await page.locator('#global-search').fill('');
  await page.locator('#global-search').blur();
  await page.keyboard.press('j');
  assert.equal(await calculatorShown(page), true);
  await page.evaluate(() => { toggleCalculator(); loadKeybinds(); });

  // Gateway letters: plain keys only, and the browser keeps its shortcuts.
  assert.equal(await pressSynthetic(page, { key: 'u', code: 'KeyU', ctrlKey: true }), false);
  assert.equal(await pressSynthetic(page, { key: 'c', code: 'KeyC', metaKey: true }), false);
  assert.equal(await pressSynthetic(page, { key: 'q', code: 'KeyQ', altKey: true }), false);
  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  assert.equal(await pressSynthetic(page, { key: 'v', code: 'KeyV' }), false);
  assert.deepEqual(await calls(page), [['openVoucherModal', 'Sales']]);
  await page.keyboard.press('d');
  assert.deepEqual(await visibleViews(page), ['view-daybook']);
  await page.keyboard.press('a');
  assert.deepEqual(await visibleViews(page), ['view-daybook'], 'letters act at the gateway only');
  await page.keyboard.press('Control+g');
  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  // F1 is the help menu, not the gateway.
  await page.keyboard.press('F1');
  assert.deepEqual(await openMenus(page), ['ribbon-help']);
  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  // An open menu takes the letters beside its entries.
  await page.keyboard.press('h');
  assert.deepEqual(await openDialogs(page), ['shortcuts-modal']);
  assert.deepEqual(await openMenus(page), []);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Alt+l');
  assert.deepEqual(await visibleViews(page), ['view-audittrail']);

  const combos = await page.evaluate(() => [
    { key: 'F5', shiftKey: true }, { key: 'f', shiftKey: true }, { key: 'e', ctrlKey: true },
    { key: 'ArrowUp', altKey: true, shiftKey: true }, { key: 'Shift', shiftKey: true }, { key: 'k', metaKey: true },
  ].map((init) => formatKeyEventToKeybind(new KeyboardEvent('keydown', init))));
  assert.deepEqual(combos, ['F5', 'F', 'Ctrl+E', 'Alt+Shift+ArrowUp', null, 'K']);
  assertNoPageProblems(assert, env.browser);
});

test('keybind capture with conflict swap, unbind, defaults and persistence across a reload', async () => {
  const page = await openPageWithPausedClock(env.browser);
  await freshGateway(page);
  const chip = (action) => page.locator(`.keybind-chip[data-action="${action}"]`);
  await page.keyboard.press('F12');
  assert.equal(await page.locator('.keybind-row').count(), 39);
  assert.equal(await chip('calculator').textContent(), 'Ctrl+N');

  await chip('calculator').click();
  assert.equal(await chip('calculator').textContent(), 'Press key...');
  await page.keyboard.press('Shift');
  assert.equal(await chip('calculator').textContent(), 'Press key...');
  await page.keyboard.press('Control+e');
  assert.equal(await chip('calculator').textContent(), 'Ctrl+E');
  assert.equal(await chip('excel_grid').textContent(), 'None');
  assert.equal(await page.locator('#keybind-conflict-alert').textContent(),
    "⚠️ 'Ctrl+E' was assigned to 'Interactive Excel Grid'. Swapped to 'Integrated Calculator'!");
  assert.equal(await page.locator('#toast-box .toast').last().textContent(), "Keybind conflict! 'Ctrl+E' moved to 'Integrated Calculator'");
  assert.equal(await chip('calculator').evaluate((c) => c.classList.contains('conflict-red')), true);
  await page.clock.runFor(1250);
  assert.equal(await chip('calculator').evaluate((c) => c.classList.contains('conflict-red')), false);
  assert.equal(await page.locator('#keybind-conflict-alert').isVisible(), true);
  await page.clock.runFor(2800);
  assert.equal(await page.locator('#keybind-conflict-alert').isVisible(), false);
  assert.deepEqual(await visibleViews(page), ['view-gateway'], 'a captured key does nothing else');

  // Esc ends a capture without a change and keeps the dialog open.
  await chip('daybook').click();
  await page.keyboard.press('Escape');
  assert.equal(await chip('daybook').textContent(), 'Alt+D');
  assert.deepEqual(await openDialogs(page), ['settings-modal']);
  // Closing the dialog ends a capture: the next key is the page's again.
  await chip('daybook').click();
  await page.getByRole('button', { name: 'Close', exact: true }).click();
  await page.keyboard.press('F12');
  assert.equal(await chip('daybook').textContent(), 'Alt+D');
  assert.deepEqual(await openDialogs(page), ['settings-modal']);
  await page.locator('.keybind-row[data-action="audit_trail"] .keybind-unbind').click();
  assert.equal(await chip('audit_trail').textContent(), 'None');

  // In force at once, stored by Save & Apply.
  await page.getByRole('button', { name: '💾 Save & Apply' }).click();
  assert.deepEqual(await openDialogs(page), []);
  await page.keyboard.press('Control+e');
  assert.equal(await calculatorShown(page), true);
  await page.keyboard.press('Escape');
  await page.reload();
  await waitForBoot(page);
  const stored = await page.evaluate(() => ({ calc: customKeybinds.calculator, excel: customKeybinds.excel_grid, audit: customKeybinds.audit_trail }));
  assert.deepEqual(stored, { calc: 'Ctrl+E', excel: 'None', audit: 'None' });

  await page.keyboard.press('F12');
  await page.getByRole('button', { name: '↺ Restore Defaults' }).click();
  assert.equal(await chip('excel_grid').textContent(), 'Ctrl+E');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('zelvora_keybinds'))).calculator, 'Ctrl+N');
  await page.evaluate(() => localStorage.setItem('zelvora_keybinds', '{not json'));
  await page.reload();
  await waitForBoot(page);
  assert.equal(await page.evaluate(() => customKeybinds.settings), 'F12');
  assertNoPageProblems(assert, env.browser);
});

test('exit preferences from the settings: double and triple Esc at the gateway', async () => {
  const page = await openPageWithPausedClock(env.browser);
  await freshGateway(page);
  await recordCalls(page, ['confirmAppQuit']);
  const choose = async (value) => {
    await page.keyboard.press('F12');
    await page.locator('#stab-btn-exit').click();
    await page.locator(`input[name="exit-pref"][value="${value}"]`).check();
    await page.getByRole('button', { name: '💾 Save & Apply' }).click();
    await page.evaluate(() => { lastEscTimestamps = []; });
  };
  await choose('double_esc');
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_exit_pref')), 'double_esc');
  await page.keyboard.press('Escape');
  await page.clock.runFor(1100);
  await page.keyboard.press('Escape');
  assert.deepEqual(await calls(page), []);
  await page.clock.runFor(500);
  await page.keyboard.press('Escape');
  assert.deepEqual(await calls(page), [['confirmAppQuit']]);

  await choose('triple_esc');
  for (let i = 0; i < 3; i++) {
    await page.keyboard.press('Escape');
    await page.clock.runFor(400);
  }
  assert.deepEqual(await calls(page), [['confirmAppQuit']]);

  // The check boxes are stored as text; the dialog shows what is stored.
  await page.keyboard.press('F12');
  await page.locator('#stab-btn-exit').click();
  await page.locator('#setting-restore-view').uncheck();
  await page.getByRole('button', { name: '💾 Save & Apply' }).click();
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_restore_view')), 'false');
  await page.keyboard.press('F12');
  await page.locator('#stab-btn-exit').click();
  assert.equal(await page.locator('#setting-restore-view').isChecked(), false);
  assert.equal(await page.locator('input[name="exit-pref"][value="triple_esc"]').isChecked(), true);
  await page.getByRole('button', { name: 'Close', exact: true }).click();
  await page.evaluate(() => localStorage.clear());
  assertNoPageProblems(assert, env.browser);
});

test('theme and accent from the settings', async () => {
  const page = await openBootedPage(env.browser);
  await freshGateway(page);
  await page.locator('.ribbon-item', { hasText: 'Settings' }).click();
  await page.locator('#stab-btn-theme').click();
  assert.equal(await page.locator('#tbtn-system').getAttribute('class'), 'btn btn-primary');
  await page.locator('#tbtn-dark').click();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  assert.equal(await page.locator('#tbtn-dark').getAttribute('class'), 'btn btn-primary');
  assert.equal(await page.locator('#tbtn-system').getAttribute('class'), 'btn btn-outline');
  await page.getByRole('button', { name: 'Emerald Balance' }).click();
  assert.equal(await page.locator('#toast-box .toast').last().textContent(), 'Accent color updated to #059669');
  await page.reload();
  await waitForBoot(page);
  const look = await page.evaluate(() => ({
    primary: document.documentElement.style.getPropertyValue('--primary'),
    accent: document.documentElement.style.getPropertyValue('--accent'),
    theme: document.documentElement.dataset.theme,
  }));
  assert.deepEqual(look, { primary: '#059669', accent: '#059669', theme: 'dark' });
  await page.evaluate(() => localStorage.clear());
  assertNoPageProblems(assert, env.browser);
});

// What the page calls when a key label's element is used, in order.
const EFFECTS = ['openView', 'openVoucherModal', 'setMode', 'toggleRibbonMenu', 'openSettingsModal', 'openPeriodModal',
  'openSelectCompanyModal', 'shutActiveCompany', 'toggleLeftPanel', 'openSelectVoucherTypeModal', 'openNewLedgerModal',
  'openBackupCompanyModal', 'openRestoreCompanyModal', 'openDataIntegrityModal', 'openSplitCompanyModal',
  'printCurrentScreen', 'toggleCalculator', 'submitVoucher', 'focusGoToBox', 'exportCurrentViewToExcel'];

// A label's key as the page writes it ("Ctrl+Shift+E") as Playwright presses it.
const pressable = (combo) => combo.replace(/^Ctrl\+/, 'Control+').replace(/\+Ctrl\+/, '+Control+')
  .replace(/(^|\+)([A-Z])$/, (m, sep, letter) => sep + letter.toLowerCase());

// Every element showing a key: the key it shows, and what using it does
// (the click of the button or entry it sits in; for a dialog or pane
// title, that dialog or pane).
const keyLabels = (page) => page.evaluate(() => [...document.querySelectorAll('[data-key-action]')].map((node, index) => {
  const key = node.dataset.keyTitle !== undefined ? (/\(([^)]+)\)$/.exec(node.title) || [])[1]
    : node.textContent.replace(/^\(\+? ?/, '').replace(/\)$/, '');
  const clickable = node.closest('[onclick], button, .dropdown-entry');
  const dialog = node.closest('.modal-overlay');
  return { index, key, action: node.dataset.keyAction, text: (clickable || node.parentElement).textContent.trim().slice(0, 40),
    clickable: !!clickable && !(dialog && clickable.closest('.modal-head')), dialog: dialog ? dialog.id : null,
    pane: node.closest('#integrated-calculator-pane') ? 'calculator' : null, typeBar: !!node.closest('#modal-type-buttons') };
}));

test('every key label does what its button, entry or dialog does, and a remapped key changes every label', async () => {
  const page = await openBootedPage(env.browser);
  await freshGateway(page);
  await page.evaluate(() => openVoucherModal('Sales'));
  await page.evaluate(() => closeModal('voucher-modal'));
  const labels = await keyLabels(page);
  assert.ok(labels.length >= 40, `${labels.length} labels`);
  for (const label of labels) assert.ok(label.key, `${label.text}: shows a key`);

  // Buttons and entries: the key calls what the click calls.
  await recordCalls(page, EFFECTS);
  const clickables = labels.filter((l) => l.clickable && !l.typeBar && l.action !== 'save_voucher');
  assert.ok(clickables.length >= 30, `${clickables.length} buttons and entries`);
  for (const label of clickables) {
    await page.evaluate((i) => { document.querySelectorAll('[data-key-action]')[i].closest('[onclick], button, .dropdown-entry').click(); }, label.index);
    const clicked = (await calls(page))[0];
    await page.evaluate(() => { if (document.activeElement) document.activeElement.blur(); });
    await page.keyboard.press(pressable(label.key));
    const pressed = (await calls(page))[0];
    assert.ok(pressed, `${label.key} (${label.text}) did nothing`);
    assert.deepEqual(pressed, clicked.slice(0, pressed.length), `${label.key} (${label.text})`);
  }
  // The voucher dialog's type bar: each key opens its own type.
  const bar = await page.evaluate(() => [...document.querySelectorAll('#modal-type-buttons .vch-type-btn')]
    .filter((b) => b.querySelector('[data-key-action]')).map((b) => [b.querySelector('[data-key-action]').textContent, b.dataset.type]));
  assert.ok(bar.length >= 12);
  for (const [key, type] of bar) {
    await page.keyboard.press(pressable(key));
    assert.deepEqual(await calls(page), [['openVoucherModal', type]], key);
  }
  await page.evaluate(() => loadKeybinds());
  await page.reload();
  await waitForBoot(page);

  // Dialog and pane titles: the key opens that dialog or pane.
  const titles = labels.filter((l) => !l.clickable && (l.dialog || l.pane) && l.dialog !== 'voucher-modal');
  assert.deepEqual(titles.map((l) => l.dialog || l.pane).sort(),
    ['calculator', 'ledger-modal', 'period-modal', 'select-company-modal', 'settings-modal']);
  for (const label of titles) {
    await page.keyboard.press(pressable(label.key));
    if (label.pane) assert.equal(await calculatorShown(page), true, label.key);
    else await page.waitForFunction((id) => document.getElementById(id).classList.contains('open'), label.dialog);
    await page.keyboard.press('Escape');
    await page.evaluate(() => { document.querySelectorAll('.modal-overlay.open').forEach((d) => d.classList.remove('open')); openView('gateway'); });
  }
  // Ctrl+A saves the open voucher dialog (its button says so) and selects
  // text elsewhere.
  await page.evaluate(() => openVoucherModal('Sales'));
  assert.equal(await page.locator('#vch-save-btn').textContent(), 'Accept & Save (Ctrl+A)');
  await recordCalls(page, ['submitVoucher']);
  await page.keyboard.press('Control+a');
  assert.deepEqual(await calls(page), [['submitVoucher']]);
  await page.evaluate(() => closeModal('voucher-modal'));
  assert.equal(await pressSynthetic(page, { key: 'a', code: 'KeyA', ctrlKey: true }), false);

  // A key taken away from one action and given to another, through the
  // settings list: the buttons, the sheet, the list and the dispatcher agree.
  await page.reload();
  await waitForBoot(page);
  await page.keyboard.press('F12');
  await page.locator('.keybind-chip[data-action="dashboard"]').click();
  await page.keyboard.press('Control+Shift+Y');
  await page.locator('.keybind-chip[data-action="contra"]').click();
  await page.keyboard.press('Alt+F11');
  assert.equal(await page.locator('.keybind-chip[data-action="dashboard"]').textContent(), 'Ctrl+Shift+Y');
  await page.getByRole('button', { name: '💾 Save & Apply' }).click();
  assert.equal(await page.locator('#btn-mode-dashboard').textContent(), '📊 Dashboard (Ctrl+Shift+Y)');
  assert.equal(await page.locator('#bottom-bar button', { hasText: 'Contra' }).textContent(), 'Alt+F11Contra');
  await page.evaluate(() => openShortcutsModal());
  const sheet = await page.locator('#shortcuts-list tr').evaluateAll((rows) => rows.map((r) => [r.cells[0].textContent, r.cells[1].textContent]));
  assert.ok(sheet.some(([k, t]) => k === 'Ctrl+Shift+Y' && t === 'Executive Dashboard'), JSON.stringify(sheet));
  assert.ok(sheet.some(([k, t]) => k === 'Alt+F11' && t === 'Contra Voucher'));
  assert.ok(!sheet.some(([k]) => k === 'F4'));
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+Shift+Y');
  assert.deepEqual(await visibleViews(page), ['view-dashboard']);
  await recordCalls(page, ['openVoucherModal']);
  await page.keyboard.press('F4');
  await page.keyboard.press('Alt+F11');
  assert.deepEqual(await calls(page), [['openVoucherModal', 'Contra']]);
  await page.evaluate(() => openSelectVoucherTypeModal());
  assert.equal(await page.locator('#vchtype-items-list .vchtype-row', { hasText: 'Contra' }).locator('.badge').textContent(), 'Alt+F11');
  // A key the page keeps for itself is refused.
  await page.evaluate(() => { closeModal('select-vchtype-modal'); openSettingsModal(); });
  await page.locator('.keybind-chip[data-action="sales"]').click();
  await page.keyboard.press('Alt+K');
  assert.equal(await page.locator('.keybind-chip[data-action="sales"]').textContent(), 'F8');
  await page.evaluate(() => localStorage.clear());
  assertNoPageProblems(assert, env.browser);
});
