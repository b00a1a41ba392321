// The page's one table of keys. It drives the dispatcher (keyboard.js),
// every key label on buttons, menus and dialogs (elements carrying
// data-key-action), the shortcuts sheet and the settings list, so a key the
// user remaps changes all of them at once. The keys that are not listed
// here are fixed: Esc, the Alt letters of the ribbon menus, Alt+S of the
// smart entry, the letters of the gateway and of an open menu.
const ACTION_DEFS = [
  ['gateway', 'Ctrl+G', 'Gateway of Accounts', 'Navigation', () => openView('gateway')],
  ['help', 'F1', 'Help Menu', 'Navigation', () => toggleRibbonMenu('ribbon-help')],
  ['dashboard', 'Ctrl+D', 'Executive Dashboard', 'Navigation', () => openView('dashboard')],
  ['search_goto', 'Alt+G', 'Go To Universal Omnibar', 'Navigation', () => focusGoToBox()],
  ['period', 'F2', 'Change Period', 'Navigation', () => openPeriodModal()],
  ['change_company', 'F3', 'Change / Select Company', 'Navigation', () => openSelectCompanyModal()],
  ['shut_company', 'Ctrl+F3', 'Shut Company', 'Navigation', () => shutActiveCompany()],
  ['sidebar', 'Ctrl+B', 'Toggle Left Sidebar', 'Navigation', () => toggleLeftPanel()],
  ['daybook', 'Alt+D', 'Day Book Register', 'Registers', () => openView('daybook')],
  ['contra', 'F4', 'Contra Voucher', 'Vouchers', 'Contra'],
  ['payment', 'F5', 'Payment Voucher', 'Vouchers', 'Payment'],
  ['receipt', 'F6', 'Receipt Voucher', 'Vouchers', 'Receipt'],
  ['journal', 'F7', 'Journal Voucher', 'Vouchers', 'Journal'],
  ['sales', 'F8', 'Sales Voucher', 'Vouchers', 'Sales'],
  ['purchase', 'F9', 'Purchase Voucher', 'Vouchers', 'Purchase'],
  ['other_vouchers', 'F10', 'Other Voucher Types', 'Vouchers', () => openSelectVoucherTypeModal()],
  ['debit_note', 'Alt+F5', 'Debit Note', 'Vouchers', 'Debit Note'],
  ['credit_note', 'Alt+F6', 'Credit Note', 'Vouchers', 'Credit Note'],
  ['stock_journal', 'Alt+F7', 'Stock Journal', 'Vouchers', 'Stock Journal'],
  ['delivery_note', 'Alt+F8', 'Delivery Note', 'Vouchers', 'Delivery Note'],
  ['receipt_note', 'Alt+F9', 'Receipt Note', 'Vouchers', 'Receipt Note'],
  ['order_voucher', 'Ctrl+F8', 'Sales Order', 'Vouchers', 'Sales Order'],
  ['purchase_order', 'Ctrl+F9', 'Purchase Order', 'Vouchers', 'Purchase Order'],
  ['rejection_out', 'Ctrl+F5', 'Rejection Out', 'Vouchers', 'Rejections Out'],
  ['rejection_in', 'Ctrl+F6', 'Rejection In', 'Vouchers', 'Rejections In'],
  ['save_voucher', 'Ctrl+A', 'Accept & Save Voucher', 'Vouchers', () => saveOpenVoucher()],
  ['create_master', 'Alt+C', 'Create Ledger Master', 'Vouchers', () => openNewLedgerModal()],
  ['stock_summary', 'Alt+I', 'Stock Summary Report', 'Reports', () => openView('stocksummary')],
  ['audit_trail', 'Alt+L', 'Audit Trail / MCA Edit Log', 'Reports', () => openView('audittrail')],
  ['settings', 'F12', 'Settings & Keybinds Studio', 'System', () => openSettingsModal()],
  ['backup', 'Alt+B', 'Backup Company Data', 'System', () => openBackupCompanyModal()],
  ['restore', 'Alt+R', 'Restore Company Data', 'System', () => openRestoreCompanyModal()],
  ['verify_data', 'Ctrl+V', 'Verify Data Integrity', 'System', () => openDataIntegrityModal(), true],
  ['split_company', 'Ctrl+S', 'Split Company Data', 'System', () => openSplitCompanyModal(), true],
  ['print_screen', 'Ctrl+P', 'Print Current Screen', 'System', () => printCurrentScreen()],
  ['excel_grid', 'Ctrl+E', 'Interactive Excel Grid', 'Data', () => { setMode('excel'); return true; }],
  ['export_excel', 'Ctrl+Shift+E', 'Excel Grid for Export & Bulk Analysis', 'Data', () => exportCurrentViewToExcel()],
  ['bill_designer', 'Ctrl+Shift+B', 'Bill / Invoice Designer', 'Tools', () => openView('billdesigner')],
  ['calculator', 'Ctrl+N', 'Integrated Calculator', 'Tools', () => toggleCalculator()],
].map(([action, combo, label, category, run, outsideFields]) => ({
  action, combo, label, category,
  // A voucher type opens voucher entry for that type.
  voucherType: typeof run === 'string' ? run : null,
  run: typeof run === 'string' ? () => openVoucherModal(run) : run,
  // Keys that keep their usual meaning while typing (paste, save).
  outsideFields: outsideFields === true,
}));

