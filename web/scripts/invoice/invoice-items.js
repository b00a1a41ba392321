// The designer's line items and totals. Items are kept per voucher, so rows
// edited for one invoice never print on another; the tax follows the
// voucher's own GST legs.

const INVOICE_ITEMS_KEY = 'zelvora_invoice_items_list';

let invoiceItemsList = null;
// Which voucher `invoiceItemsList` belongs to.
let invoiceItemsVoucherKey = null;

function pageRound(x) {
  return Math.round(Number((Number(x) * 100).toPrecision(15))) / 100;
}

// A sheet figure beside its own "₹": Indian grouping, two decimals (the
// editable cells read it back without the commas).
function money2(x) {
  return (moneyPaise(x) < 0 ? '-' : '') + formatIndianFigure(x);
}

// Company and voucher of the sheet; "sample" when it shows no real voucher.
function invoiceVoucherKey() {
  const voucher = designerShownVoucher();
  const id = voucher && isFullVoucher(voucher) ? voucher.id : 'sample';
  return 'c' + activeCompanyId() + ':v' + id;
}

function isFullVoucher(voucher) {
  return !!voucher && Array.isArray(voucher.entries);
}

function readItemStore() {
  try {
    const parsed = JSON.parse(storageGet(INVOICE_ITEMS_KEY, '{}'));
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch (e) {
    return {};
  }
}

function storeInvoiceItems() {
  const store = readItemStore();
  store[invoiceItemsVoucherKey] = invoiceItemsList;
  storageSet(INVOICE_ITEMS_KEY, JSON.stringify(store));
}

function validItem(item) {
  return item && typeof item === 'object' && typeof item.id === 'string';
}

// The tax head of a voucher leg: its ledger stands under Duties & Taxes and
// its name names one head only (the server's rule).
function legTaxHead(entry) {
  const ledgers = Array.isArray(currentLedgers) ? currentLedgers : [];
  const ledger = ledgers.find((l) => l.id === entry.ledger_id);
  if (ledger && ledgerRole(ledger) !== 'Duties & Taxes') return '';
  const words = String((ledger && ledger.name) || entry.ledger_name || '').toUpperCase().split(/[^A-Z]+/);
  const heads = [...new Set(['IGST', 'CGST', 'SGST', 'UTGST', 'CESS'].filter((h) => words.includes(h))
    .map((h) => (h === 'UTGST' ? 'SGST' : h)))];
  return heads.length === 1 ? heads[0] : '';
}

function stockItemUnit(stockItemId) {
  const items = Array.isArray(currentStockItems) ? currentStockItems : [];
  const item = items.find((s) => s.id === stockItemId);
  return (item && item.unit_symbol) || '';
}

// Lines of a voucher from the books: its inventory lines, or one line for
// the taxable value of its account legs.
function itemsFromVoucher(voucher) {
  const lines = Array.isArray(voucher.inventory) ? voucher.inventory : [];
  if (lines.length) {
    return lines.map((line, i) => {
      const qty = Number(line.quantity) || 1;
      const rate = Number(line.rate) || (Number(line.amount) || 0) / (Number(line.quantity) || 1);
      return {
        id: 'item_' + (i + 1),
        name: line.item_name || 'Stock Item',
        hsn: line.hsn_sac || '',
        qty,
        unit: stockItemUnit(line.stock_item_id),
        rate,
        amount: Number(line.amount) || 0,
      };
    });
  }
  const tax = voucherTaxLegs(voucher);
  const taxable = pageRound((Number(voucher.total_amount) || 0) - tax.igst - tax.cgst - tax.sgst);
  const leg = (voucher.entries || []).find((e) => e.ledger_id !== voucher.party_ledger_id && !legTaxHead(e));
  return [{
    id: 'item_1',
    name: (leg && leg.ledger_name) || voucher.narration || voucher.voucher_type || 'Voucher Amount',
    hsn: '',
    qty: 1,
    unit: '',
    rate: taxable,
    amount: taxable,
  }];
}

// The placeholder rows of the designer when it shows no voucher of the books.
function sampleInvoiceItems(voucher) {
  const base = voucher && Number(voucher.total_amount) > 0 ? Number(voucher.total_amount) : 18500;
  return [
    { id: 'item_1', name: 'Freight Charges & Logistics Delivery', hsn: '9965', qty: 1, unit: 'Trips',
      rate: pageRound(0.70 * base), amount: pageRound(0.70 * base) },
    { id: 'item_2', name: 'Fuel Surcharge & Handling Services', hsn: '9967', qty: 2, unit: 'Hrs',
      rate: pageRound(0.10 * base), amount: pageRound(0.20 * base) },
    { id: 'item_3', name: 'Protective Packaging & Pallet Wrapping', hsn: '3923', qty: 10, unit: 'Nos',
      rate: pageRound(0.01 * base), amount: pageRound(0.10 * base) },
  ];
}

function getActiveInvoiceItems(voucher) {
  const key = invoiceVoucherKey();
  if (invoiceItemsVoucherKey === key && Array.isArray(invoiceItemsList) && invoiceItemsList.length) {
    return invoiceItemsList;
  }
  invoiceItemsVoucherKey = key;
  const stored = readItemStore()[key];
  if (Array.isArray(stored) && stored.length && stored.every(validItem)) {
    invoiceItemsList = stored;
    return invoiceItemsList;
  }
  invoiceItemsList = isFullVoucher(voucher) ? itemsFromVoucher(voucher) : sampleInvoiceItems(voucher);
  storeInvoiceItems();
  return invoiceItemsList;
}

function voucherTaxLegs(voucher) {
  const legs = { igst: 0, cgst: 0, sgst: 0 };
  for (const entry of (voucher && voucher.entries) || []) {
    const head = legTaxHead(entry).toLowerCase();
    if (head in legs) legs[head] += Number(entry.amount) || 0;
  }
  return { igst: pageRound(legs.igst), cgst: pageRound(legs.cgst), sgst: pageRound(legs.sgst) };
}

// The voucher's supplies as the returns read them (per rate, the place of
// supply), fetched once per voucher as stored; the sheet is drawn again
// when they arrive.
const invoiceSuppliesCache = new Map();

function suppliesKey(voucher) {
  const legs = (voucher.entries || []).map((e) => [e.ledger_id, e.amount, e.is_debit]);
  return activeCompanyId() + ':' + voucher.id + ':' + voucher.total_amount + ':' + JSON.stringify(legs);
}

function invoiceSuppliesFor(voucher) {
  if (!isFullVoucher(voucher) || voucher.id == null) return null;
  const key = suppliesKey(voucher);
  const hit = invoiceSuppliesCache.get(key);
  if (hit && hit !== 'pending') return hit;
  if (!hit) {
    invoiceSuppliesCache.set(key, 'pending');
    apiGet('/api/gst/supplies?id=' + encodeURIComponent(String(voucher.id)))
      .then((supplies) => {
        invoiceSuppliesCache.set(key, supplies);
        renderInvoicePreview();
      })
      .catch((e) => {
        invoiceSuppliesCache.delete(key);
        console.error('Invoice supplies error:', e);
      });
  }
  return null;
}

function rateLabel(rate) {
  return String(Number(rate.toFixed(2)));
}

// What the voucher fixes about its tax: each leg, the taxable value its
// lines started from and what else its total holds (round-off and the like).
function invoiceTaxBasis(voucher) {
  if (!isFullVoucher(voucher)) {
    return { sample: true, igst: 0, cgst: 0, sgst: 0, taxable: 0, adjustment: 0, rates: { cgst: 9, sgst: 9 } };
  }
  const supplies = invoiceSuppliesFor(voucher);
  const legs = supplies ? { igst: supplies.igst, cgst: supplies.cgst, sgst: supplies.sgst } : voucherTaxLegs(voucher);
  const original = itemsFromVoucher(voucher);
  const taxable = supplies ? supplies.taxable
    : pageRound(original.reduce((sum, item) => sum + (Number(item.amount) || 0), 0));
  const adjustment = pageRound((Number(voucher.total_amount) || 0) - taxable - legs.igst - legs.cgst - legs.sgst);
  const gstRates = supplies ? supplies.rates.map((r) => Number(r.rate))
    : [...new Set((voucher.inventory || []).map((l) => Number(l.gst_rate) || 0))];
  const rates = {};
  for (const kind of ['igst', 'cgst', 'sgst']) {
    if (!legs[kind]) continue;
    if (gstRates.length === 1 && gstRates[0] > 0) rates[kind] = kind === 'igst' ? gstRates[0] : gstRates[0] / 2;
    else if (!supplies && taxable > 0) rates[kind] = (legs[kind] / taxable) * 100;
  }
  return { sample: false, ...legs, taxable, adjustment, rates, supplies };
}

function taxSplitShown() {
  const box = byId('bill-col-gst');
  return !box || box.checked;
}

// Totals of `items`: the voucher's tax legs while the rows add up to its
// taxable value, scaled with the rows after an edit.
function computeInvoiceTotals(items, voucher) {
  const subtotal = pageRound(items.reduce((sum, item) => sum + (Number(item.amount) || 0), 0));
  const basis = invoiceTaxBasis(voucher);
  const split = taxSplitShown();
  const totals = { subtotal, igst: 0, cgst: 0, sgst: 0, adjustment: 0, split, sample: basis.sample, rates: basis.rates,
    supplies: basis.supplies || null, bookedTaxable: basis.taxable, bookedTotal: Number(voucher && voucher.total_amount) || 0 };
  if (basis.sample) {
    if (split) totals.cgst = totals.sgst = pageRound(subtotal * 0.09);
  } else {
    const scale = basis.taxable ? subtotal / basis.taxable : 0;
    const same = Math.abs(subtotal - basis.taxable) < 0.005;
    for (const kind of ['igst', 'cgst', 'sgst']) totals[kind] = same ? basis[kind] : pageRound(basis[kind] * scale);
    totals.adjustment = basis.adjustment;
  }
  totals.tax = pageRound(totals.igst + totals.cgst + totals.sgst);
  totals.total = pageRound(subtotal + totals.tax + totals.adjustment);
  // Rows edited away from the booked voucher: the sheet says so before it
  // is printed, with both totals.
  totals.mismatch = !basis.sample && (Math.abs(subtotal - basis.taxable) >= 0.005 ||
    Math.abs(totals.total - totals.bookedTotal) >= 0.005);
  return totals;
}

// The tax lines the totals box shows: [label, class, amount].
function invoiceTaxLines(totals, labels) {
  const lines = [];
  if (totals.split) {
    const rate = (kind) => (totals.rates[kind] ? ' (' + rateLabel(totals.rates[kind]) + '%)' : '');
    if (totals.igst || (!totals.sample && totals.rates.igst)) lines.push([labels.igst + rate('igst') + ':', 'calc-igst-val', totals.igst]);
    if (totals.cgst || totals.sample) lines.push([labels.cgst + rate('cgst') + ':', 'calc-cgst-val', totals.cgst]);
    if (totals.sgst || totals.sample) lines.push([labels.sgst + rate('sgst') + ':', 'calc-sgst-val', totals.sgst]);
  } else if (totals.tax) {
    lines.push(['GST:', 'calc-tax-val', totals.tax]);
  }
  if (totals.adjustment) lines.push(['Round Off / Other:', 'calc-adjust-val', totals.adjustment]);
  return lines;
}

function invoiceUpiLinkFor(total) {
  const payee = upiPayee();
  const box = byId('bill-show-qr');
  if ((box && !box.checked) || !isValidUpiPayee(payee)) return null;
  return buildInvoiceUpiLink(payee, shareCompanyName(), total);
}

function recalculateInvoiceLiveTotals() {
  const voucher = designerShownVoucher();
  const totals = computeInvoiceTotals(getActiveInvoiceItems(voucher), voucher);
  const write = (cls, value) => {
    document.querySelectorAll('.' + cls).forEach((el) => { el.textContent = formatMoney(value); });
  };
  write('calc-subtotal-val', totals.subtotal);
  write('calc-cgst-val', totals.cgst);
  write('calc-sgst-val', totals.sgst);
  write('calc-igst-val', totals.igst);
  write('calc-tax-val', totals.tax);
  write('calc-adjust-val', totals.adjustment);
  write('calc-total-val', totals.total);
  document.querySelectorAll('.calc-words-val').forEach((el) => { el.textContent = amountInIndianWords(totals.total); });
  showInvoiceMismatch(totals);
  const link = invoiceUpiLinkFor(totals.total);
  if (link) document.querySelectorAll('.invoice-qr-wrap-svg').forEach((el) => placeQrSvg(el, link));
  return totals;
}

function invoiceMismatchText(totals) {
  return totals.mismatch
    ? '⚠️ The rows of this sheet no longer match the booked voucher: this sheet totals ₹' + money2(totals.total)
      + ', the booked voucher ₹' + money2(totals.bookedTotal) + '. Reset the items or alter the voucher before printing.'
    : '';
}

function showInvoiceMismatch(totals) {
  document.querySelectorAll('.invoice-mismatch').forEach((note) => {
    note.textContent = invoiceMismatchText(totals);
    note.hidden = !totals.mismatch;
  });
}

function readCellNumber(text) {
  const value = parseFloat(String(text == null ? '' : text).replace(/[^0-9.\-]/g, ''));
  return Number.isFinite(value) ? value : 0;
}

function showCellValue(id, text) {
  const cell = byId(id);
  if (cell && document.activeElement !== cell) cell.textContent = text;
}

// A keystroke in a row's cell: the row, its own cells and the totals change
// in place; the sheet is not redrawn, so the caret stays where it is.
function onItemFieldChange(i, field, text) {
  const items = getActiveInvoiceItems(designerShownVoucher());
  const item = items[i];
  if (!item) return;
  const next = { ...item };
  if (field === 'name' || field === 'hsn' || field === 'unit') {
    next[field] = String(text).trim();
  } else if (field === 'qty' || field === 'rate') {
    next[field] = readCellNumber(text);
    next.amount = pageRound(next.qty * next.rate);
  } else if (field === 'amount') {
    next.amount = readCellNumber(text);
    if (next.qty > 0) {
      next.rate = pageRound(next.amount / next.qty);
      showCellValue('item-rate-' + i, money2(next.rate));
    }
  } else {
    return;
  }
  invoiceItemsList = items.map((row, j) => (j === i ? next : row));
  storeInvoiceItems();
  if (field !== 'amount') showCellValue('item-amt-' + i, money2(next.amount));
  if (field === 'qty') showCellValue('item-qty-' + i, String(next.qty));
  if (field === 'rate') showCellValue('item-rate-' + i, money2(next.rate));
  recalculateInvoiceLiveTotals();
}

function addInvoiceItemRow() {
  const items = getActiveInvoiceItems(designerShownVoucher());
  const n = items.length + 1;
  invoiceItemsList = items.concat([{
    id: 'item_' + Date.now(), name: 'New Product / Service Line #' + n, hsn: '', qty: 1, unit: '',
    rate: 1000.00, amount: 1000.00,
  }]);
  storeInvoiceItems();
  renderInvoicePreview();
  showToast('➕ Added item row #' + n + '. Live totals updated!');
}

function removeInvoiceItemRow(i) {
  const items = getActiveInvoiceItems(designerShownVoucher());
  if (items.length <= 1) {
    showToast('⚠️ Invoice must have at least 1 product / service row!', 'error');
    return;
  }
  invoiceItemsList = items.filter((_, j) => j !== i);
  storeInvoiceItems();
  renderInvoicePreview();
  showToast('🗑️ Removed row #' + (i + 1) + '. Totals recalculated!');
}

function resetInvoiceItemsToDefault() {
  const store = readItemStore();
  delete store[invoiceVoucherKey()];
  storageSet(INVOICE_ITEMS_KEY, JSON.stringify(store));
  invoiceItemsList = null;
  invoiceItemsVoucherKey = null;
  renderInvoicePreview();
  showToast('🔄 Reset product rows to original voucher defaults');
}
