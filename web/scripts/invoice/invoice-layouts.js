// The five A4/A5 drawings of the invoice sheet. Each takes the inputs read
// by readSheetInputs and returns its element.

function signatureBlock(ctx, prefix, look) {
  if (!ctx.sign.shown) return null;
  return el('div', look.box,
    look.company === false ? null : el('div', look.companyStyle || '', 'For ', look.plainCompany ? ctx.companyName : bold(ctx.companyName)),
    el('div', 'height:' + (look.space || 26) + 'px'),
    el('div', look.labelStyle, slot(prefix + (look.key || 'sign-label'), ctx.sign.label)));
}

function bankLines(ctx, prefix, labels, style) {
  if (!ctx.bank.shown) return null;
  const b = ctx.bank;
  return el('div', style,
    labels.title,
    el('div', '', labels.name, slot(prefix + 'bank-name', b.name, 'font-weight:700')),
    el('div', '', labels.acc, slot(prefix + 'bank-acc', b.acc, 'font-weight:700'),
      labels.inlineIfsc ? [labels.ifsc, slot(prefix + 'bank-ifsc', b.ifsc, 'font-weight:700')] : null),
    labels.inlineIfsc ? null : el('div', '', labels.ifsc, slot(prefix + 'bank-ifsc', b.ifsc, 'font-weight:700'),
      labels.branch ? [labels.branch, slot(prefix + 'bank-branch', b.branch)] : null));
}

function qrPanel(ctx, prefix, key, texts, style) {
  if (!ctx.qrLink) return null;
  return el('div', 'display:flex;gap:10px;align-items:center;' + style, qrBox(ctx),
    el('div', '', ...texts, el('div', 'font-family:monospace;font-weight:700', slot(prefix + key, ctx.payee))));
}

