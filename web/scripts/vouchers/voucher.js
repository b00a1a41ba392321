// The voucher dialog: a new voucher or the alteration of a stored one, in
// item mode (the page builds the party, account and GST legs) or in Dr/Cr
// mode (two legs as typed).

let activeEditingVoucherId = null;
let editingVoucherRecord = null;
let voucherSaveInFlight = false;
let voucherNumberRequest = 0;

function round2(x) {
  return Math.round(x * 100) / 100;
}

function money(x) {
  return formatMoney(x);
}

function numberOr(value, fallback) {
  const n = parseFloat(value);
  return Number.isFinite(n) ? n : fallback;
}

function ledgerById(id) {
  return currentLedgers.find((l) => l.id === id);
}

function stockItemById(id) {
  return currentStockItems.find((s) => s.id === id);
}

// Item vouchers post to a sales account on the selling side and to a
// purchase account otherwise.
const SALES_SIDE_TYPES = ['Sales', 'Credit Note'];
// Item rates: the selling rate on these, the cost on the others.
const SELLING_RATE_TYPES = ['Sales', 'Credit Note', 'Sales Order', 'Delivery Note', 'Rejections In'];

function accountLedgers(salesSide) {
  return ledgersOfRole(salesSide ? 'Sales Accounts' : 'Purchase Accounts');
}

// The account the user chose in the dialog (the first of its group unless
// changed).
function accountLedgerFor() {
  return ledgerById(parseInt(byId('vch-account-select').value, 10));
}

function fillAccountSelect() {
  const salesSide = SALES_SIDE_TYPES.includes(activeVoucherType);
  const select = byId('vch-account-select');
  const previous = select.dataset.side === String(salesSide) ? select.value : '';
  const ledgers = accountLedgers(salesSide);
  select.replaceChildren(...ledgers.map((l) => new Option(l.name, String(l.id))));
  select.dataset.side = String(salesSide);
  if (previous && ledgers.some((l) => String(l.id) === previous)) select.value = previous;
  setText('vch-account-label', salesSide ? 'Sales Ledger' : 'Purchase Ledger');
}

// The rates last used for each item, from the stored vouchers: what the
// item last sold and was last bought at.
let itemRateMemory = { sale: new Map(), purchase: new Map() };
let itemRateRequest = 0;

async function refreshItemRateMemory() {
  const ticket = ++itemRateRequest;
  try {
    const list = await apiGet('/api/vouchers');
    if (ticket !== itemRateRequest || !Array.isArray(list)) return;
    const memory = { sale: new Map(), purchase: new Map() };
    const newestFirst = [...list].sort((a, b) => String(b.date).localeCompare(String(a.date)) || (b.id || 0) - (a.id || 0));
    for (const v of newestFirst) {
      const side = v.voucher_type === 'Sales' ? memory.sale : v.voucher_type === 'Purchase' ? memory.purchase : null;
      if (!side || !Array.isArray(v.inventory)) continue;
      for (const line of v.inventory) {
        if (!side.has(line.stock_item_id) && Number(line.rate) > 0) side.set(line.stock_item_id, Number(line.rate));
      }
    }
    itemRateMemory = memory;
    document.querySelectorAll('#vch-item-rows .vch-item-row').forEach((row) => {
      const rate = row.querySelector('.item-rate');
      if (rate.dataset.auto === '1') setAutoRate(row);
    });
    calcVoucherTotal();
  } catch (e) {
    console.error('Item rates error:', e);
  }
}

// The starting rate of an item: its selling rate (the rate it last sold
// at) on the selling side, its cost (the last purchase rate, else its
// opening rate) otherwise; nothing when not known.
function startingRate(item) {
  if (!item) return '';
  if (SELLING_RATE_TYPES.includes(activeVoucherType)) {
    const sold = itemRateMemory.sale.get(item.id);
    return sold === undefined ? '' : String(sold);
  }
  const bought = itemRateMemory.purchase.get(item.id);
  if (bought !== undefined) return String(bought);
  return Number(item.opening_rate) > 0 ? String(item.opening_rate) : '';
}

