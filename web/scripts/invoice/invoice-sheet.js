// Draws the invoice sheet into the designer's paper and prints it. Every
// value from the books or a field goes in as text; only the allow-listed
// on-sheet edits are turned back into elements.

const PRINT_CLASS_58 = 'print-mode-thermal-58';
const PRINT_CLASS_80 = 'print-mode-thermal-80';
const PRINT_CLASS_MS = 1000;

// el('div', 'css', child, 'text', ...): an element with its style and children.
function el(tag, style, ...children) {
  const node = document.createElement(tag);
  if (style) node.style.cssText = style;
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : String(child));
  }
  return node;
}

function bold(text, style) {
  return el('b', style || '', text);
}

function controlValue(id, fallback) {
  const control = byId(id);
  return control && control.value !== '' ? control.value : fallback;
}

function controlChecked(id) {
  const control = byId(id);
  return !control || control.checked;
}

function stateWithCode(state, code) {
  if (!state) return code ? '(' + code + ')' : '';
  return code ? state + ' (' + code + ')' : state;
}

function partyLedgerOf(voucher) {
  if (!voucher) return null;
  const ledgers = Array.isArray(currentLedgers) ? currentLedgers : [];
  return ledgers.find((l) => voucher.party_ledger_id != null && l.id === voucher.party_ledger_id) ||
    ledgers.find((l) => voucher.party_ledger_name && l.name === voucher.party_ledger_name) || null;
}

function defaultBankLedger() {
  const ledgers = Array.isArray(currentLedgers) ? currentLedgers : [];
  return ledgers.find((l) => ['Bank Accounts', 'Bank OD A/c'].includes(ledgerRole(l)) || l.account_no || l.bank_name) || null;
}

// Everything a drawing needs, read afresh from the controls and the books.
function readSheetInputs(voucher) {
  const company = currentCompany || {};
  const mode = controlValue('bill-mode-sel', 'a4');
  const party = partyLedgerOf(voucher);
  const companyState = company.state || '';
  const companyCode = company.state_code || '';
  const items = getActiveInvoiceItems(voucher);
  const totals = computeInvoiceTotals(items, voucher);
  // The place of supply as the returns have it: code and state name.
  const placeCode = totals.supplies ? totals.supplies.place_of_supply
    : placeOfSupplyCode(party, company, voucher && voucher.place_of_supply);
  const placeOfSupply = placeOfSupplyText(placeCode);
  const bankLedger = defaultBankLedger();
  const field = (id) => (byId(id) ? byId(id).value.trim() : '');
  const bank = {
    name: field('bill-bank-name') || (bankLedger && (bankLedger.bank_name || bankLedger.name)) || '',
    acc: field('bill-bank-acc') || (bankLedger && bankLedger.account_no) || '',
    ifsc: field('bill-bank-ifsc') || (bankLedger && bankLedger.ifsc_code) || '',
    branch: field('bill-bank-branch'),
  };
  bank.shown = controlChecked('bill-show-bank') && !!(bank.name || bank.acc);
  const payee = upiPayee();
  const preset = controlValue('bill-watermark-preset', 'NONE');
  const watermark = preset === 'NONE' ? '' : preset === 'CUSTOM' ? field('bill-watermark-text') || 'CONFIDENTIAL' : preset;
  const cityLine = [companyState, company.pincode].filter(Boolean).join(' - ');
  // Legal texts come from the company: the jurisdiction of its state, when
  // the terms box is left empty; nothing the books do not say.
  const typedTerms = byId('bill-terms') ? byId('bill-terms').value : '';
  const terms = typedTerms.trim() ? typedTerms : companyState ? 'Subject to ' + companyState + ' jurisdiction.' : '';
  const creditDays = party && Number(party.credit_period_days) > 0 ? Number(party.credit_period_days) : 0;
  return {
    mode,
    thermal: mode.startsWith('thermal'),
    roll58: mode === 'thermal-2',
    pad: mode === 'a5' ? 20 : 32,
    baseFont: mode === 'a5' ? 11 : 12,
    heading: controlValue('bill-doc-title', 'TAX INVOICE'),
    accent: controlValue('bill-accent-color', '#0D9488'),
    font: controlValue('bill-font-family', SYSTEM_FONT_STACK),
    border: controlValue('bill-border-style', 'accent-solid'),
    watermark,
    opacity: controlValue('bill-watermark-opacity', '0.08'),
    logoSize: parseInt(controlValue('bill-logo-size', '65'), 10) || 65,
    cols: { sno: controlChecked('bill-col-sno'), hsn: controlChecked('bill-col-hsn'),
      unit: controlChecked('bill-col-unit'), gst: controlChecked('bill-col-gst') },
    sign: { shown: controlChecked('bill-show-sign'), label: controlValue('bill-sign-label', 'Authorized Signatory') },
    terms,
    companyName: shareCompanyName(),
    gstin: company.gstin || '',
    companyStateLine: stateWithCode(companyState, companyCode),
    companyState,
    companyCode,
    companySub: cityLine,
    cityLine,
    placeOfSupply,
    placeOfSupplyLong: placeOfSupply,
    buyerGstin: (party && party.gstin) || '',
    buyerAddress: (party && party.address) || '',
    buyerLine: [(party && party.address) || '', party && party.gstin ? 'GSTIN: ' + party.gstin : 'Unregistered buyer']
      .filter(Boolean).join(' • '),
    paymentTerms: creditDays ? creditDays + ' days' : '',
    number: (voucher && voucher.voucher_number) || 'VCH-001',
    date: formatDate((voucher && voucher.date) || localTodayIso()),
    party: (voucher && voucher.party_ledger_name) || 'Cash / Party',
    items,
    totals,
    bank,
    payee,
    qrLink: invoiceUpiLinkFor(totals.total),
  };
}

