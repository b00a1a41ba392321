// How the page writes money and dates, on every screen, print and dialog:
// Indian digit grouping with two decimals and the sign before the symbol
// (₹1,05,000.00, −₹5,000.00), and dates as 04-Jan-2027. Exports keep plain
// figures (plainMoney) and the ISO dates the server sends.
const MONTH_NAMES = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const MINUS_SIGN = '\u2212';

// Paise as a whole number, halves away from zero; a value that is no
// number counts as zero.
function moneyPaise(value) {
  const n = Number(value);
  if (!Number.isFinite(n)) return 0;
  const paise = Math.round(Math.abs(n) * 100 + 1e-7);
  return n < 0 ? -paise : paise;
}

// 10500000 -> 1,05,00,000: the last three digits, then pairs.
function groupIndianDigits(digits) {
  if (digits.length <= 3) return digits;
  const head = digits.slice(0, -3);
  const pairs = head.replace(/\B(?=(\d{2})+(?!\d))/g, ',');
  return pairs + ',' + digits.slice(-3);
}

// The magnitude with grouping and two decimals, without symbol or sign.
function formatIndianFigure(value) {
  const paise = Math.abs(moneyPaise(value));
  const rupees = Math.floor(paise / 100);
  return groupIndianDigits(String(rupees)) + '.' + String(paise % 100).padStart(2, '0');
}

function formatMoney(value) {
  const paise = moneyPaise(value);
  return (paise < 0 ? MINUS_SIGN : '') + '₹' + formatIndianFigure(value);
}

// A change shown with its direction: +₹500.00, −₹500.00 (nothing for zero).
function formatMoneyChange(value) {
  const paise = moneyPaise(value);
  return (paise > 0 ? '+' : '') + formatMoney(value);
}

// Side-panel and dashboard cards that name their side (debtors,
// creditors): the magnitude only.
function formatIndianAmount(value) {
  return '₹' + formatIndianFigure(value);
}

// The figure a spreadsheet reads: -5000.00, no symbol or grouping.
function plainMoney(value) {
  const paise = moneyPaise(value);
  const abs = Math.abs(paise);
  return (paise < 0 ? '-' : '') + Math.floor(abs / 100) + '.' + String(abs % 100).padStart(2, '0');
}

// 2027-01-04 -> 04-Jan-2027; a time after the date is kept
// (2027-01-04 10:20:30 -> 04-Jan-2027 10:20:30); other text unchanged.
function formatDate(value) {
  if (value == null) return '';
  const text = String(value);
  const m = /^(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ](.*))?$/.exec(text);
  if (!m) return text;
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (month < 1 || month > 12 || day < 1 || day > 31) return text;
  const time = m[4] ? ' ' + m[4].replace(/Z$/, '') : '';
  return String(day).padStart(2, '0') + '-' + MONTH_NAMES[month - 1] + '-' + m[1] + time;
}

// The company card's dates (a company without vouchers has no last date):
// any three dash-separated parts, an unknown month read as January.
function formatTallyDate(dateStr) {
  if (!dateStr) return 'No Vouchers Entered';
  const parts = String(dateStr).split('-');
  if (parts.length !== 3) return dateStr;
  const month = Number(parts[1]);
  const name = Number.isInteger(month) && month >= 1 && month <= 12 ? MONTH_NAMES[month - 1] : 'Jan';
  return parts[2].padStart(2, '0') + '-' + name + '-' + parts[0];
}

// The user's calendar date as YYYY-MM-DD. A UTC date (toISOString) is the
// day before in India until 05:30, so defaults never use it.
function localTodayIso(date) {
  const d = date instanceof Date ? date : new Date();
  return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
}

// Text from the books inside a line of other text: isolated, so a
// right-to-left override in a name cannot reverse what follows it.
function isolatedText(text, className) {
  const node = document.createElement('bdi');
  if (className) node.className = className;
  node.textContent = text == null ? '' : String(text);
  return node;
}
