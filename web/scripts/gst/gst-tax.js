// The page's one GST rule, the server's own: each rate's tax is its taxable
// value times the rate, rounded once to the paisa; within a state it is
// halved into CGST and SGST that add up to it exactly (the odd paisa to
// CGST); the grand total is exactly taxable + tax. The voucher dialog, the
// grid and the smart entry build their tax legs here, and a party's state
// follows its GSTIN here.

const GST_STATE_NAMES = {
  '01': 'Jammu and Kashmir', '02': 'Himachal Pradesh', '03': 'Punjab', '04': 'Chandigarh', '05': 'Uttarakhand',
  '06': 'Haryana', '07': 'Delhi', '08': 'Rajasthan', '09': 'Uttar Pradesh', '10': 'Bihar', '11': 'Sikkim',
  '12': 'Arunachal Pradesh', '13': 'Nagaland', '14': 'Manipur', '15': 'Mizoram', '16': 'Tripura', '17': 'Meghalaya',
  '18': 'Assam', '19': 'West Bengal', '20': 'Jharkhand', '21': 'Odisha', '22': 'Chhattisgarh', '23': 'Madhya Pradesh',
  '24': 'Gujarat', '25': 'Daman and Diu', '26': 'Dadra and Nagar Haveli and Daman and Diu', '27': 'Maharashtra',
  '28': 'Andhra Pradesh (Before Division)', '29': 'Karnataka', '30': 'Goa', '31': 'Lakshadweep', '32': 'Kerala',
  '33': 'Tamil Nadu', '34': 'Puducherry', '35': 'Andaman and Nicobar Islands', '36': 'Telangana',
  '37': 'Andhra Pradesh', '38': 'Ladakh', '97': 'Other Territory', '99': 'Centre Jurisdiction',
};

function gstStateName(code) {
  return GST_STATE_NAMES[String(code == null ? '' : code).trim()] || '';
}

// The state code a GSTIN carries: its first two digits, when it is fifteen
// characters long and they name a state.
function gstinStateCode(gstin) {
  const text = String(gstin == null ? '' : gstin).trim();
  if (text.length !== 15) return '';
  const code = text.slice(0, 2);
  return GST_STATE_NAMES[code] ? code : '';
}

// "29 - Karnataka"; the code alone when it names no state.
function placeOfSupplyText(code) {
  const name = gstStateName(code);
  return code ? (name ? code + ' - ' + name : String(code)) : '';
}

// The voucher's place of supply, else the state of the party's GSTIN, else
// the party's state code, else the company's.
function placeOfSupplyCode(party, company, voucherPlace) {
  if (voucherPlace && String(voucherPlace).trim()) return String(voucherPlace).trim();
  const fromGstin = party ? gstinStateCode(party.gstin) : '';
  if (fromGstin) return fromGstin;
  if (party && party.state_code && String(party.state_code).trim()) return String(party.state_code).trim();
  return String((company && company.state_code) || '').trim();
}

// Rupees to whole paise, halves away from zero, as the server rounds.
function gstPaise(rupees) {
  const scaled = Number((Number(rupees) * 100).toPrecision(15));
  if (!Number.isFinite(scaled)) return 0;
  const nudged = Math.round(Math.abs(scaled) * 1e6) / 1e6;
  return Math.sign(scaled) * Math.round(nudged);
}

function gstRupees(paise) {
  return paise / 100;
}

// `lines`: [{ amount, rate }] in rupees and percent. Each line's value is
// first taken to the paisa; the tax of each rate is rounded once.
function gstTaxSummary(lines, interState) {
  const byRate = new Map();
  const values = [];
  for (const line of lines) {
    const value = gstPaise(line.amount);
    const rate = Number(line.rate) || 0;
    values.push(gstRupees(value));
    const key = Math.round(rate * 100);
    const slot = byRate.get(key) || { rate, value: 0 };
    slot.value += value;
    byRate.set(key, slot);
  }
  const rates = [...byRate.entries()].sort((a, b) => a[0] - b[0]).map(([, slot]) => {
    const tax = gstPaise(gstRupees(slot.value) * slot.rate / 100);
    const second = tax < 0 ? Math.ceil(tax / 2) : Math.floor(tax / 2);
    return {
      rate: slot.rate,
      taxable: slot.value,
      tax,
      igst: interState ? tax : 0,
      cgst: interState ? 0 : tax - second,
      sgst: interState ? 0 : second,
    };
  });
  const sum = (field) => rates.reduce((s, r) => s + r[field], 0);
  const taxable = sum('taxable');
  const tax = sum('tax');
  return {
    lineAmounts: values,
    rates: rates.map((r) => ({ rate: r.rate, taxable: gstRupees(r.taxable), tax: gstRupees(r.tax),
      igst: gstRupees(r.igst), cgst: gstRupees(r.cgst), sgst: gstRupees(r.sgst) })),
    taxable: gstRupees(taxable),
    tax: gstRupees(tax),
    igst: gstRupees(sum('igst')),
    cgst: gstRupees(sum('cgst')),
    sgst: gstRupees(sum('sgst')),
    total: gstRupees(taxable + tax),
  };
}

// A tax ledger of the company by its head: the ledger under Duties & Taxes
// whose name names that head and no other, else the one named exactly so.
function gstTaxLedger(kind) {
  const ledgers = Array.isArray(currentLedgers) ? currentLedgers : [];
  const heads = (name) => {
    const words = String(name || '').toUpperCase().split(/[^A-Z]+/);
    return ['IGST', 'CGST', 'SGST', 'UTGST', 'CESS'].filter((h) => words.includes(h))
      .map((h) => (h === 'UTGST' ? 'SGST' : h));
  };
  const single = (l) => { const h = [...new Set(heads(l.name))]; return h.length === 1 && h[0] === kind; };
  return ledgers.find((l) => ledgerRole(l) === 'Duties & Taxes' && single(l)) || ledgers.find((l) => l.name === kind) || null;
}

// The legs of a sale, purchase or note: the party's grand total, the
// account's taxable value and one leg per tax head, every figure to the
// paisa. A missing tax ledger is `missing`, for the caller to refuse.
function gstInvoiceLegs({ party, account, lines, interState, partyDebit, make }) {
  const summary = gstTaxSummary(lines, interState);
  const entries = [make(party, summary.total, partyDebit), make(account, summary.taxable, !partyDebit)];
  const missing = [];
  for (const kind of interState ? ['IGST'] : ['CGST', 'SGST']) {
    const amount = summary[kind.toLowerCase()];
    if (!amount) continue;
    const ledger = gstTaxLedger(kind);
    if (!ledger) missing.push(kind);
    else entries.push(make(ledger, amount, !partyDebit));
  }
  return { entries, summary, missing };
}