const DEFAULT_KEYBINDS = Object.fromEntries(ACTION_DEFS.map((d) => [d.action, d.combo]));

// Keys the page serves outside the table; no action may take them.
const RESERVED_COMBOS = {
  Escape: 'Back / Quit / Close', 'Alt+K': 'the Company menu', 'Alt+Y': 'the Data menu', 'Alt+Z': 'the Exchange menu',
  'Alt+O': 'the Import menu', 'Alt+E': 'the Export menu', 'Alt+M': 'the Share menu', 'Alt+P': 'the Print menu',
  'Alt+S': 'the Smart Entry', Enter: 'Enter', Tab: 'Tab', 'Shift+Tab': 'Shift+Tab',
};

let customKeybinds = { ...DEFAULT_KEYBINDS };
let listeningAction = null;
const KEYBIND_CONFLICT_BANNER_MS = 4000;
const KEYBIND_CONFLICT_MARK_MS = 1200;

function actionDef(action) {
  return ACTION_DEFS.find((d) => d.action === action);
}

function formatKeyEventToKeybind(event) {
  const key = event.key;
  if (!key || ['Control', 'Shift', 'Alt', 'Meta'].includes(key)) return null;
  let combo = '';
  if (event.ctrlKey) combo += 'Ctrl+';
  if (event.altKey) combo += 'Alt+';
  const name = /^F\d+$/.test(key) ? key : key.length === 1 ? key.toUpperCase() : key;
  if (event.shiftKey && !name.startsWith('F')) combo += 'Shift+';
  return combo + name;
}

function loadKeybinds() {
  try {
    const stored = JSON.parse(storageGet('zelvora_keybinds', 'null'));
    if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
      customKeybinds = {};
      const taken = new Set(Object.values(stored).filter((v) => typeof v === 'string'));
      // An action the stored map does not know (added since it was saved)
      // takes its default key when the map leaves that key free.
      for (const d of ACTION_DEFS) {
        if (typeof stored[d.action] === 'string') customKeybinds[d.action] = stored[d.action];
        else customKeybinds[d.action] = taken.has(d.combo) ? 'None' : d.combo;
      }
      applyKeyLabels();
      return;
    }
  } catch (e) {
    // Unreadable: the defaults, without a message.
  }
  customKeybinds = { ...DEFAULT_KEYBINDS };
  applyKeyLabels();
}

function saveKeybinds() {
  storageSet('zelvora_keybinds', JSON.stringify(customKeybinds));
}

// The first action, in the list's order, bound to `combo`.
function actionForCombo(combo, except) {
  const def = ACTION_DEFS.find((d) => d.action !== except && customKeybinds[d.action] === combo);
  return def ? def.action : null;
}

// Runs an action; false when its screen is not there, so the key stays the
// browser's.
function dispatchKeybindAction(action) {
  const def = actionDef(action);
  if (!def) return false;
  return def.run() !== false;
}

function focusGoToBox() {
  const box = byId('global-search');
  box.focus();
  box.select();
}

// Ctrl+A saves only while the voucher dialog is open; elsewhere it selects.
function saveOpenVoucher() {
  const dialog = byId('voucher-modal');
  if (!dialog || !dialog.classList.contains('open')) return false;
  submitVoucher();
  return true;
}

// The key of an action as labels show it, or '' when it is unbound.
function keyLabelOf(action) {
  const combo = customKeybinds[action];
  return combo && combo !== 'None' ? combo : '';
}

// The action that opens voucher entry for `type`, if any.
function voucherTypeAction(type) {
  const def = ACTION_DEFS.find((d) => d.voucherType === type);
  return def ? def.action : null;
}

