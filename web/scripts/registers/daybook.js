// The day book: the cached rows drawn through the type filter, with the row
// actions.

// The day-book rows the page shares (the day-book view, Go-To search, the
// designer's chooser): every voucher of the applied period, read when a
// screen first needs them, not at start-up. After a change of the books
// the rows are read again at once only while a screen showing them is
// open; otherwise they are dropped and read at the next need.
let dayBookRowsFresh = false;
let dayBookRowsLoading = null;

async function refreshDayBook() {
  if (!isViewDisplayed('daybook') && !isViewDisplayed('billdesigner')) {
    dropDayBookRows();
    return;
  }
  await loadDayBookRows();
}

// A read still on its way answers for the books as they were: it is not kept.
function dropDayBookRows() {
  dayBookRowsFresh = false;
  dayBookRowsLoading = null;
  allDayBookItems = [];
}

function loadDayBookRows() {
  const load = (async () => {
    try {
      const rows = await apiGet(dayBookPath('/api/reports/daybook?limit=-1'));
      if (dayBookRowsLoading !== load) return;
      allDayBookItems = Array.isArray(rows) ? rows : [];
      dayBookRowsFresh = true;
    } catch (e) {
      console.error('Day book load error:', e);
    } finally {
      if (dayBookRowsLoading === load) dayBookRowsLoading = null;
    }
    filterDayBook();
    populateVoucherSelectForPrint();
  })();
  dayBookRowsLoading = load;
  return load;
}

// The shared rows, read first when they are not there.
async function ensureDayBookRows() {
  if (dayBookRowsFresh) return allDayBookItems;
  await (dayBookRowsLoading || loadDayBookRows());
  return allDayBookItems;
}

// The designer shows the newest voucher and offers the recent ones.
async function loadDesignerVouchers() {
  if (dayBookRowsFresh) return;
  await ensureDayBookRows();
  if (isViewDisplayed('billdesigner')) renderInvoicePreview();
}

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
  fillWindowedBody('daybook-table-body', rows, dayBookRow);
}

function dayBookRow(item) {
  const typeCap = document.createElement('span');
  typeCap.className = 'kbd';
  typeCap.textContent = item.voucher_type == null ? '' : String(item.voucher_type);
  const row = tableRow([
    dateCell(item.date),
    tableCell(typeCap),
    tableCell(item.voucher_number, { bold: true, className: 'nowrap' }),
    tableCell(item.party_name),
    tableCell(item.narration ? item.narration : '-'),
    amountCell(item.amount, { bold: true }),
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
    await apiRequest('DELETE', '/api/vouchers/' + encodeURIComponent(String(id)));
    showToast('🗑️ Voucher ' + number + ' deleted!');
    dropDayBookRow(id);
    await refreshSidebarStats();
  } catch (e) {
    if (isFailedReply(e)) showToast('Failed to delete voucher: ' + e.text, 'error');
    else showToast('Error deleting voucher: ' + (e && e.message ? e.message : e), 'error');
  }
}

// A posting or a deletion changes one row of the day book: the shared rows
// take that change in place and the open list redraws its window, instead
// of reading every voucher again. Rows not yet read stay unread.
function putDayBookRow(row) {
  if (!dayBookRowsFresh) return;
  const rest = allDayBookItems.filter((item) => String(item.id) !== String(row.id));
  const period = typeof appliedReportPeriod === 'undefined' ? null : appliedReportPeriod;
  if (!period || (row.date >= period.from && row.date <= period.to)) {
    // Newest first: by date, then by id, as the server lists them.
    const later = (a, b) => a.date > b.date || (a.date === b.date && Number(a.id) > Number(b.id));
    let at = rest.findIndex((item) => later(row, item));
    if (at < 0) at = rest.length;
    rest.splice(at, 0, row);
  }
  allDayBookItems = rest;
  afterDayBookChange();
}

function dropDayBookRow(id) {
  if (!dayBookRowsFresh) return;
  allDayBookItems = allDayBookItems.filter((item) => String(item.id) !== String(id));
  afterDayBookChange();
}

// The day-book table stays in step even while hidden: the export of a
// screen without a table of its own reads it.
function afterDayBookChange() {
  filterDayBook();
  if (isViewDisplayed('billdesigner')) populateVoucherSelectForPrint();
}
