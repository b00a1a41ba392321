// The 24 voucher types: the dialog's type bar, number prefixes and entry
// modes, the voucher-type chooser and the keys that open voucher entry.

// [type, button label, prefix]; the bar shows them in this order.
const VOUCHER_TYPE_BAR = [
  ['Contra', 'F4 Contra', 'CNTR'], ['Payment', 'F5 Payment', 'PAY'], ['Receipt', 'F6 Receipt', 'RCPT'],
  ['Journal', 'F7 Journal', 'JRNL'], ['Sales', 'F8 Sales', 'INV'], ['Purchase', 'F9 Purchase', 'PUR'],
  ['Credit Note', 'Alt+F6 Cr Note', 'CRN'], ['Debit Note', 'Alt+F5 Dr Note', 'DRN'],
  ['Rejections In', 'Rejections In', 'REJI'], ['Rejections Out', 'Rejections Out', 'REJO'],
  ['Delivery Note', 'Delivery Note', 'DLV'], ['Receipt Note', 'Receipt Note', 'RCN'],
  ['Stock Journal', 'Stock Journal', 'STK'], ['Physical Stock', 'Physical Stock', 'PHY'],
  ['Material In', 'Material In', 'MATI'], ['Material Out', 'Material Out', 'MATO'],
  ['Job Work In Order', 'Job Work In', 'JWOI'], ['Job Work Out Order', 'Job Work Out', 'JWOO'],
  ['Sales Order', 'Ctrl+F8 Sales Order', 'SO'], ['Purchase Order', 'Ctrl+F9 Pur Order', 'PO'],
  ['Memorandum', 'Memorandum', 'MEMO'], ['Reversing Journal', 'Reversing Jrnl', 'REVJ'],
  ['Payroll', 'Payroll', 'PAYR'], ['Attendance', 'Attendance', 'ATTD'],
];

const DRCR_MODE_TYPES = ['Contra', 'Payment', 'Receipt', 'Journal', 'Memorandum', 'Reversing Journal', 'Payroll',
  'Attendance'];
const GST_VOUCHER_TYPES = ['Sales', 'Purchase', 'Credit Note', 'Debit Note'];

// The chooser's list: name, key label, group, description.
const ALL_VOUCHER_TYPES = [
  ['Sales', 'F8', 'Accounting', 'Standard GST / Non-GST Sales Bill'],
  ['Purchase', 'F9', 'Accounting', 'Vendor Inward Purchase Invoice'],
  ['Payment', 'F5', 'Accounting', 'Cash / Bank Payment to Supplier'],
  ['Receipt', 'F6', 'Accounting', 'Customer Collection / Bank Deposit'],
  ['Contra', 'F4', 'Accounting', 'Cash to Bank / Bank to Cash Transfer'],
  ['Journal', 'F7', 'Accounting', 'Adjustment / Depreciation Entries'],
  ['Credit Note', 'Alt+F6', 'Accounting', 'Sales Return / Rate Reduction'],
  ['Debit Note', 'Alt+F5', 'Accounting', 'Purchase Return / Material Damage'],
  ['Sales Order', 'Ctrl+F8', 'Order', 'Customer Order prior to delivery'],
  ['Purchase Order', 'Ctrl+F9', 'Order', 'Official Purchase Order to Vendor'],
  ['Delivery Note', 'Alt+F8', 'Inventory', 'Goods dispatched before invoice'],
  ['Receipt Note', 'Alt+F9', 'Inventory', 'Goods received before purchase bill'],
  ['Stock Journal', 'Alt+F7', 'Inventory', 'Godown transfer & assembly BOM'],
  ['Physical Stock', 'Ctrl+F7', 'Inventory', 'Physical audit count adjustment'],
  ['Rejections In', 'Ctrl+F6', 'Inventory', 'Goods returned by buyer pre-billing'],
  ['Rejections Out', 'Ctrl+F5', 'Inventory', 'Goods rejected to vendor pre-billing'],
  ['Material In', 'Ctrl+W', 'Job Work', 'Job-worker raw material movement'],
  ['Material Out', 'Ctrl+J', 'Job Work', 'Material issued for processing'],
  ['Memorandum', 'Ctrl+F10', 'Provisional', 'Rough non-accounting entry'],
  ['Reversing Journal', 'F10', 'Provisional', 'Auto-reversing month-end provision'],
  ['Attendance', 'Ctrl+F5', 'Payroll', 'Employee presence / leave marking'],
  ['Payroll', 'Ctrl+F4', 'Payroll', 'Salary voucher & PF/ESI computation'],
].map(([name, key, group, description]) => ({ name, key, group, description }));

let filteredVoucherTypes = ALL_VOUCHER_TYPES;
let vchTypeHighlight = 0;

function voucherPrefix(type) {
  const row = VOUCHER_TYPE_BAR.find((t) => t[0] === type);
  return row ? row[2] : 'VCH';
}

