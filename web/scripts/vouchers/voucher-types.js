// The 24 voucher types: the dialog's type bar, number prefixes and entry
// modes, the voucher-type chooser and the keys that open voucher entry.

// [type, button label, prefix]; the bar shows them in this order.
const VOUCHER_TYPE_BAR = [
  ['Contra', 'Contra', 'CNTR'], ['Payment', 'Payment', 'PAY'], ['Receipt', 'Receipt', 'RCPT'],
  ['Journal', 'Journal', 'JRNL'], ['Sales', 'Sales', 'INV'], ['Purchase', 'Purchase', 'PUR'],
  ['Credit Note', 'Cr Note', 'CRN'], ['Debit Note', 'Dr Note', 'DRN'],
  ['Rejections In', 'Rejections In', 'REJI'], ['Rejections Out', 'Rejections Out', 'REJO'],
  ['Delivery Note', 'Delivery Note', 'DLV'], ['Receipt Note', 'Receipt Note', 'RCN'],
  ['Stock Journal', 'Stock Journal', 'STK'], ['Physical Stock', 'Physical Stock', 'PHY'],
  ['Material In', 'Material In', 'MATI'], ['Material Out', 'Material Out', 'MATO'],
  ['Job Work In Order', 'Job Work In', 'JWOI'], ['Job Work Out Order', 'Job Work Out', 'JWOO'],
  ['Sales Order', 'Sales Order', 'SO'], ['Purchase Order', 'Pur Order', 'PO'],
  ['Memorandum', 'Memorandum', 'MEMO'], ['Reversing Journal', 'Reversing Jrnl', 'REVJ'],
  ['Payroll', 'Payroll', 'PAYR'], ['Attendance', 'Attendance', 'ATTD'],
];

const DRCR_MODE_TYPES = ['Contra', 'Payment', 'Receipt', 'Journal', 'Memorandum', 'Reversing Journal', 'Payroll',
  'Attendance'];
const GST_VOUCHER_TYPES = ['Sales', 'Purchase', 'Credit Note', 'Debit Note'];

// The chooser's list: name, group, description; the key beside a type is
// the key table's, for the types that have one.
const ALL_VOUCHER_TYPES = [
  ['Sales', 'Accounting', 'Standard GST / Non-GST Sales Bill'],
  ['Purchase', 'Accounting', 'Vendor Inward Purchase Invoice'],
  ['Payment', 'Accounting', 'Cash / Bank Payment to Supplier'],
  ['Receipt', 'Accounting', 'Customer Collection / Bank Deposit'],
  ['Contra', 'Accounting', 'Cash to Bank / Bank to Cash Transfer'],
  ['Journal', 'Accounting', 'Adjustment / Depreciation Entries'],
  ['Credit Note', 'Accounting', 'Sales Return / Rate Reduction'],
  ['Debit Note', 'Accounting', 'Purchase Return / Material Damage'],
  ['Sales Order', 'Order', 'Customer Order prior to delivery'],
  ['Purchase Order', 'Order', 'Official Purchase Order to Vendor'],
  ['Delivery Note', 'Inventory', 'Goods dispatched before invoice'],
  ['Receipt Note', 'Inventory', 'Goods received before purchase bill'],
  ['Stock Journal', 'Inventory', 'Godown transfer & assembly BOM'],
  ['Physical Stock', 'Inventory', 'Physical audit count adjustment'],
  ['Rejections In', 'Inventory', 'Goods returned by buyer pre-billing'],
  ['Rejections Out', 'Inventory', 'Goods rejected to vendor pre-billing'],
  ['Material In', 'Job Work', 'Job-worker raw material movement'],
  ['Material Out', 'Job Work', 'Material issued for processing'],
  ['Memorandum', 'Provisional', 'Rough non-accounting entry'],
  ['Reversing Journal', 'Provisional', 'Auto-reversing month-end provision'],
  ['Attendance', 'Payroll', 'Employee presence / leave marking'],
  ['Payroll', 'Payroll', 'Salary voucher & PF/ESI computation'],
].map(([name, group, description]) => ({ name, group, description }));

function voucherTypeKey(name) {
  const action = voucherTypeAction(name);
  return action ? keyLabelOf(action) : '';
}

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
    const action = voucherTypeAction(type);
    if (action) {
      const key = document.createElement('b');
      key.dataset.keyAction = action;
      button.append(key, ' ');
    }
    button.append(label);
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
    [t.name, t.group, voucherTypeKey(t.name)].some((v) => v.toLowerCase().includes(q)));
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
    row.append(name);
    const combo = voucherTypeKey(t.name);
    if (combo) {
      const key = document.createElement('span');
      key.className = 'badge';
      key.textContent = combo;
      row.appendChild(key);
    }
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

