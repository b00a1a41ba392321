// Bills outstanding with their two tabs and the ageing analysis. A reply
// that is no success leaves the view as it was; a failed request reaches the
// console through the view's loader.

let currentOutstandingsData = null;
let currentOutstandingsTab = 'receivables';

const BILL_BLUE = '#2563EB';
const BILL_RED = '#DC2626';

async function loadOutstandingsView() {
  const report = await apiGet(reportPath('/api/reports/outstandings', 'outstandings')).catch(nullOnFailedReply);
  if (report === null || typeof report !== 'object') return;
  currentOutstandingsData = report;
  setText('os-total-receivable', moneyText(report.total_receivable));
  setText('os-total-payable', moneyText(report.total_payable));
  switchOutstandingsTab(currentOutstandingsTab);
}

function switchOutstandingsTab(tab) {
  currentOutstandingsTab = tab === 'payables' ? 'payables' : 'receivables';
  const rec = byId('btn-tab-rec');
  const pay = byId('btn-tab-pay');
  if (rec) rec.classList.toggle('active', currentOutstandingsTab === 'receivables');
  if (pay) pay.classList.toggle('active', currentOutstandingsTab === 'payables');
  renderOutstandingsTable();
}

function renderOutstandingsTable() {
  const tab = currentOutstandingsTab;
  const list = currentOutstandingsData && Array.isArray(currentOutstandingsData[tab]) ? currentOutstandingsData[tab] : [];
  if (list.length === 0) {
    fillTableBody('outstandings-table-body', [noticeRow(7, 'No outstanding ' + tab + ' recorded.')]);
    return;
  }
  fillWindowedBody('outstandings-table-body', list, (bill) => {
    const receivable = bill.bill_type === 'Receivable';
    const buttons = [rowButton('🖨️ Print', () => printSpecificVoucher(bill.id))];
    if (receivable) buttons.push(rowButton('🚚 e-Way Bill', () => openEwayBillModal(bill.id)));
    buttons.push(rowButton('💬 Remind', () => sendPaymentReminderWhatsApp(
      bill.party_name, bill.amount, bill.voucher_number, bill.date)));
    return tableRow([
      dateCell(bill.date),
      tableCell(bill.voucher_number, { bold: true }),
      tableCell(bill.party_name, { bold: true }),
      tableCell(badge(bill.group_name)),
      tableCell(badge(bill.bill_type, receivable ? 'primary' : 'danger')),
      amountCell(bill.amount, { bold: true, style: { color: receivable ? BILL_BLUE : BILL_RED } }),
      tableCell(buttons, { className: 'row-actions' }),
    ]);
  });
}

// Card element ids with the bucket texts counted under each card.
const AGEING_BUCKETS = [
  ['0-30', 'days_0_30', ['0-30', '0 - 30']],
  ['31-60', 'days_31_60', ['31-60', '31 - 60']],
  ['61-90', 'days_61_90', ['61-90', '61 - 90']],
  ['over-90', 'days_over_90', ['> 90', '>90']],
];

async function loadAgeingView() {
  const report = await apiGet(reportPath('/api/reports/ageing-analysis', 'ageing')).catch(nullOnFailedReply);
  if (report === null || typeof report !== 'object') return;
  const buckets = report.receivables_ageing || {};
  const bills = Array.isArray(report.bill_details) ? report.bill_details : [];
  for (const [suffix, field, marks] of AGEING_BUCKETS) {
    setText('ageing-' + suffix, moneyText(buckets[field]));
    const count = bills.filter((bill) => marks.some((mark) => String(bill.bucket || '').includes(mark))).length;
    setText('ageing-count-' + suffix, count + ' bills');
  }
  if (bills.length === 0) {
    fillTableBody('ageing-table-body', [noticeRow(7, 'No overdue bills found. All ledger accounts are clean.')]);
    return;
  }
  fillWindowedBody('ageing-table-body', bills, (bill) => {
    const bucket = String(bill.bucket || '');
    const late = bucket.includes('>90') || bucket.includes('> 90') || bucket.includes('61-90') || bucket.includes('61 - 90');
    return tableRow([
      dateCell(bill.date),
      tableCell(bill.voucher_number, { bold: true }),
      tableCell(bill.party_name, { bold: true }),
      tableCell(badge(bucket, late ? 'danger' : 'primary')),
      tableCell(numberOr0(bill.age_in_days) + ' Days', { className: 'text-right', csv: String(numberOr0(bill.age_in_days)) }),
      amountCell(bill.amount, { bold: true, style: { color: BILL_RED } }),
      tableCell(ageingInvoiceButton(bill), { className: 'row-actions' }),
    ]);
  });
}

// An ageing bill names its voucher by number and date only; the voucher is
// the day-book row with both, looked up (the rows read first if need be)
// when the button is pressed.
function ageingInvoiceButton(bill) {
  return rowButton('🖨️ Invoice', async () => {
    const rows = await ensureDayBookRows();
    const voucher = rows.find((item) => item.voucher_number === bill.voucher_number && item.date === bill.date);
    if (voucher) printSpecificVoucher(voucher.id);
    else showToast('Voucher ' + bill.voucher_number + ' of ' + bill.date + ' is not in the day book.', 'error');
  });
}

// Agst Ref in the voucher dialog: the party's open bills to pick from
// (number, date, amount left), read from the outstandings, so that a receipt
// or payment against an invoice settles that invoice.
async function refreshAgstRefBills() {
  const picker = byId('vch-agst-bill');
  const type = byId('vch-bill-ref-type');
  if (!picker || !type) return;
  const against = type.value === 'Agst Ref';
  picker.style.display = against ? '' : 'none';
  if (!against) return;
  const party = selectedParty();
  const kept = picker.value;
  let report = null;
  try {
    report = await apiGet('/api/reports/outstandings').catch(nullOnFailedReply);
  } catch (e) {
    report = null;
  }
  const bills = report ? [...(report.receivables || []), ...(report.payables || [])]
    .filter((b) => party && b.party_name === party.name && b.id !== 0) : [];
  const options = bills.map((b) => {
    const option = document.createElement('option');
    option.value = b.voucher_number;
    option.textContent = b.voucher_number + ' · ' + b.date + ' · ' + moneyText(b.amount) + ' left';
    return option;
  });
  if (options.length === 0) {
    const none = document.createElement('option');
    none.value = '';
    none.textContent = 'No open bills of this party';
    options.push(none);
  }
  picker.replaceChildren(...options);
  if (bills.some((b) => b.voucher_number === kept)) picker.value = kept;
}

function agstRefBillNumber() {
  const picker = byId('vch-agst-bill');
  return picker && picker.value ? picker.value : '';
}