// An editable text slot: the override under its own key, else under its
// standard key, else `fallback`.
function slot(key, fallback, style) {
  const std = standardTextKey(key);
  const node = el('span', style || '');
  node.className = 'editable-text';
  node.contentEditable = 'true';
  node.spellcheck = false;
  node.dataset.key = key;
  node.dataset.stdKey = std;
  node.dataset.placeholder = 'Click to type...';
  node.title = 'Click to edit with mouse & keyboard';
  const overrides = currentInvoiceOverrides();
  const markup = overrides[key] != null ? overrides[key] : overrides[std] != null ? overrides[std] : null;
  if (markup !== null) node.append(...invoiceMarkupNodes(markup));
  else node.textContent = fallback == null ? '' : String(fallback);
  return node;
}

function multilineText(text) {
  const parts = [];
  String(text || '').split('\n').forEach((line, i) => {
    if (i) parts.push(el('br'));
    parts.push(line);
  });
  return parts;
}

function termsSlot(key, text, style) {
  const node = slot(key, '', style);
  if (!node.childNodes.length && text) node.append(...multilineText(text));
  return node;
}

function logoImage(ctx) {
  const stored = storageGet(INVOICE_LOGO_KEY, null);
  if (stored === 'NONE') return null;
  const img = document.createElement('img');
  img.src = stored || DEFAULT_LOGO_SRC;
  img.alt = 'Logo';
  img.title = 'Click to change logo';
  img.style.cssText = 'height:' + ctx.logoSize + 'px;max-width:' + (2.2 * ctx.logoSize) + 'px;object-fit:contain;' +
    'border-radius:4px;cursor:pointer;display:block';
  img.addEventListener('click', openLogoChooser);
  return img;
}

function watermarkOverlay(ctx) {
  if (!ctx.watermark) return null;
  const node = el('div', 'color:' + ctx.accent + ';opacity:' + ctx.opacity, el('span', '', ctx.watermark));
  node.className = 'watermark-overlay';
  return node;
}

function qrBox(ctx) {
  if (!ctx.qrLink) return null;
  const box = el('div', 'display:inline-block');
  box.className = 'invoice-qr-wrap-svg';
  placeQrSvg(box, ctx.qrLink);
  return box;
}

function moneyCell(cls, value, style) {
  const node = el('span', style || '', formatMoney(value));
  node.className = cls;
  return node;
}

function borderCss(ctx) {
  switch (ctx.border) {
    case 'accent-double': return '4px double ' + ctx.accent;
    case 'clean-none': return 'none';
    case 'boxed-frame': return '2px solid #000000';
    default: return '2px solid ' + ctx.accent;
  }
}

function itemCell(i, field, text, style) {
  const node = el('span', style || '', text);
  node.className = 'editable-text';
  node.contentEditable = 'true';
  node.spellcheck = false;
  const suffix = { name: 'name', hsn: 'hsn', qty: 'qty', unit: 'unit', rate: 'rate', amount: 'amt' }[field];
  node.id = 'item-' + suffix + '-' + i;
  node.dataset.key = node.id;
  node.dataset.itemField = field;
  node.dataset.placeholder = field === 'name' ? 'Product or service name...' : field === 'hsn' ? 'HSN' : 'Click to type...';
  node.title = 'Click to edit with mouse & keyboard';
  node.addEventListener('input', () => onItemFieldChange(i, field, node.textContent));
  return node;
}