function boxedLayout(ctx) {
  const t = ctx.totals;
  const row = (label, value) => el('div', 'display:flex;justify-content:space-between;border-bottom:1px dashed #ccc;padding:3px 0',
    el('span', '', label), value);
  return el('div', 'position:relative;border:2px solid #000;padding:16px;color:#0F172A',
    watermarkOverlay(ctx),
    el('div', 'text-align:center;border-bottom:2px solid #000;padding-bottom:8px',
      el('div', 'font-size:18px;font-weight:900;letter-spacing:1px;text-transform:uppercase', slot('boxed-doc-title', ctx.heading)),
      el('div', 'font-size:10px;color:#444', '(Issued under Section 31 of Central Goods and Services Tax Act, 2017)')),
    el('div', 'display:grid;grid-template-columns:1.2fr 1fr;border-bottom:2px solid #000',
      el('div', 'border-right:1px solid #000;padding:8px', logoImage(ctx),
        el('div', 'font-size:16px;font-weight:900', slot('boxed-comp-name', ctx.companyName)),
        el('div', 'font-size:11px;color:#333', slot('boxed-comp-sub', ctx.companySub)),
        el('div', '', 'GSTIN/UIN: ', slot('boxed-comp-gstin', ctx.gstin, 'font-weight:700')),
        el('div', '', 'State Name: ', bold(ctx.companyState), ', Code: ', bold(ctx.companyCode))),
      el('div', 'font-size:11px;padding:8px',
        row('Invoice No:', slot('boxed-inv-no', ctx.number, 'font-weight:700')),
        row('Dated:', slot('boxed-inv-date', ctx.date, 'font-weight:700')),
        ctx.paymentTerms ? row('Terms of Payment:', ctx.paymentTerms) : null,
        row('Place of Supply:', bold(ctx.placeOfSupply)))),
    el('div', 'border:1px solid #000;background:#FAFAFA;padding:8px;margin:10px 0',
      el('div', 'font-size:10px;font-weight:800;text-transform:uppercase', 'Billed To (Buyer / Recipient):'),
      el('div', 'font-size:14px;font-weight:800', slot('boxed-buyer-name', ctx.party)),
      el('div', 'font-size:11px;color:#444', slot('boxed-buyer-desc', ctx.buyerLine))),
    itemsTable(ctx, { sno: 'Sl', name: 'Description of Goods', hsn: 'HSN/SAC', qty: 'Quantity', unit: 'Unit',
      rate: 'Rate (₹)', amount: 'Amount (₹)', table: 'border:1px solid #000', headRow: 'background:#F1F5F9;border-bottom:2px solid #000',
      headCell: 'border-right:1px solid #000', cell: 'border-right:1px solid #000' }),
    el('div', 'display:grid;grid-template-columns:1.2fr 0.8fr;gap:16px;margin-top:12px',
      el('div', '',
        bankLines(ctx, 'boxed-', { title: bold("COMPANY'S BANK DETAILS"), name: 'Bank Name: ', acc: 'A/c No: ', ifsc: 'IFSC: ',
          branch: ' | Branch: ' }, 'border:1px solid #000;font-size:11px;padding:8px;margin-bottom:8px'),
        qrPanel(ctx, 'boxed-', 'upi-vpa', [el('div', 'font-weight:700', 'SCAN & PAY VIA UPI'), el('div', '', 'Scan with PhonePe / GPay / Paytm')],
          'border:1px solid #000;padding:8px;margin-bottom:8px'),
        ctx.terms ? el('div', 'font-size:9px;color:#444', bold('Terms & Conditions:'), el('br'), termsSlot('boxed-terms', ctx.terms)) : null),
      el('div', '',
        el('div', 'border:1px solid #000;background:#FAFAFA;font-size:11px;padding:8px',
          ...totalsLines(ctx, { taxable: 'Taxable Value:', igst: 'Integrated GST', cgst: 'Central GST', sgst: 'State GST' },
            'display:flex;justify-content:space-between;padding:2px 0'),
          el('div', 'border-top:2px solid #000;margin-top:6px;padding-top:6px;display:flex;justify-content:space-between;font-size:15px;font-weight:900',
            el('span', '', 'Total Amount:'), moneyCell('calc-total-val', t.total))),
        signatureBlock(ctx, 'boxed-', { box: 'border:1px solid #000;border-top:none;text-align:center;padding:8px', space: 25,
          labelStyle: 'font-weight:700;font-size:11px;border-top:1px dashed #666;padding-top:4px' }))));
}

