// The day book: the cached rows drawn through the type filter, with the row
// actions.

const DAYBOOK_COLUMNS = 7;

function filterDayBook() {
  const filter = byId('daybook-filter-type');
  const type = filter ? filter.value : 'ALL';
  const rows = allDayBookItems.filter((item) => type === 'ALL' || item.voucher_type === type);
  if (rows.length === 0) {
    const key = document.createElement('b');
    key.textContent = 'V';
    fillTableBody('daybook-table-body', [noticeRow(DAYBOOK_COLUMNS,
      ['No vouchers recorded for this filter. Press ', key, ' to create!'])]);
    return;
  }
  fillTableBody('daybook-table-body', rows.map(dayBookRow));
}

function dayBookRow(item) {
  const typeCap = document.createElement('span');
  typeCap.className = 'kbd';
  typeCap.textContent = item.voucher_type == null ? '' : String(item.voucher_type);
  const row = tableRow([
    tableCell(item.date, { className: 'nowrap' }),
    tableCell(typeCap),
    tableCell(item.voucher_number, { bold: true, className: 'nowrap' }),
    tableCell(item.party_name),
    tableCell(item.narration ? item.narration : '-'),
    tableCell(moneyText(item.amount), { className: 'text-right', bold: true }),
    tableCell(dayBookActions(item), { className: 'row-actions' }),
  ]);
  row.dataset.voucherId = String(item.id);
  row.addEventListener('dblclick', () => openVoucherModalForEdit(item.id));
  return row;
}

function dayBookActions(item) {
  const id = item.id;
  const number = item.voucher_number;
  const buttons = [
    rowButton('🖨️ Print', () => printSpecificVoucher(id)),
    rowButton('✏️ Alter', () => openVoucherModalForEdit(id)),
  ];
  if (item.voucher_type === 'Sales') {
    buttons.push(rowButton('🚚 e-Way', () => openEwayBillModal(id)));
  }
  buttons.push(
    rowButton('💬 WhatsApp', () => shareDaybookVoucherWhatsApp(id)),
    rowButton('🗑️ Del', () => deleteVoucherPrompt(id, number)),
  );
  return buttons;
}

async function deleteVoucherPrompt(id, number) {
  if (!window.confirm('Are you sure you want to delete voucher ' + number + '? This action cannot be undone.')) return;
  try {
    await apiRequest('DELETE', companyPath('/api/vouchers/' + encodeURIComponent(String(id))));
    showToast('🗑️ Voucher ' + number + ' deleted!');
    await refreshDayBook();
    await refreshSidebarStats();
  } catch (e) {
    if (isFailedReply(e)) showToast('Failed to delete voucher: ' + e.text, 'error');
    else showToast('Error deleting voucher: ' + (e && e.message ? e.message : e), 'error');
  }
}