// Every element that names a key of the table shows the key in force:
// its text (data-key-wrap "(" or "(+ " puts it in brackets) and, with
// data-key-title, its tooltip. An unbound key hides its label.
function applyKeyLabels(root) {
  (root || document).querySelectorAll('[data-key-action]').forEach((node) => {
    const key = keyLabelOf(node.dataset.keyAction);
    const wrap = node.dataset.keyWrap;
    if (node.dataset.keyTitle !== undefined) {
      node.title = node.dataset.keyTitle + (key ? ' (' + key + ')' : '');
      return;
    }
    node.textContent = !key ? '' : wrap ? wrap + key + ')' : key;
    node.hidden = !key;
  });
  const box = byId('global-search');
  if (box) {
    const key = keyLabelOf('search_goto');
    box.placeholder = '🔍 Go To: Search Masters, Reports & Vouchers...' + (key ? ' (' + key + ')' : '');
  }
}

function exportCurrentViewToExcel() {
  setMode('excel');
  showToast('📊 Rapid Excel Grid activated for export & bulk analysis!', 'info');
}

function renderKeybinds() {
  const list = byId('keybind-list');
  if (!list) return;
  const rows = ACTION_DEFS.map((d) => {
    const row = document.createElement('div');
    row.className = 'keybind-row';
    row.dataset.action = d.action;
    const badge = document.createElement('span');
    badge.className = 'keybind-category';
    badge.textContent = d.category;
    const label = document.createElement('span');
    label.className = 'keybind-label';
    label.textContent = d.label;
    const chip = document.createElement('button');
    chip.type = 'button';
    chip.className = 'keybind-chip';
    chip.dataset.action = d.action;
    const listening = listeningAction === d.action;
    chip.classList.toggle('listening', listening);
    chip.textContent = listening ? 'Press key...' : customKeybinds[d.action] || 'None';
    chip.addEventListener('click', () => startKeybindListening(d.action));
    const unbind = document.createElement('button');
    unbind.type = 'button';
    unbind.className = 'keybind-unbind';
    unbind.title = 'Unbind this action';
    unbind.textContent = '✕';
    unbind.addEventListener('click', () => clearKeybind(d.action));
    row.append(badge, label, chip, unbind);
    return row;
  });
  list.replaceChildren(...rows);
}

function startKeybindListening(action) {
  listeningAction = action;
  renderKeybinds();
}

function clearKeybind(action) {
  customKeybinds[action] = 'None';
  if (listeningAction === action) listeningAction = null;
  renderKeybinds();
  applyKeyLabels();
}

function restoreDefaultKeybinds() {
  customKeybinds = { ...DEFAULT_KEYBINDS };
  listeningAction = null;
  saveKeybinds();
  renderKeybinds();
  applyKeyLabels();
  showToast('Restored authentic default keybindings!');
}

let keybindBannerTimer = null;

function handleKeybindListeningInput(event) {
  if (!listeningAction) return false;
  // A capture ends with its dialog, however the dialog was closed.
  const dialog = byId('settings-modal');
  if (!dialog || !dialog.classList.contains('open')) {
    listeningAction = null;
    return false;
  }
  event.preventDefault();
  event.stopPropagation();
  if (event.key === 'Escape') {
    listeningAction = null;
    renderKeybinds();
    return true;
  }
  const combo = formatKeyEventToKeybind(event);
  if (!combo) return true;
  const action = listeningAction;
  listeningAction = null;
  if (RESERVED_COMBOS[combo]) {
    showToast("'" + combo + "' is kept for " + RESERVED_COMBOS[combo] + '; choose another key', 'error');
    renderKeybinds();
    return true;
  }
  const other = actionForCombo(combo, action);
  customKeybinds[action] = combo;
  if (other) {
    customKeybinds[other] = 'None';
    const banner = byId('keybind-conflict-alert');
    banner.textContent = "⚠️ '" + combo + "' was assigned to '" + actionDef(other).label + "'. Swapped to '" + actionDef(action).label + "'!";
    banner.classList.add('shown');
    clearTimeout(keybindBannerTimer);
    keybindBannerTimer = setTimeout(() => banner.classList.remove('shown'), KEYBIND_CONFLICT_BANNER_MS);
    showToast("Keybind conflict! '" + combo + "' moved to '" + actionDef(action).label + "'", 'warning');
  }
  renderKeybinds();
  applyKeyLabels();
  if (other) {
    const chip = document.querySelector('.keybind-chip[data-action="' + action + '"]');
    if (chip) {
      chip.classList.add('conflict-red');
      setTimeout(() => chip.classList.remove('conflict-red'), KEYBIND_CONFLICT_MARK_MS);
    }
  }
  return true;
}

function openSettingsModal() {
  listeningAction = null;
  syncSettingsControls();
  switchSettingsTab('keybinds');
  openModal('settings-modal');
}

