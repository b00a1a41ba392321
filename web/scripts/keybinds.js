// The user's keybinds (24 actions, stored in the browser) and the settings
// dialog in which they and the exit, saved-state, theme and accent settings
// are changed.
const ACTION_DEFS = [
  ['gateway', 'F1', 'Gateway of Accounts', 'Navigation'],
  ['dashboard', 'F2', 'Executive Dashboard', 'Navigation'],
  ['daybook', 'F3', 'Day Book Register', 'Registers'],
  ['contra', 'F4', 'Contra Voucher (F4)', 'Vouchers'],
  ['payment', 'F5', 'Payment Voucher (F5)', 'Vouchers'],
  ['receipt', 'F6', 'Receipt Voucher (F6)', 'Vouchers'],
  ['journal', 'F7', 'Journal Voucher (F7)', 'Vouchers'],
  ['sales', 'F8', 'Sales Voucher (F8)', 'Vouchers'],
  ['purchase', 'F9', 'Purchase Voucher (F9)', 'Vouchers'],
  ['debit_note', 'Alt+F5', 'Debit Note (Alt+F5)', 'Vouchers'],
  ['credit_note', 'Alt+F6', 'Credit Note (Alt+F6)', 'Vouchers'],
  ['delivery_note', 'Alt+F8', 'Delivery Note (Alt+F8)', 'Vouchers'],
  ['receipt_note', 'Alt+F9', 'Receipt Note (Alt+F9)', 'Vouchers'],
  ['order_voucher', 'Ctrl+F8', 'Sales / Purchase Order', 'Vouchers'],
  ['rejection_out', 'Ctrl+F5', 'Rejection Out', 'Vouchers'],
  ['rejection_in', 'Ctrl+F6', 'Rejection In', 'Vouchers'],
  ['stock_summary', 'Alt+F3', 'Stock Summary Report', 'Reports'],
  ['settings', 'F12', 'Settings & Keybinds Studio', 'System'],
  ['excel_grid', 'Ctrl+E', 'Interactive Excel Grid', 'Data'],
  ['export_excel', 'Alt+E', 'Export Current View to Excel', 'Data'],
  ['search_goto', 'Alt+G', 'Go To Universal Omnibar', 'Navigation'],
  ['audit_trail', 'Alt+L', 'Audit Trail / MCA Edit Log', 'Reports'],
  ['bill_designer', 'Alt+B', 'Bill / Invoice Designer', 'Tools'],
  ['calculator', 'Ctrl+N', 'Integrated Calculator', 'Tools'],
].map(([action, combo, label, category]) => ({ action, combo, label, category }));

const DEFAULT_KEYBINDS = Object.fromEntries(ACTION_DEFS.map((d) => [d.action, d.combo]));

const VOUCHER_ACTIONS = {
  contra: 'Contra', payment: 'Payment', receipt: 'Receipt', journal: 'Journal', sales: 'Sales',
  purchase: 'Purchase', debit_note: 'Debit Note', credit_note: 'Credit Note', delivery_note: 'Delivery Note',
  receipt_note: 'Receipt Note', order_voucher: 'Sales Order', rejection_out: 'Rejections Out',
  rejection_in: 'Rejections In',
};

const VIEW_ACTIONS = {
  gateway: 'gateway', dashboard: 'dashboard', daybook: 'daybook', stock_summary: 'stocksummary',
  excel_grid: 'excel', audit_trail: 'audittrail', bill_designer: 'billdesigner',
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
      for (const d of ACTION_DEFS) customKeybinds[d.action] = typeof stored[d.action] === 'string' ? stored[d.action] : 'None';
      return;
    }
  } catch (e) {
    // Unreadable: the defaults, without a message.
  }
  customKeybinds = { ...DEFAULT_KEYBINDS };
}

function saveKeybinds() {
  storageSet('zelvora_keybinds', JSON.stringify(customKeybinds));
}

// The first action, in the list's order, bound to `combo`.
function actionForCombo(combo, except) {
  const def = ACTION_DEFS.find((d) => d.action !== except && customKeybinds[d.action] === combo);
  return def ? def.action : null;
}

function dispatchKeybindAction(action) {
  if (VIEW_ACTIONS[action]) {
    if (action === 'excel_grid') setMode('excel');
    else openView(VIEW_ACTIONS[action]);
    return true;
  }
  if (VOUCHER_ACTIONS[action]) {
    openVoucherModal(VOUCHER_ACTIONS[action]);
    return true;
  }
  switch (action) {
    case 'settings': openSettingsModal(); return true;
    case 'export_excel': exportCurrentViewToExcel(); return true;
    case 'search_goto': {
      const box = byId('global-search');
      box.focus();
      box.select();
      return true;
    }
    case 'calculator': toggleCalculator(); return true;
    default: return false;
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
}

function restoreDefaultKeybinds() {
  customKeybinds = { ...DEFAULT_KEYBINDS };
  listeningAction = null;
  saveKeybinds();
  renderKeybinds();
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

function openShortcutsModal() {
  openModal('shortcuts-modal');
}
