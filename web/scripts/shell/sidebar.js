// The live figures of the left panel (company 1).
async function refreshSidebarStats() {
  try {
    const response = await fetch(companyPath('/api/company/stats'));
    if (!response.ok) return;
    const stats = await response.json();
    setText('stat-cash', formatIndianAmount(stats.cash_in_hand));
    setText('stat-bank', formatIndianAmount(stats.bank_balance));
    setText('stat-debtors', formatIndianAmount(stats.total_debtors));
    setText('stat-creditors', formatIndianAmount(stats.total_creditors));
    setText('ctx-last-entry', formatTallyDate(stats.last_voucher_date));
  } catch (e) {
    console.error('Sidebar stats error:', e);
  }
}