function royalLayout(ctx) {
  const t = ctx.totals;
  const logo = logoImage(ctx);
  return el('div', 'position:relative;border:' + borderCss(ctx) + ';color:#0F172A',
    watermarkOverlay(ctx),
    el('div', 'background:' + ctx.accent + ';color:#fff;padding:24px 28px;display:flex;justify-content:space-between;gap:16px',
      el('div', 'color:#fff', logo ? el('div', 'background:#fff;display:inline-block;padding:4px;border-radius:6px', logo) : null,
        el('div', 'font-size:22px;font-weight:900;letter-spacing:-0.5px', slot('royal-comp-name', ctx.companyName)),
        el('div', '', slot('royal-comp-sub', ctx.companySub)),
        el('div', 'font-size:11px;opacity:0.9', 'GSTIN: ', slot('royal-comp-gstin', ctx.gstin, 'font-weight:700'))),
      el('div', 'text-align:right;color:#fff',
        el('div', 'font-size:20px;font-weight:900;letter-spacing:1px;text-transform:uppercase', slot('royal-doc-title', ctx.heading)),
        el('div', '', '# ', slot('royal-inv-no', ctx.number)),
        el('div', '', 'Date: ', slot('royal-inv-date', ctx.date)))),
    el('div', 'padding:' + ctx.pad + 'px',
      el('div', 'display:grid;grid-template-columns:1fr 1fr;gap:16px;border-bottom:1px solid #E2E8F0;padding-bottom:12px;margin-bottom:12px',
        el('div', '', el('div', 'font-size:10px;font-weight:800;color:#64748B;text-transform:uppercase', 'INVOICE ISSUED TO'),
          el('div', 'font-size:15px;font-weight:800', slot('royal-buyer-name', ctx.party)),
          el('div', 'color:#64748B', slot('royal-buyer-sub', ctx.buyerLine))),
        el('div', 'background:#F8FAFC;padding:10px;border-radius:6px',
          el('div', '', 'Place of Supply: ', bold(ctx.placeOfSupply)),
          ctx.paymentTerms ? el('div', '', 'Payment Terms: ', bold(ctx.paymentTerms)) : null)),
      itemsTable(ctx, { sno: '#', name: 'Description of Goods', hsn: 'HSN/SAC', hsnWidth: 75, qty: 'Qty', unit: 'Unit',
        rate: 'Rate (₹)', amount: 'Amount (₹)', headRow: 'background:' + ctx.accent + ';color:#fff;text-transform:uppercase' }),
      el('div', 'display:grid;grid-template-columns:1fr 1fr;gap:24px;margin-top:14px',
        el('div', '',
          bankLines(ctx, 'royal-', { title: el('div', 'color:#1E3A8A;font-weight:700', '🏦 BANK PAYMENT DETAILS'), name: 'Bank Name: ',
            acc: 'Account No: ', ifsc: 'IFSC: ', branch: ' | Branch: ' }, 'background:#F8FAFC;padding:10px;margin-bottom:8px'),
          qrPanel(ctx, 'royal-', 'upi', [el('div', 'font-weight:700', 'Scan to Pay with UPI'),
            el('div', 'color:#64748B', 'For the invoice total')], 'margin-bottom:8px'),
          ctx.terms ? el('div', '', bold('Terms & Conditions:'), el('br'), termsSlot('royal-terms', ctx.terms)) : null),
        el('div', '',
          el('div', 'background:#F8FAFC;padding:10px',
            ...totalsLines(ctx, { taxable: 'Taxable Value:', igst: 'IGST', cgst: 'CGST', sgst: 'SGST', taxStyle: ';color:#64748B' },
              'display:flex;justify-content:space-between;padding:2px 0'),
            el('div', 'border-top:2px solid ' + ctx.accent + ';margin-top:6px;padding-top:6px;display:flex;justify-content:space-between;font-size:16px;font-weight:900;color:' + ctx.accent,
              el('span', '', 'TOTAL AMOUNT:'), moneyCell('calc-total-val', t.total))),
          signatureBlock(ctx, 'royal-', { box: 'border:1px dashed #CBD5E1;padding:10px;margin-top:10px;text-align:center',
            labelStyle: 'font-weight:700' })))));
}

