// On-sheet text edits of the invoice designer: kept per voucher, and only
// ever stored or shown through the allow-list below.

const INVOICE_OVERRIDES_KEY = 'zelvora_invoice_text_overrides';
const INVOICE_TEXT_SAVE_MS = 200;


function readInvoiceOverrideStore() {
  try {
    const parsed = JSON.parse(storageGet(INVOICE_OVERRIDES_KEY, '{}'));
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
    const store = {};
    for (const [voucherKey, map] of Object.entries(parsed)) {
      if (!map || typeof map !== 'object' || Array.isArray(map)) continue;
      store[voucherKey] = {};
      for (const [key, value] of Object.entries(map)) {
        if (typeof value === 'string') store[voucherKey][key] = sanitizeInvoiceMarkup(value);
      }
    }
    return store;
  } catch (e) {
    return {};
  }
}

function writeInvoiceOverrideStore() {
  storageSet(INVOICE_OVERRIDES_KEY, JSON.stringify(invoiceTextOverrides));
}

// The overrides of the voucher the sheet shows.
function currentInvoiceOverrides() {
  return invoiceTextOverrides[invoiceVoucherKey()] || {};
}

const INVOICE_STD_KEY_RULES = [
  ['comp-name', ['-comp-name']],
  ['comp-sub', ['-comp-sub']],
  ['comp-gstin', ['-comp-gstin']],
  ['comp-addr', ['-comp-addr']],
  ['doc-title', ['-doc-title']],
  ['inv-no', ['-vch-no', '-inv-no']],
  ['inv-date', ['-vch-date', '-inv-date']],
  ['party-name', ['-party-name', '-buyer-name']],
  ['party-sub', ['-buyer-desc', '-party-sub']],
  ['bank-name', ['-bank-name']],
  ['bank-acc', ['-bank-acc']],
  ['bank-ifsc', ['-bank-ifsc']],
  ['bank-branch', ['-bank-branch']],
  ['upi-vpa', ['-upi', '-upi-vpa']],
  ['terms-text', ['-terms']],
  ['sign-label', ['-sign-label', '-sign']],
];

function standardTextKey(key) {
  for (const [std, endings] of INVOICE_STD_KEY_RULES) {
    if (key === std || endings.some((end) => key.endsWith(end))) return std;
  }
  return key;
}

// Allow-list of the markup an edit may keep: text and simple emphasis.
// Everything else is dropped, its text kept; block elements become breaks.
const INVOICE_KEPT_TAGS = new Set(['B', 'I', 'U', 'BR', 'SPAN']);
const INVOICE_BLOCK_TAGS = new Set(['DIV', 'P', 'LI', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);
const INVOICE_DROPPED_TAGS = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'IFRAME', 'OBJECT', 'EMBED', 'SVG', 'MATH',
  'NOSCRIPT', 'TEXTAREA', 'SELECT', 'HEAD', 'TITLE']);

