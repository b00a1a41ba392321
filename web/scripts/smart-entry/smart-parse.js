// The smart entry's two parsers: a typed phrase in English or Hinglish, and
// a pasted bank or UPI SMS. Each gives the parse record, or null for blank
// text; an amount of 0 means the text was not understood.

const SMART_ITC_PATTERN = /(?:food|restaurant|catering|personal|vehicle repair|car repair|gym|club|hotel)/i;
const SMART_ITC_SUFFIX = ' [GST Sec 17(5) Blocked ITC]';

const SMART_TYPE_WORDS = [
  ['Payment', ['paid', 'diya', 'de diya', 'payment', 'kharcha', 'expense', 'gpay kiya', 'sent to']],
  ['Receipt', ['received', 'mila', 'aaya', 'receipt', 'got from', 'credited']],
  ['Sales', ['sold', 'sale', 'bikri', 'becha', 'invoice to', 'bill to']],
  ['Purchase', ['bought', 'purchase', 'khareeda', 'buy']],
];
const SMART_BANK_WORDS = ['gpay', 'phonepe', 'paytm', 'upi', 'bank', 'sbi', 'hdfc', 'icici', 'cheque', 'neft', 'rtgs'];
const SMS_ARTICLES = ['a', 'an', 'the'];
const SMART_DEFAULT_PARTY = {
  Sales: 'Cash Customer',
  Payment: 'Torvane India Limited',
  Receipt: 'Dhanvek Stores Delhi',
  Purchase: 'Dhanvek Stores Delhi',
};

function smartNumber(text) {
  const value = parseFloat(String(text).replace(/,/g, ''));
  return Number.isFinite(value) ? value : 0;
}

// With a currency marker its number; else the first number that is not an
// account or card number.
function parseSmartAmount(text) {
  const marked = text.match(/(?:rs\.?|inr|₹)\s*([0-9][0-9,]*(?:\.[0-9]{1,2})?)/i);
  if (marked) return smartNumber(marked[1]);
  const cleaned = text.replace(/(?:a\/c|acct|account|ending|card|\*\*|\.\.\.)\s*[0-9]+/gi, ' ');
  const plain = cleaned.match(/\b([0-9][0-9,]*(?:\.[0-9]{1,2})?)\b/);
  return plain ? smartNumber(plain[1]) : 0;
}

function smartLedgers() {
  return Array.isArray(currentLedgers) ? currentLedgers : [];
}

function smartBankLedgers() {
  return ledgersOfRole('Bank Accounts', 'Bank OD A/c');
}

const BANK_NAME_FILLERS = ['bank', 'of', 'the', 'a/c', 'ac', 'account', 'current', 'savings', 'ltd', 'limited', 'india'];

// The bank ledger the text names: by an account-number tail the ledger
// carries ("A/c XX1234", "a/c ending 1234"), else by the words of its name
// or its bank name; null when it names none, or more than one.
function namedBankLedger(text) {
  const lower = String(text).toLowerCase();
  const banks = smartBankLedgers();
  const tails = [...lower.matchAll(/(?:a\/c|acct|account|ac)\s*(?:no\.?|number|ending(?:\s+with)?)?\s*[x*.\s]*([0-9]{3,})/g),
    ...lower.matchAll(/[x*]{2,}\s*([0-9]{3,})/g)].map((m) => m[1]);
  for (const tail of tails) {
    const byTail = banks.filter((b) => String(b.account_no || '').replace(/\D/g, '').endsWith(tail));
    if (byTail.length === 1) return byTail[0];
  }
  const byWords = banks.filter((b) => [b.name, b.bank_name].some((name) => {
    const words = String(name || '').toLowerCase().split(/[^a-z0-9]+/).filter((w) => w.length >= 3 && !BANK_NAME_FILLERS.includes(w));
    return words.length > 0 && words.every((w) => containsWholeWords(lower, w));
  }));
  return byWords.length === 1 ? byWords[0] : null;
}

