// The invoice designer: templates, the inspector's controls and their saved
// configuration, the logo, and the voucher the sheet shows.

const INVOICE_CONFIG_KEY = 'zelvora_invoice_template_config';
const INVOICE_LOGO_KEY = 'zelvora_custom_invoice_logo';
const DEFAULT_LOGO_SRC = '/assets/icon.png';
const SYSTEM_FONT_STACK = "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif";
const COURIER_FONT_STACK = "'Courier New', Courier, monospace";

let currentTemplateId = 'corporate-modern';
// The newest day-book voucher, read whole for a designer opened without one.
let designerLatestVoucher = null;
let designerLatestLoading = null;

// id, card name, sub-title, miniature label, accent, font, border, paper,
// miniature (ground, rule, word, amount, extra style).
const INVOICE_TEMPLATES = [
  ['corporate-modern', 'Corporate Modern', 'Teal Clean Header', 'INVOICE', '#0D9488', null, 'accent-solid', null,
    ['#F0FDFA', '3px solid #0D9488', 'Goods', '₹18.5k', '']],
  ['minimal-black', 'White & Black Minimal', 'Transportation / Bold', 'INVOICE', '#18181B', SYSTEM_FONT_STACK,
    'clean-none', null, ['#FAFAFA', '3px solid #18181B', 'Transport', '₹18.5k', '']],
  ['bold-royal', 'Blue Bold Corporate', 'Solid Navy Block', 'TAX INVOICE', '#1E3A8A', null, 'accent-solid', null,
    ['#1E3A8A', 'none', 'Executive', '₹18.5k', 'color:#fff']],
  ['architecture-grid', 'Architecture Grid', 'Heavy Boxed Rules', 'ARCH // INVOICE', '#000000', COURIER_FONT_STACK,
    'boxed-frame', null, ['#FFFFFF', 'none', 'GRID', '₹18,500', 'border:1px solid #000;font-family:monospace']],
  ['emerald-accounting', 'Green Accounting', 'CA & Tax Standard', 'ACCOUNTING', '#16A34A', null, 'accent-solid', null,
    ['#F0FDF4', '3px solid #16A34A', 'Audit Tax', '₹18.5k', '']],
  ['classic-boxed', 'Classic Enterprise Boxed', 'Statutory Double Border', 'TAX INVOICE', '#000000', null,
    'boxed-frame', null, ['#FFFFFF', 'none', 'GSTIN/HSN/TAX', '', 'border:2px solid #000;font-family:serif;text-align:center']],
  ['luxury-editorial', 'Beige & Luxury Serif', 'Warm Editorial Style', 'Invoice', '#78350F',
    "'Playfair Display', Georgia, serif", 'accent-double', null,
    ['#FDFBF7', '2px solid #78350F', 'Atelier', '₹18.5k', 'font-family:serif;font-style:italic']],
  ['cyber-dark', 'Cyber Dark Slate', 'Modern Tech Theme', 'CYBER//INV', '#22C55E', null, 'clean-none', null,
    ['#09090B', '3px solid #22C55E', 'Dark', '₹18.5k', 'color:#22C55E']],
  ['warm-amber', 'Orange & Black Corp', 'Medical / Healthcare', 'ORANGE MEDICAL', '#EA580C', null, null, null,
    ['#FFFBEB', '3px solid #EA580C', 'Pharma', '₹18.5k', '']],
  ['crimson-express', 'White & Red Express', 'Logistics Delivery', 'EXPRESS SHIP', '#DC2626', null, null, null,
    ['#FEF2F2', '3px solid #DC2626', 'Logistics', '₹18.5k', '']],
  ['compact-thermal', 'Compact Thermal Slip', 'POS 80mm / 58mm', 'RECEIPT // 80MM', '#000000', COURIER_FONT_STACK,
    null, 'thermal-3', ['#FFFFFF', 'none', 'POS SLIP', '₹18.5k', 'border:1px dashed #000;font-family:monospace']],
];

const ACCENT_SWATCHES = [
  ['#0D9488', 'Teal Trust'], ['#2563EB', 'Royal Cobalt'], ['#0F172A', 'Obsidian Black'],
  ['#16A34A', 'Emerald Green'], ['#EA580C', 'Sunset Amber'], ['#DC2626', 'Crimson Red'],
  ['#7C3AED', 'Purple Creative'], ['#B45309', 'Luxury Gold'],
];