function switchSettingsTab(name) {
  for (const tab of ['keybinds', 'exit', 'theme', 'ai']) {
    const pane = byId('settings-tab-' + tab);
    if (pane) pane.style.display = tab === name ? '' : 'none';
    const button = byId('stab-btn-' + tab);
    if (button) button.classList.toggle('active', tab === name);
  }
  if (name === 'keybinds') renderKeybinds();
  if (name === 'theme') highlightThemeBtn(storageGet('zelvora_theme_mode', 'system'));
}

function highlightThemeBtn(mode) {
  for (const m of THEME_MODES) {
    const button = byId('tbtn-' + m);
    if (!button) continue;
    button.classList.toggle('btn-primary', m === mode);
    button.classList.toggle('btn-outline', m !== mode);
  }
}

function chooseThemeFromSettings(mode) {
  setThemeMode(mode);
  highlightThemeBtn(mode);
}

function applyGlobalAccentColor(color) {
  const root = document.documentElement.style;
  root.setProperty('--primary', color);
  root.setProperty('--primary-dark', color);
  root.setProperty('--accent', color);
}

function setGlobalAccentColor(color) {
  storageSet('zelvora_accent_color', color);
  applyGlobalAccentColor(color);
  showToast('Accent color updated to ' + color, 'info');
}

// The dialog's controls from storage (unsaved changes are dropped).
function syncSettingsControls() {
  const preference = storageGet('zelvora_exit_pref', 'prompt');
  document.querySelectorAll('input[name="exit-pref"]').forEach((radio) => {
    radio.checked = radio.value === (['double_esc', 'triple_esc'].includes(preference) ? preference : 'prompt');
  });
  byId('setting-autosave-drafts').checked = storageGet('zelvora_autosave_drafts', 'true') !== 'false';
  byId('setting-restore-view').checked = storageGet('zelvora_restore_view', 'true') !== 'false';
}

function initCustomSettings() {
  loadKeybinds();
  syncSettingsControls();
  const accent = storageGet('zelvora_accent_color', null);
  if (accent && /^#[0-9A-Fa-f]{6}$/.test(accent)) applyGlobalAccentColor(accent);
  const rav = byId('btn-test-rav');
  if (rav) rav.disabled = typeof globalThis.checkRavHealthStatus !== 'function';
}

function saveCustomSettings() {
  saveKeybinds();
  const chosen = document.querySelector('input[name="exit-pref"]:checked');
  storageSet('zelvora_exit_pref', chosen ? chosen.value : 'prompt');
  storageSet('zelvora_autosave_drafts', byId('setting-autosave-drafts').checked ? 'true' : 'false');
  storageSet('zelvora_restore_view', byId('setting-restore-view').checked ? 'true' : 'false');
  closeModal('settings-modal');
  showToast('Settings & Keybinds successfully saved!');
}

// Keys the table does not hold, shown on the sheet after its own.
const FIXED_SHORTCUTS = [
  ['Esc', 'Back / Quit / Close Dialog'],
  ['Alt+K / Y / Z / O / E / M / P', 'Open the ribbon menus (Company, Data, Exchange, Import, Export, Share, Print)'],
  ['Alt+S', 'Smart Entry Assistant'],
  ['A, D, T, P, B, …', 'Gateway letters (shown beside each gateway entry)'],
];

// The sheet is drawn from the key table each time it opens, so it names
// the keys in force.
function renderShortcutsSheet() {
  const holder = byId('shortcuts-list');
  if (!holder) return;
  const sections = [];
  const categories = [...new Set(ACTION_DEFS.map((d) => d.category))];
  const section = (title, rows) => {
    const box = document.createElement('div');
    const heading = document.createElement('div');
    heading.className = 'settings-section-title';
    heading.textContent = title;
    const table = document.createElement('table');
    table.className = 'shortcut-table';
    for (const [key, label, action] of rows) {
      const tr = table.insertRow();
      const cap = document.createElement('span');
      cap.className = 'kbd';
      cap.textContent = key;
      tr.insertCell().appendChild(cap);
      tr.insertCell().textContent = label;
      if (action) tr.dataset.action = action;
    }
    box.append(heading, table);
    return box;
  };
  for (const category of categories) {
    const rows = ACTION_DEFS.filter((d) => d.category === category && keyLabelOf(d.action))
      .map((d) => [keyLabelOf(d.action), d.label, d.action]);
    if (rows.length) sections.push(section(category, rows));
  }
  sections.push(section('Fixed Keys', FIXED_SHORTCUTS));
  holder.replaceChildren(...sections);
}

function openShortcutsModal() {
  renderShortcutsSheet();
  openModal('shortcuts-modal');
}