// Where the money of a smart entry goes: the bank the text names; the one
// bank when the text speaks of a bank and the company has one; a question
// when it has several and none is named; else cash.
function resolveSmartMoney(parse, text, viaBank) {
  const named = namedBankLedger(text);
  const banks = smartBankLedgers();
  parse.bankQuestion = '';
  parse.moneyLedgerId = null;
  if (named) {
    parse.moneyLedgerId = named.id;
    parse.paymentMode = named.name;
  } else if (viaBank) {
    if (banks.length === 1) {
      parse.moneyLedgerId = banks[0].id;
      parse.paymentMode = banks[0].name;
    } else {
      parse.paymentMode = '';
      parse.bankQuestion = banks.length === 0 ? 'This company has no bank ledger: create one first.'
        : 'Which bank? Name it in the text: ' + banks.map((b) => b.name).join(' / ');
    }
  } else {
    const cash = ledgersOfRole('Cash-in-Hand')[0];
    parse.moneyLedgerId = cash ? cash.id : null;
    parse.paymentMode = cash ? cash.name : 'Cash';
  }
  return parse;
}

// The nature shown for the party ledger: what its role makes of it.
const SMART_ROLE_NATURE = {
  'Sundry Debtors': 'Customer', 'Sundry Creditors': 'Supplier', 'Indirect Expenses': 'Indirect Expense',
  'Direct Expenses': 'Direct Expense', 'Fixed Assets': 'Fixed Asset', 'Indirect Incomes': 'Indirect Income',
  'Direct Incomes': 'Direct Income', 'Duties & Taxes': 'Tax', 'Capital Account': 'Capital',
  'Loans (Liability)': 'Loan', 'Secured Loans': 'Loan', 'Unsecured Loans': 'Loan', 'Reserves & Surplus': 'Capital',
  'Sales Accounts': 'Sales', 'Purchase Accounts': 'Purchase',
};

// Only for a ledger the text names: a party put in when none was named is a
// guess, and says nothing of the nature.
function smartNatureOf(parse) {
  if (!parse || !parse.partyNamed) return '';
  const lower = String(parse.partyName || '').toLowerCase();
  const ledger = smartLedgers().find((l) => String(l.name || '').toLowerCase() === lower);
  return ledger ? SMART_ROLE_NATURE[ledgerRole(ledger)] || '' : '';
}

function isPartyCandidate(ledger, skipRoundOff) {
  const name = String(ledger.name || '');
  if (!name || name === 'Cash') return false;
  const skipped = ['Bank', 'Account', 'GST', 'Stock-in-Hand'];
  if (skipRoundOff) skipped.push('Round Off');
  return !skipped.some((word) => name.includes(word));
}

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// `phrase` as whole words of `text` (both lower-case).
function containsWholeWords(text, phrase) {
  return new RegExp('(?:^|[^a-z0-9])' + escapeRegExp(phrase) + '(?:[^a-z0-9]|$)').test(text);
}

function parseSmartCommand(text) {
  const trimmed = String(text == null ? '' : text).trim();
  if (!trimmed) return null;
  const lower = trimmed.toLowerCase();
  const parse = {
    voucherType: 'Sales', amount: parseSmartAmount(trimmed), partyName: '', paymentMode: 'Cash', narration: '',
  };
  for (const [type, words] of SMART_TYPE_WORDS) {
    if (words.some((word) => lower.includes(word))) {
      parse.voucherType = type;
      break;
    }
  }
  resolveSmartMoney(parse, trimmed, SMART_BANK_WORDS.some((word) => lower.includes(word)));

  const byLedger = smartLedgers().find((ledger) => {
    if (!isPartyCandidate(ledger, true)) return false;
    const name = String(ledger.name).toLowerCase();
    const first = name.split(' ')[0];
    return lower.includes(name) || (first.length > 3 && lower.includes(first));
  });
  if (byLedger) {
    parse.partyName = byLedger.name;
    parse.partyNamed = true;
  } else {
    const hindi = trimmed.match(/^(?:aaj\s+|kal\s+)?([A-Za-z0-9\s]+?)\s+(?:ko|se)\b/i);
    const english = trimmed.match(/(?:to|from)\s+([A-Za-z0-9\s]+?)(?:\s+(?:for|via|rs|inr|cash|gpay|bank|credited|debited|through|\d+)|$)/i);
    if (hindi) parse.partyName = hindi[1].trim();
    else if (english) parse.partyName = english[1].trim();
    else parse.partyName = SMART_DEFAULT_PARTY[parse.voucherType];
  }
  parse.narration = 'Gen Z Quick Entry: ' + trimmed;
  return parse;
}