// Member, control id, kind, default (null: the control's first option).
const INVOICE_CONFIG_MEMBERS = [
  ['mode', 'bill-mode-sel', 'text', 'a4'],
  ['docTitle', 'bill-doc-title', 'text', 'TAX INVOICE'],
  ['accentColor', 'bill-accent-color', 'text', '#0D9488'],
  ['fontFamily', 'bill-font-family', 'text', SYSTEM_FONT_STACK],
  ['borderStyle', 'bill-border-style', 'text', 'accent-solid'],
  ['watermarkPreset', 'bill-watermark-preset', 'text', 'NONE'],
  ['watermarkText', 'bill-watermark-text', 'text', ''],
  ['watermarkOpacity', 'bill-watermark-opacity', 'text', '0.08'],
  ['logoPos', 'bill-logo-pos', 'text', 'left'],
  ['logoSize', 'bill-logo-size', 'text', '65'],
  ['showQr', 'bill-show-qr', 'bool', true],
  ['upi', 'bill-upi-id', 'text', ''],
  ['showBank', 'bill-show-bank', 'bool', true],
  ['bankName', 'bill-bank-name', 'text', ''],
  ['bankAcc', 'bill-bank-acc', 'text', ''],
  ['bankIfsc', 'bill-bank-ifsc', 'text', ''],
  ['bankBranch', 'bill-bank-branch', 'text', ''],
  ['showSno', 'bill-col-sno', 'bool', true],
  ['showHsn', 'bill-col-hsn', 'bool', true],
  ['showUnit', 'bill-col-unit', 'bool', true],
  ['showGst', 'bill-col-gst', 'bool', true],
  ['showSign', 'bill-show-sign', 'bool', true],
  ['signLabel', 'bill-sign-label', 'text', 'Authorized Signatory'],
  ['terms', 'bill-terms', 'text', ''],
];

function buildDesignerCards() {
  const grid = byId('template-grid');
  if (grid && !grid.childElementCount) {
    for (const [id, name, sub, label, accent, , , , mini] of INVOICE_TEMPLATES) {
      const [ground, rule, word, amount, extra] = mini;
      const card = document.createElement('div');
      card.className = 'template-card' + (id === currentTemplateId ? ' active' : '');
      card.id = 'tpl-card-' + id;
      card.dataset.templateId = id;
      card.addEventListener('click', () => selectTemplate(id));
      const badge = document.createElement('span');
      badge.className = 'template-badge';
      badge.textContent = 'ACTIVE';
      const miniature = document.createElement('div');
      miniature.className = 'template-mini';
      miniature.style.cssText = 'background:' + ground + ';border-top:' + rule + ';' + extra;
      const miniLabel = document.createElement('div');
      miniLabel.className = 'template-mini-label';
      miniLabel.style.color = accent === '#000000' || ground === '#1E3A8A' ? '' : accent;
      miniLabel.textContent = label;
      const miniLine = document.createElement('div');
      miniLine.className = 'template-mini-line';
      miniLine.textContent = word + (amount ? ' ' + amount : '');
      miniature.append(miniLabel, miniLine);
      const title = document.createElement('div');
      title.className = 'template-name';
      title.textContent = name;
      const subtitle = document.createElement('div');
      subtitle.className = 'template-sub';
      subtitle.textContent = sub;
      card.append(badge, miniature, title, subtitle);
      grid.appendChild(card);
    }
  }
  const swatches = byId('accent-swatches');
  if (swatches && !swatches.childElementCount) {
    for (const [hex, name] of ACCENT_SWATCHES) {
      const swatch = document.createElement('button');
      swatch.type = 'button';
      swatch.className = 'accent-swatch';
      swatch.title = name;
      swatch.style.background = hex;
      swatch.addEventListener('click', () => setAccentColor(hex));
      swatches.appendChild(swatch);
    }
  }
}

function switchStudioTab(name) {
  for (const tab of ['templates', 'design', 'content', 'branding']) {
    const on = tab === name;
    const button = byId('tab-btn-' + tab);
    const panel = byId('panel-' + tab);
    if (button) button.classList.toggle('active', on);
    if (panel) panel.classList.toggle('active', on);
  }
}

function markActiveTemplateCard(id) {
  document.querySelectorAll('.template-card').forEach((card) => card.classList.remove('active'));
  const card = byId('tpl-card-' + id);
  if (card) card.classList.add('active');
}

function setControlValue(id, value) {
  const control = byId(id);
  if (control) control.value = value;
}

