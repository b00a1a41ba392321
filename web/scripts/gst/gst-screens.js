// The GST view (a return-month chooser driving the GSTR-1 preview and
// download, GSTR-3B tables 3.1 and 4 and the lines to fix) and the e-way
// bill dialog. The server builds every figure.

const GST_MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
  'October', 'November', 'December'];

// "122026" -> "December 2026".
function gstPeriodLabel(fp) {
  const month = Number(String(fp).slice(0, 2));
  return (GST_MONTHS[month - 1] || fp) + ' ' + String(fp).slice(2);
}

// The return month the GST screen shows: the chooser's, else none (the
// server then takes the newest month with vouchers).
function gstSelectedPeriod() {
  const select = byId('gst-period');
  return select && select.value ? select.value : '';
}

function gstPath(path) {
  const period = gstSelectedPeriod();
  return period ? path + '?period=' + encodeURIComponent(period) : path;
}

// Every month with vouchers, newest first; the newest is chosen on opening,
// and a month already chosen stays chosen while the books still hold it.
async function loadGstPeriods() {
  const select = byId('gst-period');
  if (!select) return;
  const kept = select.value;
  let periods = [];
  try {
    const reply = await apiGet('/api/gst/periods');
    periods = (reply && Array.isArray(reply.periods)) ? reply.periods : [];
  } catch (e) {
    console.error('GST months error:', e);
  }
  select.replaceChildren(...periods.map((p) => {
    const option = document.createElement('option');
    option.value = p.fp;
    option.textContent = gstPeriodLabel(p.fp);
    return option;
  }));
  if (periods.some((p) => p.fp === kept)) select.value = kept;
  select.disabled = periods.length === 0;
}

async function loadGstScreen() {
  await loadGstPeriods();
  await Promise.all([loadGstPreview(), loadGstr3bView(), loadGstLinesToFix()]);
}

function onGstPeriodChanged() {
  return Promise.all([loadGstPreview(), loadGstr3bView(), loadGstLinesToFix()]);
}

async function loadGstPreview() {
  try {
    const reply = await apiGet(gstPath('/api/export/gst-json'));
    setText('gst-preview', JSON.stringify(reply, null, 2));
  } catch (e) {
    console.error('GSTR-1 preview error:', e);
  }
}

// What the return cannot carry as it stands: items without an HSN code,
// tax ledgers that name no single head.
async function loadGstLinesToFix() {
  const box = byId('gst-to-fix');
  if (!box) return;
  try {
    const reply = await apiGet(gstPath('/api/gst/lines-to-fix'));
    const lines = (reply && Array.isArray(reply.lines)) ? reply.lines : [];
    if (lines.length === 0) {
      box.textContent = 'Nothing to fix for this month.';
      return;
    }
    const list = document.createElement('ul');
    list.className = 'gst-to-fix-list';
    lines.forEach((line) => {
      const li = document.createElement('li');
      li.textContent = line;
      list.appendChild(li);
    });
    box.replaceChildren(list);
  } catch (e) {
    console.error('GST lines to fix error:', e);
  }
}

function downloadGstr1Json() {
  clickDownloadLink(companyPath(gstPath('/api/export/gst-json')), 'GSTR1_Export.json');
}

function gstMoney(value) {
  return formatMoney(value);
}

function gstTable(title, headings, cells) {
  const wrap = document.createElement('div');
  wrap.className = 'gst-table-block';
  const heading = document.createElement('div');
  heading.className = 'gst-table-title';
  heading.textContent = title;
  const table = document.createElement('table');
  table.className = 'data-table';
  // One row of `tag` cells, the figures after the first right-aligned.
  const line = (tag, texts) => {
    const tr = document.createElement('tr');
    texts.forEach((text, i) => {
      const cell = document.createElement(tag);
      cell.textContent = text;
      if (i > 0) cell.className = 'text-right';
      tr.appendChild(cell);
    });
    return tr;
  };
  const head = line('th', headings);
  const row = line('td', cells);
  const thead = document.createElement('thead');
  thead.appendChild(head);
  const tbody = document.createElement('tbody');
  tbody.appendChild(row);
  table.append(thead, tbody);
  wrap.append(heading, table);
  return wrap;
}

