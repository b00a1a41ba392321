// Bank reconciliation: one bank ledger's balances and its entries that the
// bank has not yet cleared, each given its clearing date by hand.

const BRS_COLUMNS = 8;

function isBankLedger(ledger) {
  return ['Bank Accounts', 'Bank OD A/c'].includes(ledgerRole(ledger));
}

// The selected bank ledger's id, or null when the company has none.
function selectedBankLedgerId() {
  const select = byId('brs-bank-select');
  const id = select ? Number(select.value) : NaN;
  return Number.isInteger(id) && id > 0 ? id : null;
}

async function loadBrsView() {
  const select = byId('brs-bank-select');
  if (!select) return;
  const banks = currentLedgers.filter(isBankLedger);
  const auto = byId('btn-brs-auto');
  if (banks.length === 0) {
    // Without a bank ledger there is nothing to reconcile; another ledger
    // standing in for one would show and mark the wrong books.
    const none = new Option('No bank ledger in this company', '');
    none.disabled = true;
    select.replaceChildren(none);
    select.disabled = true;
    if (auto) auto.disabled = true;
    for (const id of ['brs-books-bal', 'brs-unreflected', 'brs-bank-bal']) setText(id, '-');
    fillTableBody('brs-table-body', [noticeRow(BRS_COLUMNS,
      'This company has no bank ledger. Create a ledger under Bank Accounts to reconcile its entries.')]);
    return;
  }
  select.disabled = false;
  if (auto) auto.disabled = false;
  select.replaceChildren(...banks.map((l) => new Option(l.name + ' (' + (l.group_name || 'Ledger') + ')', String(l.id))));
  const preferred = banks.find((l) => Number(l.id) === 3 || String(l.name).includes('State Bank') || String(l.name).includes('HDFC'));
  if (preferred) select.value = String(preferred.id);
  await loadBrsData();
}

// The report of a bank ledger, or null when the reply is no success.
function fetchBrsReport(ledgerId) {
  return apiGet('/api/reports/brs?ledger_id=' + encodeURIComponent(String(ledgerId))).catch(nullOnFailedReply);
}

function unreconciledEntries(report) {
  return report && Array.isArray(report.entries) ? report.entries.filter((e) => !e.is_reconciled) : [];
}

async function loadBrsData() {
  const ledgerId = selectedBankLedgerId();
  if (ledgerId === null) return;
  let report;
  try {
    report = await fetchBrsReport(ledgerId);
  } catch (e) {
    console.error('BRS load error:', e);
    return;
  }
  if (!report || typeof report !== 'object') return;
  setText('brs-books-bal', moneyText(report.balance_as_per_company_books));
  setText('brs-unreflected', moneyText(report.amounts_not_reflected_in_bank));
  setText('brs-bank-bal', moneyText(report.balance_as_per_bank));
  const open = unreconciledEntries(report);
  if (open.length === 0) {
    fillTableBody('brs-table-body', [noticeRow(BRS_COLUMNS, 'Every book entry of this bank is cleared. A bank statement matched here also lists its rows that are not in the books.')]);
    return;
  }
  const today = localTodayIso();
  fillTableBody('brs-table-body', open.map((entry) => {
    const dateField = document.createElement('input');
    dateField.type = 'date';
    dateField.className = 'form-control brs-date-field';
    dateField.value = today;
    dateField.setAttribute('aria-label', 'Bank clearing date');
    const button = rowButton('Reconcile', () => reconcileBankEntry(entry.id));
    button.className = 'btn btn-primary btn-sm';
    const side = (shown) => (shown ? amountCell(entry.amount, { className: 'text-right ' + (entry.is_debit ? 'text-dr' : 'text-cr') })
      : tableCell('-', { className: 'text-right', csv: '' }));
    const row = tableRow([
      dateCell(entry.date),
      tableCell(entry.voucher_type ? entry.voucher_type : 'Voucher', { bold: true }),
      tableCell(entry.voucher_number ? entry.voucher_number : '-', { bold: true }),
      tableCell(entry.party_name ? entry.party_name : '-'),
      side(entry.is_debit),
      side(!entry.is_debit),
      tableCell(dateField),
      tableCell(button, { className: 'row-actions' }),
    ]);
    row.dataset.entryId = String(entry.id);
    return row;
  }));
}

async function reconcileBankEntry(entryId) {
  const row = [...document.querySelectorAll('#brs-table-body tr')].find((r) => r.dataset.entryId === String(entryId));
  const field = row ? row.querySelector('input[type="date"]') : null;
  const bankDate = field ? field.value : localTodayIso();
  // A cleared field would store an empty date, which the books read as not
  // cleared: the entry is left as it is and the user asked for a date.
  if (!bankDate) {
    showToast('Enter the bank clearing date before reconciling', 'error');
    return;
  }
  try {
    await apiPost('/api/bank/reconcile', { entry_id: entryId, bank_date: bankDate });
    showToast('✅ Bank Entry Reconciled!');
    await loadBrsData();
  } catch (e) {
    if (isFailedReply(e)) showToast('Failed to reconcile entry', 'error');
    else showToast('Error: ' + (e && e.message ? e.message : e), 'error');
  }
}