function escapeMarkupText(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function sanitizeNodeChildren(node) {
  let out = '';
  for (const child of node.childNodes) {
    if (child.nodeType === Node.TEXT_NODE) {
      out += escapeMarkupText(child.nodeValue);
    } else if (child.nodeType === Node.ELEMENT_NODE) {
      const tag = child.tagName.toUpperCase();
      if (INVOICE_DROPPED_TAGS.has(tag)) continue;
      if (tag === 'BR') {
        out += '<br>';
      } else if (INVOICE_KEPT_TAGS.has(tag)) {
        const name = tag.toLowerCase();
        out += '<' + name + '>' + sanitizeNodeChildren(child) + '</' + name + '>';
      } else {
        const inner = sanitizeNodeChildren(child);
        out += INVOICE_BLOCK_TAGS.has(tag) && out && inner ? '<br>' + inner : inner;
      }
    }
  }
  return out;
}

// Parsed in an inert document: nothing in `markup` loads or runs.
function sanitizeInvoiceMarkup(markup) {
  const doc = document.implementation.createHTMLDocument('');
  const holder = doc.createElement('div');
  holder.innerHTML = String(markup == null ? '' : markup);
  return sanitizeNodeChildren(holder);
}

// DOM nodes of allow-listed markup, built one by one.
function invoiceMarkupNodes(markup) {
  const doc = document.implementation.createHTMLDocument('');
  const holder = doc.createElement('div');
  holder.innerHTML = sanitizeInvoiceMarkup(markup);
  const build = (source) => {
    const nodes = [];
    for (const child of source.childNodes) {
      if (child.nodeType === Node.TEXT_NODE) {
        nodes.push(document.createTextNode(child.nodeValue));
      } else if (child.nodeType === Node.ELEMENT_NODE && INVOICE_KEPT_TAGS.has(child.tagName.toUpperCase())) {
        const el = document.createElement(child.tagName.toLowerCase());
        el.append(...build(child));
        nodes.push(el);
      }
    }
    return nodes;
  };
  return build(holder);
}

const invoiceTextTimers = new Map();

function saveInvoiceTextEdit(el) {
  const key = el.dataset.key;
  if (!key) return;
  const std = el.dataset.stdKey || standardTextKey(key);
  const markup = sanitizeInvoiceMarkup(el.innerHTML);
  const voucherKey = invoiceVoucherKey();
  const map = { ...(invoiceTextOverrides[voucherKey] || {}) };
  map[key] = markup;
  map[std] = markup;
  invoiceTextOverrides = { ...invoiceTextOverrides, [voucherKey]: map };
  writeInvoiceOverrideStore();
  if (std === 'doc-title') {
    const select = byId('bill-doc-title');
    const text = el.textContent.trim();
    if (select && select.value !== text && [...select.options].some((o) => o.value === text)) select.value = text;
  }
}

// Typing saves 200 ms after the last keystroke; leaving the slot saves now.
function attachInvoiceTextListeners(root) {
  for (const el of root.querySelectorAll('.editable-text[data-key]')) {
    if (el.dataset.itemField) continue;
    el.addEventListener('input', () => {
      clearTimeout(invoiceTextTimers.get(el));
      invoiceTextTimers.set(el, setTimeout(() => saveInvoiceTextEdit(el), INVOICE_TEXT_SAVE_MS));
    });
    el.addEventListener('blur', () => {
      clearTimeout(invoiceTextTimers.get(el));
      saveInvoiceTextEdit(el);
    });
  }
}

function clearTextOverrides() {
  if (!confirm('Revert all on-canvas text edits back to original company & voucher details?')) return;
  const rest = { ...invoiceTextOverrides };
  delete rest[invoiceVoucherKey()];
  invoiceTextOverrides = rest;
  if (Object.keys(rest).length) writeInvoiceOverrideStore();
  else storageRemove(INVOICE_OVERRIDES_KEY);
  renderInvoicePreview();
  showToast('Restored original database text');
}

function execFormat(command) {
  document.execCommand(command, false, null);
}

// Amount in Indian words: lakh and crore, rupees and paise.
const WORDS_UNDER_20 = ['Zero', 'One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine', 'Ten',
  'Eleven', 'Twelve', 'Thirteen', 'Fourteen', 'Fifteen', 'Sixteen', 'Seventeen', 'Eighteen', 'Nineteen'];
const WORDS_TENS = ['', '', 'Twenty', 'Thirty', 'Forty', 'Fifty', 'Sixty', 'Seventy', 'Eighty', 'Ninety'];

function wordsBelowThousand(n) {
  const parts = [];
  if (n >= 100) {
    parts.push(WORDS_UNDER_20[Math.floor(n / 100)] + ' Hundred');
    n %= 100;
  }
  if (n >= 20) {
    parts.push(WORDS_TENS[Math.floor(n / 10)] + (n % 10 ? ' ' + WORDS_UNDER_20[n % 10] : ''));
  } else if (n > 0) {
    parts.push(WORDS_UNDER_20[n]);
  }
  return parts.join(' ');
}

function indianWholeNumberWords(n) {
  if (n === 0) return 'Zero';
  const parts = [];
  const crores = Math.floor(n / 10000000);
  if (crores) parts.push(indianWholeNumberWords(crores) + ' Crore');
  n %= 10000000;
  const lakhs = Math.floor(n / 100000);
  if (lakhs) parts.push(wordsBelowThousand(lakhs) + ' Lakh');
  n %= 100000;
  const thousands = Math.floor(n / 1000);
  if (thousands) parts.push(wordsBelowThousand(thousands) + ' Thousand');
  n %= 1000;
  if (n) parts.push(wordsBelowThousand(n));
  return parts.join(' ');
}

function amountInIndianWords(amount) {
  const paiseTotal = Math.round(Math.abs(Number(amount) || 0) * 100);
  const rupees = Math.floor(paiseTotal / 100);
  const paise = paiseTotal % 100;
  let text = 'Indian Rupees ' + indianWholeNumberWords(rupees);
  if (paise) text += ' and ' + wordsBelowThousand(paise) + ' Paise';
  return text + ' Only';
}

// Voucher key -> { slot key -> markup }; read once the allow-list above exists.
let invoiceTextOverrides = readInvoiceOverrideStore();
