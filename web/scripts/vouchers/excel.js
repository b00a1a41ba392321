// The grid view: one sales or purchase line posted per save.

function excelNumber(id, fallback) {
  const text = byId(id).value.trim();
  const n = parseFloat(text);
  return text === '' || !Number.isFinite(n) ? fallback : n;
}

function calcExcelTotal() {
  const q = parseFloat(byId('ex-qty').value) || 0;
  const r = parseFloat(byId('ex-rate').value) || 0;
  const t = parseFloat(byId('ex-tax').value) || 0;
  byId('ex-total').value = gstTaxSummary([{ amount: q * r, rate: t }], false).total.toFixed(2);
}

// The date cell starts on the user's today.
function initExcelGrid() {
  const date = byId('ex-date');
  if (date && !date.dataset.initialised) {
    date.value = localTodayIso();
    date.dataset.initialised = '1';
  }
  calcExcelTotal();
}

let excelSaveInFlight = false;

async function saveExcelRow() {
  if (excelSaveInFlight) return;
  excelSaveInFlight = true;
  const button = byId('excel-save-btn');
  if (button) button.disabled = true;
  try {
    await postExcelRow();
  } finally {
    excelSaveInFlight = false;
    if (button) button.disabled = false;
  }
}

function excelRefusal(message) {
  showToast(message, 'error');
}

async function postExcelRow() {
  const text = (id, fallback) => byId(id).value.trim() || fallback;
  const date = text('ex-date', localTodayIso());
  const type = text('ex-type', 'Sales');
  const partyText = text('ex-party', 'Dhanvek Stores Delhi').toLowerCase();
  const itemText = text('ex-item', 'Basmati Rice Premium 10kg').toLowerCase();
  const q = excelNumber('ex-qty', 1);
  const r = excelNumber('ex-rate', 800);
  const t = excelNumber('ex-tax', 18);

  const party = currentLedgers.find((l) => String(l.name).toLowerCase().includes(partyText)) || currentLedgers[0];
  const item = currentStockItems.find((s) => String(s.name).toLowerCase().includes(itemText)) || currentStockItems[0];
  if (!party) return excelRefusal('Cannot save: this company has no ledgers.');
  if (!item) return excelRefusal('Cannot save: this company has no stock items.');
  const salesSide = type.toLowerCase().includes('sales');
  const account = accountLedgers(salesSide)[0];
  if (!account) return excelRefusal('Cannot save: this company has no ' + (salesSide ? 'sales' : 'purchase') + ' account ledger.');
  const state = isInterState(party);

  let number;
  try {
    number = (await fetchNextVoucherNumber(type, 'EXCEL-')).voucher_number;
  } catch (e) {
    showToast('Error: ' + (e.message || e), 'error');
    return;
  }
  const partyDebit = salesSide;
  const make = (ledger, amount, debit) => ({ ledger_id: ledger.id, ledger_name: ledger.name, amount, is_debit: debit,
    bill_ref_type: 'New Ref', bill_ref_no: number });
  const built = gstInvoiceLegs({ party, account, lines: [{ amount: q * r, rate: t }], interState: state.inter, partyDebit, make });
  if (built.missing.length) return excelRefusal('Cannot save: this company has no ' + built.missing[0] + ' ledger.');
  const { entries, summary } = built;
  const record = {
    company_id: activeCompanyId(),
    voucher_type: type,
    voucher_number: number,
    date,
    party_ledger_id: party.id,
    party_ledger_name: party.name,
    narration: 'Excel Rapid Entry: ' + item.name + ' (' + q + ' x ₹' + r + ')',
    place_of_supply: state.partyCode || null,
    is_invoice: true,
    total_amount: summary.total,
    entries,
    inventory: [{ stock_item_id: item.id, item_name: item.name, hsn_sac: item.hsn_sac || null, quantity: q, rate: r,
      amount: summary.lineAmounts[0], discount_pct: 0, gst_rate: t }],
  };
  try {
    await apiPost('/api/vouchers', record);
    showToast('✅ Excel voucher ' + number + ' posted! Double-entry balanced.');
    await refreshDayBook();
    await refreshSidebarStats();
  } catch (e) {
    if (isFailedReply(e)) showToast('Failed to save Excel voucher', 'error');
    else showToast('Error: ' + (e.message || e), 'error');
  }
}