async function loadGstr3bView() {
  try {
    const reply = await apiGet(gstPath('/api/reports/gstr3b'));
    const outward = (reply && reply.table_3_1 && reply.table_3_1.outward_taxable_supplies) || {};
    const itc = (reply && reply.table_4_itc && reply.table_4_itc.all_other_itc) || {};
    byId('gstr3b-tables').replaceChildren(
      gstTable('Table 3.1: Outward Supplies', ['Nature of Supplies', 'Taxable Value', 'IGST', 'CGST', 'SGST'],
        ['(a) Outward Taxable Supplies', gstMoney(outward.total_taxable_value), gstMoney(outward.igst),
          gstMoney(outward.cgst), gstMoney(outward.sgst)]),
      gstTable('Table 4: Eligible Input Tax Credit (ITC)', ['Details', 'IGST', 'CGST', 'SGST'],
        ['(A)(5) All Other ITC (Inputs/Purchases)', gstMoney(itc.igst), gstMoney(itc.cgst), gstMoney(itc.sgst)]),
    );
  } catch (e) {
    console.error('GSTR-3B load error:', e);
  }
}

function shownEwayBill(reply) {
  return reply && Array.isArray(reply.billLists) && reply.billLists.length > 0 ? reply.billLists[0] : reply;
}

function orDash(value) {
  return value === undefined || value === null || value === '' ? '-' : String(value);
}

// The vehicle and the distance are asked with empty prompts: the bill
// carries only what the user types. Dismissing either prompt makes no bill.
async function generateEWayBill(voucherId) {
  const vehicleAnswer = window.prompt('Vehicle number (may be left empty and given later):', '');
  if (vehicleAnswer === null) return;
  const distanceAnswer = window.prompt('Approximate distance in km:', '');
  if (distanceAnswer === null) return;
  const vehicle = vehicleAnswer.trim();
  const distance = distanceAnswer.trim();
  let reply;
  try {
    reply = await apiGet('/api/gst/eway-bill?id=' + encodeURIComponent(String(voucherId))
      + '&vehicle_no=' + encodeURIComponent(vehicle) + '&trans_distance=' + encodeURIComponent(distance));
  } catch (e) {
    // A refusal says what the books lack; a reply that is no JSON is shown
    // as it came.
    if (isFailedReply(e)) showToast('e-Way Bill not made. ' + (e.data && e.data.error ? e.data.error : e.text), 'error');
    else showToast('Error generating e-Way Bill: ' + e.message, 'error');
    return;
  }
  try {
    if (!reply || typeof reply !== 'object') throw new Error('the reply is not readable');
    currentEwayBillData = reply;
    const bill = shownEwayBill(reply) || {};
    setText('ewb-doc-no', orDash(bill.docNo));
    setText('ewb-doc-date', orDash(bill.docDate));
    setText('ewb-from-gstin', orDash(bill.fromGstin));
    setText('ewb-to-gstin', orDash(bill.toGstin));
    setText('ewb-total-value', formatMoney(Number(bill.totInvValue) || 0));
    setText('ewb-transport', orDash(bill.transDistance) + ' KM (Vehicle: ' + (bill.vehicleNo || 'to be given') + ')');
    byId('ewb-json-text').value = JSON.stringify(reply, null, 2);
    openModal('ewaybill-modal');
  } catch (e) {
    showToast('Error generating e-Way Bill: ' + e.message, 'error');
  }
}

function openEwayBillModal(voucherId) {
  return generateEWayBill(voucherId);
}

async function copyEwayBillJson() {
  const text = byId('ewb-json-text').value;
  try {
    await navigator.clipboard.writeText(text);
  } catch (e) {
    byId('ewb-json-text').select();
    document.execCommand('copy');
  }
  showToast('📋 e-Way Bill JSON copied to clipboard!');
}

function downloadEwayBillJson() {
  if (!currentEwayBillData) return;
  const bill = shownEwayBill(currentEwayBillData) || {};
  const docNo = bill.docNo || currentEwayBillData.docNo || 'INVOICE';
  const blob = new Blob([JSON.stringify(currentEwayBillData, null, 2)], { type: 'application/json' });
  const url = URL.createObjectURL(blob);
  clickDownloadLink(url, 'EWB_' + docNo + '.json');
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  showToast('📥 Downloaded e-Way Bill JSON file!');
}