function addRowButton(ctx) {
  const button = el('button', 'border:1.5px dashed ' + ctx.accent + ';color:' + ctx.accent, '➕ Add Product / Service Row');
  button.type = 'button';
  button.className = 'invoice-add-row no-print';
  button.addEventListener('click', addInvoiceItemRow);
  return button;
}

// The items table shared by the A4/A5 layouts. `look` sets the headers and
// the header and cell styles of one layout.
function itemsTable(ctx, look) {
  const columns = [
    ['sno', look.sno, ctx.cols.sno, 'width:35px;text-align:' + (look.snoAlign || 'center')],
    ['name', look.name, true, 'text-align:left'],
    ['hsn', look.hsn, ctx.cols.hsn, 'width:' + (look.hsnWidth || 70) + 'px;text-align:center'],
    ['qty', look.qty, true, 'width:60px;text-align:right'],
    ['unit', look.unit, ctx.cols.unit, 'width:50px;text-align:center'],
    ['rate', look.rate, true, 'width:90px;text-align:right'],
    ['amount', look.amount, true, 'width:100px;text-align:right'],
  ].filter((c) => c[2]);
  const head = el('tr', look.headRow || '');
  for (const [, label, , style] of columns) head.append(el('th', style + ';padding:8px 6px;' + (look.headCell || ''), label));
  const body = el('tbody', '');
  ctx.items.forEach((item, i) => {
    const row = el('tr', '');
    row.className = 'invoice-item-row';
    for (const [field, , , style] of columns) {
      const cellStyle = style.replace(/width:\d+px;?/, '') + ';padding:8px 6px;' + (look.cell || '');
      let content;
      if (field === 'sno') {
        content = el('span', 'color:' + (look.snoColor || '#475569'), String(i + 1));
      } else if (field === 'name') {
        const remove = el('button', '', '✕');
        remove.type = 'button';
        remove.className = 'item-delete-btn no-print';
        remove.title = 'Remove item row';
        remove.addEventListener('click', () => removeInvoiceItemRow(i));
        content = [remove, itemCell(i, 'name', item.name, 'font-weight:600')];
      } else if (field === 'hsn') {
        content = itemCell(i, 'hsn', item.hsn == null ? '' : item.hsn);
      } else if (field === 'qty') {
        content = itemCell(i, 'qty', String(item.qty), 'font-weight:700');
      } else if (field === 'unit') {
        content = itemCell(i, 'unit', item.unit || '');
      } else if (field === 'rate') {
        content = ['₹', itemCell(i, 'rate', money2(item.rate))];
      } else {
        content = ['₹', itemCell(i, 'amount', money2(item.amount), 'font-weight:700')];
      }
      row.append(el('td', cellStyle + (field === 'rate' || field === 'amount' ? ';white-space:nowrap' : ''), content));
    }
    body.append(row);
  });
  return [el('table', 'width:100%;border-collapse:collapse;' + (look.table || ''), el('thead', '', head), body),
    addRowButton(ctx), mismatchNote(ctx), taxTable(ctx, look)];
}

function mismatchNote(ctx) {
  const note = el('div', 'border:1px solid #DC2626;background:#FEF2F2;color:#991B1B;padding:6px 8px;margin:8px 0;font-weight:700',
    invoiceMismatchText(ctx.totals));
  note.className = 'invoice-mismatch no-print';
  note.hidden = !ctx.totals.mismatch;
  return note;
}

