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
  return '₹' + (Number(x) || 0).toFixed(2);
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

// A group and every group under it, by name.
function groupFamily(groupName) {
  const root = currentGroups.find((g) => g.name === groupName);
  if (!root) return new Set([groupName]);
  const ids = new Set([root.id]);
  let grown = true;
  while (grown) {
    grown = false;
    for (const g of currentGroups) {
      if (g.parent_id != null && ids.has(g.parent_id) && !ids.has(g.id)) {
        ids.add(g.id);
        grown = true;
      }
    }
  }
  return new Set(currentGroups.filter((g) => ids.has(g.id)).map((g) => g.name));
}

// The sales or purchase account: a ledger of that accounts group; only
// when the company has none, the first whose name carries the word, and
// never a party's ledger.
function accountLedgerFor(salesSide) {
  const family = groupFamily(salesSide ? 'Sales Accounts' : 'Purchase Accounts');
  const inGroup = currentLedgers.find((l) => family.has(l.group_name));
  if (inGroup) return inGroup;
  const parties = new Set([...groupFamily('Sundry Debtors'), ...groupFamily('Sundry Creditors')]);
  const word = salesSide ? 'Sales' : 'Purchase';
  return currentLedgers.find((l) => String(l.name).includes(word) && !parties.has(l.group_name));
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
  return apiGet(companyPath(path));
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
  byId('vch-extra-entries').replaceChildren();
  proposeVoucherNumber(vchType);
  byId('vch-date').value = localTodayIso();
  byId('vch-narration').value = '';
  openModal('voucher-modal');
  calcVoucherTotal();
  if (typeof refreshAgstRefBills === 'function') refreshAgstRefBills();
}

function switchVoucherType(vchType) {
  buildVoucherTypeBar();
  activeVoucherType = vchType;
  setText('vch-modal-title', vchType + ' Voucher Creation');
  document.querySelectorAll('#modal-type-buttons .vch-type-btn').forEach((button) => {
    button.classList.toggle('active', button.dataset.type === vchType);
  });
  byId('vch-entry-mode').value = DRCR_MODE_TYPES.includes(vchType) ? 'as_voucher' : 'item';
  toggleEntryMode();
}

function toggleEntryMode() {
  currentEntryMode = byId('vch-entry-mode').value;
  byId('vch-item-container').style.display = currentEntryMode === 'item' ? '' : 'none';
  byId('vch-asvoucher-container').style.display = currentEntryMode === 'as_voucher' ? '' : 'none';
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

function addItemRow() {
  itemRowsCount += 1;
  const rowId = 'item-row-' + itemRowsCount;
  const row = document.createElement('div');
  row.className = 'vch-item-grid vch-item-row';
  row.id = rowId;

  const item = document.createElement('select');
  item.className = 'form-control item-select';
  for (const s of currentStockItems) {
    const option = new Option(s.name, String(s.id));
    option.dataset.rate = String(s.opening_rate);
    item.appendChild(option);
  }
  item.addEventListener('change', () => onItemSelectChange(item, rowId));

  const godown = document.createElement('select');
  godown.className = 'form-control item-godown';
  godown.appendChild(new Option('Main Location', ''));
  for (const g of currentGodowns) godown.appendChild(new Option(g.name, String(g.id)));

  const first = currentStockItems[0];
  const qty = rowInput('item-qty', '1');
  qty.type = 'number';
  qty.step = 'any';
  const rate = rowInput('item-rate', String(first ? first.opening_rate : 600));
  rate.type = 'number';
  rate.step = 'any';
  const total = rowInput('item-total', '0.00');
  total.readOnly = true;
  for (const input of [qty, rate]) input.addEventListener('input', calcVoucherTotal);

  const remove = document.createElement('button');
  remove.type = 'button';
  remove.className = 'btn btn-outline btn-sm item-remove';
  remove.textContent = '✕';
  remove.addEventListener('click', () => removeItemRow(rowId));

  row.append(item, godown, rowInput('item-batch', 'BATCH-01', 'Batch No'), rowInput('item-expiry', '12/28', 'MM/YY'),
    qty, rate, total, remove);
  byId('vch-item-rows').appendChild(row);
  calcVoucherTotal();
  return row;
}

function removeItemRow(id) {
  const row = byId(id);
  if (row) row.remove();
  calcVoucherTotal();
}

function onItemSelectChange(sel, rowId) {
  const option = sel.options[sel.selectedIndex];
  const row = byId(rowId);
  if (row) row.querySelector('.item-rate').value = option && option.dataset.rate ? option.dataset.rate : '500';
  calcVoucherTotal();
}

function updatePartyDetails() {
  calcVoucherTotal();
}

function selectedParty() {
  const id = parseInt(byId('vch-party-select').value, 10) || 1;
  return ledgerById(id);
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
    setText('vch-tax-label', state.inter
      ? 'Output IGST (Multi-Slab) [State: ' + state.partyCode + ' vs ' + state.company + ']:'
      : 'Output CGST + Output SGST (Multi-Slab):');
  } else {
    setText('vch-tax-label', 'Tax:');
  }
  setText('vch-tax-val', money(summary.tax));
  setText('vch-grand-total', money(summary.total));
}