function setAutoRate(row) {
  const rate = row.querySelector('.item-rate');
  rate.value = startingRate(stockItemById(parseInt(row.querySelector('.item-select').value, 10)));
  rate.dataset.auto = '1';
}

function companyStateCode() {
  return String((currentCompany && currentCompany.state_code) || '').trim();
}

function currentYear() {
  return localTodayIso().slice(0, 4);
}

// The next free number of the type in the active company, from the stored
// numbers themselves.
async function fetchNextVoucherNumber(type, prefix, asked) {
  let path = '/api/vouchers/next-number?voucher_type=' + encodeURIComponent(type)
    + '&prefix=' + encodeURIComponent(prefix);
  if (asked) path += '&voucher_number=' + encodeURIComponent(asked);
  return apiGet(path);
}

async function proposeVoucherNumber(type) {
  const ticket = ++voucherNumberRequest;
  const field = byId('vch-no');
  field.value = '';
  try {
    const reply = await fetchNextVoucherNumber(type, voucherPrefix(type) + '-' + currentYear() + '-');
    if (ticket === voucherNumberRequest && !field.value) field.value = reply.voucher_number;
  } catch (e) {
    console.error('Voucher number error:', e);
  }
}

function openVoucherModal(vchType) {
  activeEditingVoucherId = null;
  editingVoucherRecord = null;
  buildVoucherTypeBar();
  activeVoucherType = vchType;
  switchVoucherType(vchType);
  resetItemRows();
  byId('vch-party-select').value = '';
  refreshItemRateMemory();
  byId('vch-extra-entries').replaceChildren();
  proposeVoucherNumber(vchType);
  byId('vch-date').value = localTodayIso();
  byId('vch-narration').value = '';
  applyKeyLabels(byId('voucher-modal'));
  openModal('voucher-modal');
  calcVoucherTotal();
  refreshAgstRefBills();
}

function switchVoucherType(vchType) {
  buildVoucherTypeBar();
  activeVoucherType = vchType;
  setText('vch-modal-title', vchType + ' Voucher Creation');
  document.querySelectorAll('#modal-type-buttons .vch-type-btn').forEach((button) => {
    button.classList.toggle('active', button.dataset.type === vchType);
  });
  byId('vch-entry-mode').value = DRCR_MODE_TYPES.includes(vchType) ? 'as_voucher' : 'item';
  fillAccountSelect();
  document.querySelectorAll('#vch-item-rows .vch-item-row').forEach((row) => {
    if (row.querySelector('.item-rate').dataset.auto === '1') setAutoRate(row);
  });
  toggleEntryMode();
}

function toggleEntryMode() {
  currentEntryMode = byId('vch-entry-mode').value;
  byId('vch-item-container').style.display = currentEntryMode === 'item' ? '' : 'none';
  byId('vch-asvoucher-container').style.display = currentEntryMode === 'as_voucher' ? '' : 'none';
  document.querySelector('#voucher-modal .vch-account-field').style.display = currentEntryMode === 'item' ? '' : 'none';
  calcVoucherTotal();
}

function resetItemRows() {
  byId('vch-item-rows').replaceChildren();
  itemRowsCount = 0;
  addItemRow();
}

function rowInput(className, value, placeholder) {
  const input = document.createElement('input');
  input.className = 'form-control ' + className;
  input.value = value;
  if (placeholder) input.placeholder = placeholder;
  return input;
}

// A field of an item line with its own label, which the narrow layout
// shows (the wide one has the heading row instead).
function itemField(label, field) {
  const box = document.createElement('label');
  box.className = 'vch-item-field';
  const text = document.createElement('span');
  text.className = 'vch-item-label';
  text.textContent = label;
  box.append(text, field);
  return box;
}