function buildVoucherTypeBar() {
  const bar = byId('modal-type-buttons');
  if (!bar || bar.childElementCount > 0) return;
  for (const [type, label] of VOUCHER_TYPE_BAR) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'vch-type-btn';
    button.dataset.type = type;
    button.textContent = label;
    button.addEventListener('click', () => switchVoucherType(type));
    bar.appendChild(button);
  }
}

function openSelectVoucherTypeModal() {
  setText('vchtype-modal-comp-name', (currentCompany && currentCompany.name) || 'Company');
  const search = byId('vchtype-search-input');
  search.value = '';
  filterVoucherTypesList('');
  openModal('select-vchtype-modal');
  setTimeout(() => search.focus(), 50);
}

function filterVoucherTypesList(query) {
  const q = String(query || '').toLowerCase().trim();
  filteredVoucherTypes = !q ? ALL_VOUCHER_TYPES : ALL_VOUCHER_TYPES.filter((t) =>
    [t.name, t.group, t.key].some((v) => v.toLowerCase().includes(q)));
  vchTypeHighlight = 0;
  renderVchTypeListItems();
}

function renderVchTypeListItems() {
  const list = byId('vchtype-items-list');
  if (!list) return;
  if (filteredVoucherTypes.length === 0) {
    const none = document.createElement('div');
    none.className = 'vchtype-none';
    none.textContent = 'No voucher type matches.';
    list.replaceChildren(none);
    return;
  }
  list.replaceChildren(...filteredVoucherTypes.map((t, i) => {
    const row = document.createElement('div');
    row.className = 'vchtype-row' + (i === vchTypeHighlight ? ' highlighted' : '');
    const name = document.createElement('span');
    name.textContent = t.name + ' ';
    const group = document.createElement('small');
    group.textContent = '(' + t.group + ')';
    name.appendChild(group);
    const key = document.createElement('span');
    key.className = 'badge';
    key.textContent = t.key;
    row.append(name, key);
    // Only a moving pointer takes the highlight, not rows redrawn under a still one.
    row.addEventListener('mousemove', () => setVchTypeIndex(i));
    row.addEventListener('click', () => selectVoucherTypeFromModal(t.name));
    return row;
  }));
  markVchTypeHighlight();
}

// Moves the highlight without redrawing the rows, so the row under a still
// mouse pointer does not take the highlight back.
function markVchTypeHighlight() {
  const rows = byId('vchtype-items-list').querySelectorAll('.vchtype-row');
  rows.forEach((row, i) => row.classList.toggle('highlighted', i === vchTypeHighlight));
  const current = rows[vchTypeHighlight];
  if (current && current.scrollIntoView) current.scrollIntoView({ block: 'nearest' });
}

function setVchTypeIndex(idx) {
  if (idx < 0 || idx >= filteredVoucherTypes.length || idx === vchTypeHighlight) return;
  vchTypeHighlight = idx;
  markVchTypeHighlight();
}

function handleVchTypeListKeydown(e) {
  if (e.key === 'ArrowDown') {
    e.preventDefault();
    setVchTypeIndex(vchTypeHighlight + 1);
  } else if (e.key === 'ArrowUp') {
    e.preventDefault();
    setVchTypeIndex(vchTypeHighlight - 1);
  } else if (e.key === 'Enter') {
    e.preventDefault();
    const chosen = filteredVoucherTypes[vchTypeHighlight];
    if (chosen) selectVoucherTypeFromModal(chosen.name);
  } else if (e.key === 'Escape') {
    // The chooser alone closes; the page-wide Esc chain never sees the key.
    e.preventDefault();
    e.stopPropagation();
    closeModal('select-vchtype-modal');
  }
}

function selectVoucherTypeFromModal(typeName) {
  closeModal('select-vchtype-modal');
  openVoucherModal(typeName);
}

// The keys that open voucher entry and the masters dialogs; true when the
// key was one of them.
// Entry keys beside the remappable keybinds: the two order and journal
// types the bottom bar names, the chooser, a new ledger and the dialog's save.
const ENTRY_VOUCHER_KEYS = { 'Alt+F7': 'Stock Journal', 'Ctrl+F9': 'Purchase Order' };

function handleEntryShortcut(event) {
  const combo = (event.ctrlKey ? 'Ctrl+' : '') + (event.altKey ? 'Alt+' : '') + event.key;
  const voucherOpen = byId('voucher-modal').classList.contains('open');
  if (voucherOpen && (combo === 'Ctrl+a' || combo === 'Ctrl+A')) {
    submitVoucher();
    return true;
  }
  if (ENTRY_VOUCHER_KEYS[combo]) {
    openVoucherModal(ENTRY_VOUCHER_KEYS[combo]);
    return true;
  }
  if (combo === 'F10') {
    openSelectVoucherTypeModal();
    return true;
  }
  if (combo === 'Alt+c' || combo === 'Alt+C') {
    openNewLedgerModal();
    return true;
  }
  return false;
}
