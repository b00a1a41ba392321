const MONTH_NAMES = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// 2026-04-01 -> 01-Apr-2026; text of another shape is returned unchanged.
function formatTallyDate(dateStr) {
  if (!dateStr) return 'No Vouchers Entered';
  const parts = String(dateStr).split('-');
  if (parts.length !== 3) return dateStr;
  const month = Number(parts[1]);
  const name = Number.isInteger(month) && month >= 1 && month <= 12 ? MONTH_NAMES[month - 1] : 'Jan';
  return parts[2].padStart(2, '0') + '-' + name + '-' + parts[0];
}

// Side-panel figures: the magnitude with Indian digit grouping (1,23,456.00).
function formatIndianAmount(value) {
  const amount = Math.abs(Number(value) || 0);
  return '₹' + amount.toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
}