function minimalLayout(ctx) {
  const t = ctx.totals;
  return el('div', 'position:relative;padding:' + ctx.pad + 'px;color:#18181B',
    watermarkOverlay(ctx),
    el('div', 'display:flex;justify-content:space-between;gap:16px;margin-bottom:16px',
      el('div', '',
        el('div', 'font-size:38px;font-weight:900;letter-spacing:-1.5px;text-transform:uppercase', slot('min-doc-title', 'INVOICE')),
        el('div', 'font-size:14px;font-weight:800', slot('min-comp-name', ctx.companyName)),
        el('div', '', slot('min-comp-sub', ctx.companySub)),
        el('div', 'color:#71717A', 'GSTIN: ', slot('min-comp-gstin', ctx.gstin))),
      el('div', 'text-align:right', logoImage(ctx),
        el('div', '', 'Invoice No: ', slot('min-inv-no', ctx.number, 'font-weight:700')),
        el('div', '', 'Date: ', slot('min-inv-date', ctx.date)))),
    el('div', 'display:grid;grid-template-columns:1fr 1fr;border-top:2px solid #18181B;border-bottom:1px solid #E4E4E7;padding:10px 0;margin-bottom:12px',
      el('div', '', el('div', 'font-size:10px;font-weight:800;color:#A1A1AA', 'ISSUED TO'),
        el('div', 'font-size:14px;font-weight:800', slot('min-buyer-name', ctx.party)),
        el('div', '', slot('min-buyer-sub', ctx.buyerLine))),
      el('div', 'text-align:right', el('div', '', 'Place of Supply: ', bold(ctx.placeOfSupply)),
        ctx.paymentTerms ? el('div', '', 'Payment Terms: ', bold(ctx.paymentTerms)) : null)),
    itemsTable(ctx, { sno: '#', snoAlign: 'left', name: 'Description', hsn: 'HSN/SAC', hsnWidth: 75, qty: 'Qty', unit: 'Unit',
      rate: 'Rate (₹)', amount: 'Amount (₹)', headRow: 'border-bottom:2px solid #18181B' }),
    el('div', 'display:flex;justify-content:space-between;gap:16px;margin-top:14px',
      el('div', 'max-width:50%',
        ctx.bank.shown ? el('div', 'margin-bottom:8px', bold('Payment Details:'),
          el('div', '', 'Bank: ', slot('min-bank-name', ctx.bank.name)),
          el('div', '', 'Account: ', slot('min-bank-acc', ctx.bank.acc), ' | IFSC: ', slot('min-bank-ifsc', ctx.bank.ifsc))) : null,
        qrPanel(ctx, 'min-', 'upi', [el('div', 'font-weight:700', 'UPI Scan & Pay:')], 'margin-bottom:8px'),
        ctx.terms ? el('div', 'font-size:9px;color:#71717A', termsSlot('min-terms', ctx.terms)) : null),
      el('div', 'width:240px;text-align:right;font-size:12px',
        ...totalsLines(ctx, { taxable: 'Subtotal:', igst: 'IGST', cgst: 'CGST', sgst: 'SGST' },
          'display:flex;justify-content:space-between;padding:2px 0').map((row) => {
          // The minimal layout names the taxes without their rates.
          const label = row.firstChild;
          label.textContent = label.textContent.replace(/ \([^)]*%\)/, '');
          return row;
        }),
        el('div', 'border-top:2px solid #18181B;margin-top:6px;padding-top:6px;display:flex;justify-content:space-between;font-size:18px;font-weight:900',
          el('span', '', 'Total:'), moneyCell('calc-total-val', t.total)),
        signatureBlock(ctx, 'min-', { box: 'margin-top:16px', plainCompany: true, companyStyle: 'font-size:10px;color:#71717A',
          space: 20, labelStyle: 'border-top:1px solid #18181B;padding-top:4px' }))));
}