// The tax of the booked voucher per rate, and per HSN code where the sheet
// has room (A4): the figures the returns carry for it.
function taxTable(ctx, look) {
  const supplies = ctx.totals.supplies;
  if (!supplies || !Array.isArray(supplies.rates) || supplies.rates.length === 0 || !ctx.cols.gst) return null;
  const intra = supplies.intra_state;
  const byHsn = ctx.mode === 'a4' && supplies.items.length > 0 && supplies.items.every((i) => i.hsn);
  let rows;
  if (byHsn) {
    const groups = new Map();
    for (const item of supplies.items) {
      const key = item.hsn + '|' + item.rate;
      const g = groups.get(key) || { hsn: item.hsn, rate: item.rate, taxable: 0, igst: 0, cgst: 0, sgst: 0, tax: 0 };
      for (const f of ['taxable', 'igst', 'cgst', 'sgst', 'tax']) g[f] = pageRound(g[f] + Number(item[f]));
      groups.set(key, g);
    }
    rows = [...groups.values()];
  } else {
    rows = supplies.rates;
  }
  const heads = [byHsn ? 'HSN/SAC' : null, 'Rate', 'Taxable Value', ...(intra ? ['CGST', 'SGST'] : ['IGST']), 'Total Tax']
    .filter(Boolean);
  const cell = 'padding:4px 6px;border:1px solid #CBD5E1;text-align:right';
  const line = (r, label) => {
    const tr = el('tr', '', byHsn ? el('td', cell.replace('right', 'center'), label == null ? r.hsn : label) : null,
      el('td', cell, label == null ? rateLabel(Number(r.rate)) + '%' : byHsn ? '' : label),
      el('td', cell, money2(r.taxable)),
      ...(intra ? [el('td', cell, money2(r.cgst)), el('td', cell, money2(r.sgst))] : [el('td', cell, money2(r.igst))]),
      el('td', cell, money2(r.tax)));
    tr.className = label == null ? 'invoice-tax-row' : 'invoice-tax-total';
    return tr;
  };
  const total = { taxable: supplies.taxable, igst: supplies.igst, cgst: supplies.cgst, sgst: supplies.sgst, tax: supplies.tax };
  const table = el('table', 'width:100%;border-collapse:collapse;margin-top:10px;font-size:11px',
    el('thead', '', el('tr', (look && look.headRow) || 'background:#F1F5F9',
      ...heads.map((h, i) => el('th', cell.replace('right', i === 0 && byHsn ? 'center' : 'right') + ';font-weight:700', h)))),
    el('tbody', '', ...rows.map((r) => line(r)), line(total, 'Total')));
  table.className = 'invoice-tax-table';
  return table;
}

// Label and figure rows of a totals box.
function totalsLines(ctx, labels, rowStyle) {
  const t = ctx.totals;
  const rows = [el('div', rowStyle, el('span', '', labels.taxable), moneyCell('calc-subtotal-val', t.subtotal, 'font-weight:700'))];
  for (const [label, cls, value] of invoiceTaxLines(t, labels)) {
    rows.push(el('div', rowStyle + (labels.taxStyle || ''), el('span', '', label), moneyCell(cls, value)));
  }
  return rows;
}

function emptyStateSheet() {
  const button = el('button', '', '+ Create Voucher (V)');
  button.type = 'button';
  button.className = 'btn btn-primary no-print';
  button.addEventListener('click', () => openVoucherModal('Sales'));
  const node = el('div', '', el('div', 'font-size:42px', '🧾'), el('h3', '', 'No Recorded Vouchers Yet'),
    el('p', '', 'Create a Sales or Purchase voucher to preview and print custom invoices.'), button);
  node.className = 'invoice-empty-state';
  return node;
}