function addItemRow() {
  itemRowsCount += 1;
  const rowId = 'item-row-' + itemRowsCount;
  const row = document.createElement('div');
  row.className = 'vch-item-grid vch-item-row';
  row.id = rowId;

  const item = document.createElement('select');
  item.className = 'form-control item-select';
  for (const s of currentStockItems) {
    item.appendChild(new Option(s.name, String(s.id)));
  }
  item.addEventListener('change', () => onItemSelectChange(item, rowId));

  const godown = document.createElement('select');
  godown.className = 'form-control item-godown';
  godown.appendChild(new Option('Main Location', ''));
  for (const g of currentGodowns) godown.appendChild(new Option(g.name, String(g.id)));

  const qty = rowInput('item-qty', '1');
  qty.type = 'number';
  qty.step = 'any';
  const rate = rowInput('item-rate', '', 'Rate');
  rate.type = 'number';
  rate.step = 'any';
  const total = rowInput('item-total', '0.00');
  total.readOnly = true;
  for (const input of [qty, rate]) input.addEventListener('input', calcVoucherTotal);
  rate.addEventListener('input', () => { rate.dataset.auto = '0'; });

  const remove = document.createElement('button');
  remove.type = 'button';
  remove.className = 'btn btn-outline btn-sm item-remove';
  remove.textContent = '✕';
  remove.addEventListener('click', () => removeItemRow(rowId));

  row.append(itemField('Item Name', item), itemField('Godown / Location', godown),
    itemField('Batch No', rowInput('item-batch', '', 'Batch No')), itemField('Expiry Date', rowInput('item-expiry', '', 'MM/YY')),
    itemField('Qty', qty), itemField('Rate (₹)', rate), itemField('Total (₹)', total), remove);
  byId('vch-item-rows').appendChild(row);
  setAutoRate(row);
  calcVoucherTotal();
  return row;
}

function removeItemRow(id) {
  const row = byId(id);
  if (row) row.remove();
  calcVoucherTotal();
}

function onItemSelectChange(sel, rowId) {
  const row = byId(rowId);
  if (row) setAutoRate(row);
  calcVoucherTotal();
}

function updatePartyDetails() {
  calcVoucherTotal();
}

function selectedParty() {
  return ledgerById(parseInt(byId('vch-party-select').value, 10));
}

// Across states when the place of supply (the party's GSTIN state, else its
// state code) differs from the company's state.
function isInterState(party) {
  const company = companyStateCode();
  const partyCode = placeOfSupplyCode(party, currentCompany, '');
  return { inter: String(partyCode) !== String(company), partyCode, company };
}

function calcVoucherTotal() {
  if (!byId('vch-subtotal')) return;
  if (currentEntryMode === 'as_voucher') {
    const amount = numberOr(byId('av-amt-1').value, 0);
    byId('av-amt-2').value = String(amount);
    setText('vch-subtotal', money(amount));
    setText('vch-tax-label', 'Non-Tax / Journal Adjustment:');
    setText('vch-tax-val', money(0));
    setText('vch-grand-total', money(amount));
    return;
  }
  const gst = GST_VOUCHER_TYPES.includes(activeVoucherType);
  const lines = [];
  document.querySelectorAll('#vch-item-rows .vch-item-row').forEach((row) => {
    const item = stockItemById(parseInt(row.querySelector('.item-select').value, 10));
    const amount = gstRupees(gstPaise(numberOr(row.querySelector('.item-qty').value, 0) * numberOr(row.querySelector('.item-rate').value, 0)));
    row.querySelector('.item-total').value = amount.toFixed(2);
    lines.push({ amount, rate: gst && item && item.gst_rate != null ? Number(item.gst_rate) : 0 });
  });
  const state = isInterState(selectedParty());
  // The same rule the save and the returns follow: what is shown is saved.
  const summary = gstTaxSummary(lines, state.inter);
  setText('vch-subtotal', money(summary.taxable));
  if (gst) {
    const side = SALES_SIDE_TYPES.includes(activeVoucherType) ? 'Output' : 'Input';
    setText('vch-tax-label', state.inter
      ? side + ' IGST:'
      : side + ' CGST + ' + side + ' SGST:');
  } else {
    setText('vch-tax-label', 'Tax:');
  }
  setText('vch-tax-val', money(summary.tax));
  setText('vch-grand-total', money(summary.total));
}