function cyberLayout(ctx) {
  const t = ctx.totals;
  return el('div', 'position:relative;border:2px solid ' + ctx.accent + ';border-radius:8px;background:#09090B;color:#FAFAFA;padding:' + ctx.pad + 'px',
    watermarkOverlay(ctx),
    el('div', 'display:flex;justify-content:space-between;gap:16px;border-bottom:1px solid #27272A;padding-bottom:12px;margin-bottom:12px',
      el('div', '',
        el('div', 'font-size:20px;font-weight:900;letter-spacing:1px;color:' + ctx.accent, slot('cyber-doc-title', 'CYBER // INVOICE')),
        el('div', 'font-size:15px;font-weight:800', slot('cyber-comp-name', ctx.companyName)),
        el('div', 'color:#A1A1AA', 'GSTIN: ', slot('cyber-comp-gstin', ctx.gstin))),
      el('div', 'text-align:right', logoImage(ctx),
        el('div', 'font-size:12px;font-family:monospace;color:#A1A1AA', 'ID: ', slot('cyber-inv-no', ctx.number, 'color:#fff;font-weight:700')),
        el('div', 'font-size:12px;font-family:monospace;color:#A1A1AA', 'DATE: ', slot('cyber-inv-date', ctx.date)))),
    el('div', 'margin-bottom:12px', el('div', 'font-weight:800', slot('cyber-party-name', ctx.party)),
      el('div', 'color:#A1A1AA', slot('cyber-party-sub', ctx.buyerLine)),
      el('div', 'color:#A1A1AA', 'Place of Supply: ', ctx.placeOfSupply)),
    itemsTable(ctx, { sno: '#', name: 'Item & Service Description', hsn: 'HSN', qty: 'Qty', unit: 'Unit', rate: 'Rate (₹)',
      amount: 'Amount (₹)', headRow: 'color:' + ctx.accent + ';border-bottom:1px solid ' + ctx.accent, snoColor: '#A1A1AA',
      cell: 'border-bottom:1px solid #27272A' }),
    el('div', 'display:grid;grid-template-columns:1fr 1fr;gap:16px;margin-top:14px',
      el('div', '',
        ctx.bank.shown ? el('div', 'background:#18181B;padding:10px;margin-bottom:8px',
          el('div', 'color:' + ctx.accent + ';font-weight:700', 'BANK DETAILS'),
          slot('cyber-bank-name', ctx.bank.name), ' | A/C: ', slot('cyber-bank-acc', ctx.bank.acc),
          ' | IFSC: ', slot('cyber-bank-ifsc', ctx.bank.ifsc)) : null,
        ctx.qrLink ? el('div', 'display:inline-flex;gap:10px;align-items:center;background:#fff;color:#000;padding:8px;border-radius:6px',
          qrBox(ctx), el('div', '', el('div', 'font-weight:700', 'SCAN TO PAY'), slot('cyber-upi', ctx.payee, 'color:#000'))) : null),
      el('div', 'background:#18181B;padding:10px;text-align:right',
        el('div', 'color:#A1A1AA;font-size:12px', 'Taxable: ', moneyCell('calc-subtotal-val', t.subtotal)),
        el('div', 'font-size:20px;font-weight:900;color:' + ctx.accent, 'TOTAL: ', moneyCell('calc-total-val', t.total)),
        ctx.sign.shown ? el('div', 'border-top:1px dashed #3F3F46;margin-top:16px;padding-top:6px;color:#A1A1AA',
          slot('cyber-sign', ctx.sign.label)) : null)));
}

