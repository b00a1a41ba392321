// The live figures of the left panel (company 1).
async function refreshSidebarStats() {
  try {
    const stats = await apiGet('/api/company/stats');
    setText('stat-cash', formatIndianAmount(stats.cash_in_hand));
    setText('stat-bank', formatIndianAmount(stats.bank_balance));
    setText('stat-debtors', formatIndianAmount(stats.total_debtors));
    setText('stat-creditors', formatIndianAmount(stats.total_creditors));
    setText('ctx-last-entry', formatTallyDate(stats.last_voucher_date));
  } catch (e) {
    // A refused reply leaves the figures as they were.
    if (!isFailedReply(e)) console.error('Sidebar stats error:', e);
  }
}