function selectTemplate(id) {
  const template = INVOICE_TEMPLATES.find((t) => t[0] === id);
  currentTemplateId = id;
  markActiveTemplateCard(id);
  if (template) {
    const [, , , , accent, font, border, paper] = template;
    setAccentColor(accent);
    if (font) setControlValue('bill-font-family', font);
    if (border) setControlValue('bill-border-style', border);
    if (paper) setControlValue('bill-mode-sel', paper);
  }
  const mode = byId('bill-mode-sel');
  if (id !== 'compact-thermal' && mode && mode.value.startsWith('thermal')) mode.value = 'a4';
  renderInvoicePreview();
  showToast('✨ Switched to template: ' + id);
}

function setAccentColor(hex) {
  if (!hex) return;
  setControlValue('bill-accent-color', hex);
  setControlValue('bill-accent-hex', hex);
  renderInvoicePreview();
}

function onWatermarkPresetChange() {
  const preset = byId('bill-watermark-preset');
  const value = preset ? preset.value : 'NONE';
  if (value === 'NONE') setControlValue('bill-watermark-text', '');
  else if (value !== 'CUSTOM') setControlValue('bill-watermark-text', value);
  renderInvoicePreview();
}

function toggleBankControls() {
  const box = byId('bill-show-bank');
  const group = byId('bill-bank-group');
  if (group) group.style.display = !box || box.checked ? '' : 'none';
  renderInvoicePreview();
}

function toggleQrControls() {
  const box = byId('bill-show-qr');
  const group = byId('bill-upi-group');
  if (group) group.style.display = !box || box.checked ? '' : 'none';
  renderInvoicePreview();
}

function readInvoiceConfig() {
  const config = { templateId: currentTemplateId };
  for (const [member, id, kind, fallback] of INVOICE_CONFIG_MEMBERS) {
    const control = byId(id);
    if (kind === 'bool') config[member] = control ? control.checked : fallback;
    else config[member] = control && control.value !== '' ? control.value : fallback;
  }
  return config;
}

function saveInvoiceTemplate() {
  storageSet(INVOICE_CONFIG_KEY, JSON.stringify(readInvoiceConfig()));
  writeInvoiceOverrideStore();
  showToast('💾 Studio Template & On-Canvas Edits saved as system default!');
}

function setLogoPreview(src, label) {
  const img = byId('bill-logo-preview-img');
  if (img) {
    if (src) img.src = src;
    else img.removeAttribute('src');
  }
  setText('bill-logo-name', label);
}

function loadInvoiceTemplateConfig() {
  buildDesignerCards();
  const text = storageGet(INVOICE_CONFIG_KEY, null);
  if (text) {
    try {
      const config = JSON.parse(text);
      if (typeof config.templateId === 'string' && config.templateId) {
        currentTemplateId = config.templateId;
        markActiveTemplateCard(config.templateId);
      }
      for (const [member, id, kind] of INVOICE_CONFIG_MEMBERS) {
        const value = config[member];
        const control = byId(id);
        if (!control) continue;
        if (kind === 'bool') {
          if (typeof value === 'boolean') control.checked = value;
        } else if (typeof value === 'string' && value !== '') {
          if (member === 'accentColor') setAccentColor(value);
          else control.value = value;
        }
      }
    } catch (e) {
      console.error('Error loading template config:', e);
    }
  }
  const logo = storageGet(INVOICE_LOGO_KEY, null);
  if (logo === 'NONE') setLogoPreview(null, 'No Logo');
  else if (logo) setLogoPreview(logo, 'Custom Logo');
  toggleBankControls();
  toggleQrControls();
}

function resetInvoiceTemplate() {
  storageRemove(INVOICE_CONFIG_KEY);
  storageRemove(INVOICE_LOGO_KEY);
  storageRemove(INVOICE_OVERRIDES_KEY);
  invoiceTextOverrides = {};
  selectTemplate('corporate-modern');
  setLogoPreview(DEFAULT_LOGO_SRC, 'Active Logo (Default)');
  showToast('Reset template and text overrides to factory defaults');
}

function openLogoChooser() {
  const input = byId('bill-logo-input');
  if (input) input.click();
}

function onCustomLogoChosen(input) {
  const file = input && input.files && input.files[0];
  if (!file) return;
  const reader = new FileReader();
  reader.onload = () => {
    const url = String(reader.result);
    storageSet(INVOICE_LOGO_KEY, url);
    if (storageGet(INVOICE_LOGO_KEY, null) !== url) {
      showToast('Logo image is too large to keep in this browser', 'error');
      return;
    }
    const name = Array.from(file.name);
    setLogoPreview(url, name.slice(0, 15).join('') + (name.length > 15 ? '...' : ''));
    renderInvoicePreview();
    showToast('✅ Custom company logo loaded and applied!');
  };
  reader.readAsDataURL(file);
}