function corporateLayout(ctx) {
  const t = ctx.totals;
  const bank = ctx.bank;
  const grid = (label, value) => [el('span', 'color:#64748B', label), value];
  return el('div', 'position:relative;border:' + borderCss(ctx) + ';padding:' + ctx.pad + 'px;min-height:550px;color:#0F172A',
    watermarkOverlay(ctx),
    el('div', 'display:flex;justify-content:space-between;gap:16px;border-bottom:2px solid ' + ctx.accent + ';padding-bottom:12px;margin-bottom:12px',
      el('div', '', logoImage(ctx),
        el('div', 'color:' + ctx.accent + ';font-size:18px;font-weight:800;letter-spacing:-0.5px', slot('corp-comp-name', ctx.companyName)),
        el('div', 'color:#475569;font-size:11px', slot('corp-comp-sub', ctx.companySub)),
        el('div', '', 'GSTIN: ', slot('corp-comp-gstin', ctx.gstin, 'font-weight:700'), ' | State: ', bold(ctx.companyStateLine))),
      el('div', 'text-align:right',
        el('div', 'display:inline-block;background:' + ctx.accent + ';color:#fff;font-size:13px;font-weight:800;text-transform:uppercase;padding:4px 12px;border-radius:999px',
          slot('corp-doc-title', ctx.heading)),
        el('div', '', 'Invoice No: ', slot('corp-inv-no', ctx.number, 'font-weight:700')),
        el('div', '', 'Invoice Date: ', slot('corp-inv-date', ctx.date, 'font-weight:700')),
        el('div', 'color:#64748B', 'Original for Recipient'))),
    el('div', 'display:grid;grid-template-columns:1.2fr 0.8fr;gap:16px;border-bottom:1px solid #E2E8F0;padding-bottom:12px;margin-bottom:12px',
      el('div', '',
        el('div', 'font-size:10px;font-weight:700;color:#64748B;text-transform:uppercase', 'BILLED TO (BUYER DETAILS)'),
        el('div', 'font-size:13px;font-weight:800', slot('corp-party-name', ctx.party)),
        el('div', '', slot('corp-buyer-type', ctx.buyerLine)),
        el('div', '', 'Place of Supply: ', bold(ctx.placeOfSupplyLong))),
      el('div', 'background:#F8FAFC;padding:10px;border-radius:6px',
        ctx.paymentTerms ? el('div', '', 'Payment Terms: ', bold(ctx.paymentTerms)) : null,
        el('div', '', 'Reverse Charge: ', bold('No')))),
    itemsTable(ctx, { sno: '#', name: 'Description of Goods / Services', hsn: 'HSN/SAC', qty: 'Qty', unit: 'Unit',
      rate: 'Rate (₹)', amount: 'Amount (₹)', headRow: 'background:' + ctx.accent + ';color:#fff;text-transform:uppercase' }),
    el('div', 'display:grid;grid-template-columns:1fr 1fr;gap:20px;margin-top:14px',
      el('div', '',
        bank.shown ? el('div', 'background:#F8FAFC;padding:10px;margin-bottom:8px',
          el('div', 'font-size:10px;font-weight:700;text-transform:uppercase;margin-bottom:6px', '🏦 Company Bank Details (NEFT / RTGS)'),
          el('div', 'display:grid;grid-template-columns:auto 1fr;gap:2px 8px',
            ...grid('Bank Name:', slot('corp-bank-name', bank.name, 'font-weight:700')),
            ...grid('A/c No:', slot('corp-bank-acc', bank.acc, 'font-weight:700')),
            ...grid('IFSC Code:', slot('corp-bank-ifsc', bank.ifsc, 'font-weight:700')),
            ...grid('Branch:', slot('corp-bank-branch', bank.branch)))) : null,
        ctx.qrLink ? el('div', 'display:flex;gap:10px;align-items:center;background:#fff;border:1px solid #E2E8F0;padding:8px;margin-bottom:8px',
          qrBox(ctx), el('div', '', el('div', 'font-weight:700', 'Instant Scan & Pay'),
            el('div', 'font-size:10px;color:#64748B', 'UPI QR code for the invoice total.'),
            (() => { const badge = el('span', '', slot('corp-upi', ctx.payee, 'color:#0F172A;font-weight:700')); badge.className = 'invoice-upi-badge'; return badge; })())) : null,
        ctx.terms ? el('div', '', bold('Terms & Conditions:'), el('br'), termsSlot('corp-terms', ctx.terms)) : null),
      el('div', '',
        el('div', 'background:#F8FAFC;padding:10px',
          ...totalsLines(ctx, { taxable: 'Taxable Value:', igst: 'Output IGST', cgst: 'Output CGST', sgst: 'Output SGST' },
            'display:flex;justify-content:space-between;padding:2px 0'),
          el('div', 'border-top:2px solid ' + ctx.accent + ';margin-top:6px;padding-top:6px;display:flex;justify-content:space-between;font-size:15px;font-weight:800',
            el('span', '', 'TOTAL AMOUNT:'), moneyCell('calc-total-val', t.total, 'color:' + ctx.accent)),
          el('div', 'font-size:10px;color:#64748B;text-align:right;margin-top:4px', 'Amount in Words: ',
            (() => { const words = el('span', '', amountInIndianWords(t.total)); words.className = 'calc-words-val'; return words; })())),
        signatureBlock(ctx, 'corp-', { box: 'border:1px dashed #CBD5E1;min-height:75px;padding:10px;margin-top:10px;text-align:center',
          space: 20, labelStyle: 'border-top:1px solid #94A3B8;padding-top:4px' }))));
}