function thermalSlip(ctx) {
  const dashed = () => el('div', 'border-top:1px dashed #000;margin:6px 0');
  const line = (...children) => el('div', 'display:flex;justify-content:space-between;gap:6px', ...children);
  const t = ctx.totals;
  const parts = [
    watermarkOverlay(ctx),
    el('div', 'display:flex;justify-content:center', logoImage(ctx)),
    el('div', 'text-align:center;font-weight:700;font-size:13px;text-transform:uppercase', slot('thermal-comp-name', ctx.companyName)),
    el('div', 'text-align:center;font-size:10px', 'GSTIN: ', slot('thermal-comp-gstin', ctx.gstin)),
    el('div', 'text-align:center;font-size:9px', slot('thermal-comp-addr', ctx.cityLine)),
    dashed(),
    el('div', 'text-align:center;font-weight:700;font-size:11px', slot('thermal-doc-title', ctx.heading)),
    dashed(),
    line(el('span', '', 'VCH: ', slot('thermal-vch-no', ctx.number)), slot('thermal-vch-date', ctx.date)),
    el('div', '', 'Cust: ', slot('thermal-party-name', ctx.party, 'font-weight:700')),
    ctx.buyerGstin ? el('div', 'font-size:9px', 'GSTIN: ' + ctx.buyerGstin) : null,
    ctx.placeOfSupply ? el('div', 'font-size:9px', 'Place of Supply: ' + ctx.placeOfSupply) : null,
    dashed(),
    line(bold('Item'), el('span', 'display:flex;gap:10px', bold('Qty'), bold('Amt'))),
    ...ctx.items.map((item) => line(el('span', 'overflow:hidden;min-width:0', firstCharacters(item.name, 16)),
      el('span', 'display:flex;gap:8px;white-space:nowrap;flex-shrink:0', el('span', '', String(item.qty)),
        el('span', '', formatMoney(item.amount))))),
    addRowButton(ctx),
    dashed(),
    ...totalsLines(ctx, { taxable: 'Subtotal:', igst: 'IGST', cgst: 'CGST', sgst: 'SGST', taxStyle: ';font-size:9px' },
      'display:flex;justify-content:space-between'),
    el('div', 'border-top:3px double #000;margin-top:4px;padding-top:4px;display:flex;justify-content:space-between;font-weight:700;font-size:13px',
      el('span', '', 'TOTAL:'), moneyCell('calc-total-val', t.total)),
  ];
  if (ctx.bank.shown) {
    parts.push(dashed(), el('div', 'font-size:9px', bold('BANK: '), slot('thermal-bank-name', ctx.bank.name),
      ' | A/c: ', slot('thermal-bank-acc', ctx.bank.acc), ' | IFSC: ', slot('thermal-bank-ifsc', ctx.bank.ifsc)));
  }
  if (ctx.qrLink) {
    parts.push(dashed(), el('div', 'text-align:center', el('div', 'font-weight:700', 'SCAN & PAY VIA UPI'), qrBox(ctx),
      el('div', '', slot('thermal-upi', ctx.payee))));
  }
  if (ctx.terms) parts.push(el('div', 'font-size:8px;text-align:center;color:#444;margin-top:6px', termsSlot('thermal-terms', ctx.terms)));
  const sheet = el('div', 'max-width:' + (ctx.roll58 ? 220 : 300) + 'px', ...parts);
  sheet.className = 'thermal-paper invoice-sheet' + (ctx.roll58 ? ' thermal-58' : ' thermal-80');
  return sheet;
}

function invoiceLayoutFor(templateId) {
  if (templateId === 'classic-boxed' || templateId === 'architecture-grid') return boxedLayout;
  if (templateId === 'bold-royal') return royalLayout;
  if (templateId === 'minimal-black') return minimalLayout;
  if (templateId === 'cyber-dark') return cyberLayout;
  return corporateLayout;
}

function renderInvoicePreview() {
  const paper = byId('invoice-preview-container');
  buildDesignerCards();
  // A hidden designer is drawn when it is opened; until then it reads nothing.
  if (!paper || !isViewDisplayed('billdesigner')) return;
  const voucher = designerShownVoucher();
  let sheet;
  if (!voucher) {
    sheet = emptyStateSheet();
  } else if (voucher.summary && ensureLatestVoucherLoaded()) {
    sheet = el('div', '', 'Loading voucher…');
    sheet.className = 'invoice-empty-state';
  } else {
    const ctx = readSheetInputs(voucher);
    if (ctx.thermal) {
      sheet = thermalSlip(ctx);
    } else {
      const layout = invoiceLayoutFor(currentTemplateId);
      sheet = el('div', 'font-family:' + ctx.font + ';font-size:' + ctx.baseFont + 'px', layout(ctx));
      sheet.className = 'invoice-sheet invoice-' + ctx.mode;
    }
  }
  paper.replaceChildren(sheet);
  attachInvoiceTextListeners(paper);
}

function triggerPrint() {
  const voucher = designerShownVoucher();
  if (voucher && isFullVoucher(voucher)) {
    const totals = computeInvoiceTotals(getActiveInvoiceItems(voucher), voucher);
    if (totals.mismatch && !window.confirm(invoiceMismatchText(totals) + '\n\nPrint this sheet anyway?')) return;
  }
  const mode = controlValue('bill-mode-sel', 'a4');
  const thermal = currentTemplateId === 'compact-thermal' || mode.startsWith('thermal');
  const cls = mode === 'thermal-2' ? PRINT_CLASS_58 : PRINT_CLASS_80;
  if (thermal) document.body.classList.add(cls);
  window.print();
  setTimeout(() => document.body.classList.remove(PRINT_CLASS_58, PRINT_CLASS_80), PRINT_CLASS_MS);
}