function resetDefaultLogo() {
  storageRemove(INVOICE_LOGO_KEY);
  setLogoPreview(DEFAULT_LOGO_SRC, 'Active Logo (Default)');
  renderInvoicePreview();
  showToast('Restored Zelvora default logo');
}

function removeCustomLogo() {
  storageSet(INVOICE_LOGO_KEY, 'NONE');
  setLogoPreview(null, 'No Logo');
  renderInvoicePreview();
  showToast('Logo removed from invoice layout');
}

const DESIGNER_VOUCHER_CHOICES = 100;

function populateVoucherSelectForPrint() {
  const select = byId('bill-vch-sel');
  if (!select) return;
  const rows = Array.isArray(allDayBookItems) ? allDayBookItems : [];
  // After a change of company the loaded voucher is another company's.
  if (selectedVoucherForPrint && selectedVoucherForPrint.company_id && selectedVoucherForPrint.company_id !== activeCompanyId()) {
    selectedVoucherForPrint = null;
  }
  if (!rows.length) {
    select.replaceChildren(new Option('-- No Recorded Vouchers --', ''));
  } else {
    // The newest vouchers, and the chosen one wherever it stands: a big
    // book's every voucher would make a list nobody scrolls.
    const chosen = selectedVoucherForPrint && selectedVoucherForPrint.id != null ? String(selectedVoucherForPrint.id) : null;
    const offered = rows.slice(0, DESIGNER_VOUCHER_CHOICES);
    if (chosen && !offered.some((row) => String(row.id) === chosen)) {
      const row = rows.find((r) => String(r.id) === chosen);
      if (row) offered.push(row);
    }
    select.replaceChildren(...offered.map((row) => new Option(
      row.voucher_number + ' (' + row.voucher_type + ') - ' + row.party_name + ' [' + formatMoney(row.amount) + ' · ' + formatDate(row.date) + ']',
      String(row.id))));
  }
  if (selectedVoucherForPrint && selectedVoucherForPrint.id != null) select.value = String(selectedVoucherForPrint.id);
  // A reloaded day book may have a new newest voucher.
  if (designerLatestVoucher && rows.length && String(rows[0].id) !== String(designerLatestVoucher.id)) {
    designerLatestVoucher = null;
  }
}

function fetchVoucherRecord(id) {
  return apiRequest('GET', '/api/vouchers/' + encodeURIComponent(String(id)));
}

function applyLoadedVoucher(voucher) {
  selectedVoucherForPrint = voucher;
  invoiceItemsList = null;
  invoiceItemsVoucherKey = null;
}

async function onVoucherSelectChange() {
  const select = byId('bill-vch-sel');
  const id = select ? select.value : '';
  if (!id) return;
  try {
    applyLoadedVoucher(await fetchVoucherRecord(id));
    renderInvoicePreview();
  } catch (e) {
    // A refused voucher leaves the sheet as it was.
    if (!isFailedReply(e)) console.error('Voucher load error:', e);
  }
}

async function printSpecificVoucher(id) {
  try {
    applyLoadedVoucher(await fetchVoucherRecord(id));
  } catch (e) {
    if (isFailedReply(e)) showToast('Could not load voucher details', 'error');
    else showToast('Error loading voucher: ' + (e && e.message ? e.message : e), 'error');
    return;
  }
  setControlValue('bill-vch-sel', String(id));
  openView('billdesigner');
}

// The voucher the sheet shows: the loaded one; else the newest of the day
// book, read whole in the background (null meanwhile: `loading`); else none.
function designerShownVoucher() {
  if (selectedVoucherForPrint) return selectedVoucherForPrint;
  const rows = Array.isArray(allDayBookItems) ? allDayBookItems : [];
  if (!rows.length) return null;
  const first = rows[0];
  if (designerLatestVoucher && String(designerLatestVoucher.id) === String(first.id)) return designerLatestVoucher;
  return { id: first.id, voucher_number: first.voucher_number, date: first.date, party_ledger_name: first.party_name,
    total_amount: first.amount, summary: true };
}

function ensureLatestVoucherLoaded() {
  const shown = designerShownVoucher();
  if (!shown || !shown.summary) return false;
  const id = shown.id;
  if (designerLatestLoading === id) return true;
  designerLatestLoading = id;
  fetchVoucherRecord(id).then((voucher) => {
    designerLatestVoucher = voucher;
  }, (e) => {
    console.error('Voucher load error:', e);
    designerLatestVoucher = { ...shown, summary: false };
  }).finally(() => {
    designerLatestLoading = null;
    renderInvoicePreview();
  });
  return true;
}