// SMS dates go through the statement date reader; a date it cannot read
// leaves today's.
function smartSmsDate(text) {
  const normalized = normalizeCsvDate(text);
  return typeof normalized === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(normalized) ? normalized : localTodayIso();
}

function parseSmsCommand(text) {
  const trimmed = String(text == null ? '' : text).trim();
  if (!trimmed) return null;
  const lower = trimmed.toLowerCase();
  const parse = {
    voucherType: lower.includes('credited') || lower.includes('received') ? 'Receipt' : 'Payment',
    amount: parseSmartAmount(trimmed),
    partyName: '',
    paymentMode: '',
    narration: '',
    refNo: '',
    date: localTodayIso(),
  };
  const ref = trimmed.match(/\b(?:ref(?:\s*no\.?)?\s*(?:upi\/)?|upi\/|txn\s*(?:id)?[:\s]*|transaction\s*id[:\s]*|\bid[:\s#]+)([A-Za-z0-9]+)/i);
  if (ref) parse.refNo = ref[1];

  // A ledger matches by its whole name or by its first word, each as whole
  // words of the text; the first word only when it has at least three
  // letters and is no article ("A" or "The" would match nearly every
  // message).
  const byLedger = smartLedgers().find((ledger) => {
    if (!isPartyCandidate(ledger, false)) return false;
    const name = String(ledger.name).toLowerCase().trim();
    const first = name.split(/\s+/)[0];
    return (name.length >= 3 && containsWholeWords(lower, name))
      || (/^[a-z]{3,}/.test(first) && !SMS_ARTICLES.includes(first) && containsWholeWords(lower, first));
  });
  if (byLedger) {
    parse.partyName = byLedger.name;
    parse.partyNamed = true;
  } else {
    const words = trimmed.match(/(?:from|to|by\s+upi\/[^\/]+\/|transfer\s+to\s+)([A-Za-z\s]+?)(?:\s+(?:on|ref|upi|via|a\/c|\d)|$)/i);
    parse.partyName = words && words[1].trim()
      ? words[1].trim()
      : (parse.voucherType === 'Receipt' ? 'Dhanvek Stores Delhi' : 'Torvane India Limited');
  }
  const date = trimmed.match(/([0-9]{1,2}[-/][0-9]{1,2}[-/][0-9]{2,4}|[0-9]{1,2}-[A-Za-z]{3}-[0-9]{2,4})/);
  if (date) parse.date = smartSmsDate(date[1]);
  parse.narration = 'Bank SMS Auto-Parsed [Ref: ' + (parse.refNo || 'N/A') + ']: ' + trimmed.slice(0, 90);
  // An SMS is the bank's own: the money is that bank's, never cash.
  resolveSmartMoney(parse, trimmed, true);
  return parse;
}

function markItcBlocked(parse, text) {
  const blocked = SMART_ITC_PATTERN.test(String(text));
  if (parse) {
    parse.itcBlocked = blocked;
    if (blocked && !parse.narration.includes('Sec 17(5)')) parse.narration += SMART_ITC_SUFFIX;
  }
  return blocked;
}
