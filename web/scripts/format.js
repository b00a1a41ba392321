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

// The user's calendar date as YYYY-MM-DD. A UTC date (toISOString) is the
// day before in India until 05:30, so defaults never use it.
function localTodayIso(date) {
  const d = date instanceof Date ? date : new Date();
  return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
}
