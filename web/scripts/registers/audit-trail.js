// The audit trail: every creation, alteration, deletion and restore of the
// books, with its search over every event.

async function loadAuditTrailView() {
  const list = await apiGet('/api/audit-trail').catch(nullOnFailedReply);
  if (!Array.isArray(list)) return;
  currentAuditTrailData = list;
  renderAuditTrailTable(list);
}

function renderAuditTrailTable(list) {
  if (!Array.isArray(list) || list.length === 0) {
    fillTableBody('audit-table-body', [noticeRow(6, 'No audit trail events recorded yet.')]);
    return;
  }
  fillWindowedBody('audit-table-body', list, (record) => tableRow([
    tableCell(formatDate(record.timestamp), { className: 'mono-cell', csv: record.timestamp == null ? '' : String(record.timestamp) }),
    tableCell(badge(record.action, record.action === 'DELETE' ? 'danger' : 'primary')),
    tableCell(record.voucher_type ? record.voucher_type : '-', { bold: true }),
    tableCell(record.voucher_number ? record.voucher_number : '-', { bold: true }),
    tableCell(badge(record.user ? record.user : 'Admin')),
    tableCell(record.details),
  ]));
}

function filterAuditTrailTable() {
  const input = byId('audit-filter-input');
  const needle = (input ? input.value : '').toLowerCase().trim();
  if (!needle) {
    renderAuditTrailTable(currentAuditTrailData);
    return;
  }
  const fields = ['timestamp', 'action', 'voucher_type', 'voucher_number', 'details'];
  renderAuditTrailTable(currentAuditTrailData.filter((record) =>
    fields.some((field) => String(record[field] == null ? '' : record[field]).toLowerCase().includes(needle))));
}
