// The GST view (GSTR-1 preview and download, GSTR-3B tables 3.1 and 4)
// and the e-way bill dialog. The server builds every figure.

async function loadGstPreview() {
  try {
    const reply = await apiGet(companyPath('/api/export/gst-json'));
    setText('gst-preview', JSON.stringify(reply, null, 2));
  } catch (e) {
    console.error('GSTR-1 preview error:', e);
  }
}

function downloadGstr1Json() {
  clickDownloadLink(companyPath('/api/export/gst-json'), 'GSTR1_Export.json');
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
  const head = document.createElement('tr');
  headings.forEach((text, i) => {
    const th = document.createElement('th');
    th.textContent = text;
    if (i > 0) th.className = 'text-right';
    head.appendChild(th);
  });
  const row = document.createElement('tr');
  cells.forEach((text, i) => {
    const td = document.createElement('td');
    td.textContent = text;
    if (i > 0) td.className = 'text-right';
    row.appendChild(td);
  });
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
    const reply = await apiGet(companyPath('/api/reports/gstr3b'));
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

const EWAY_DEFAULT_VEHICLE = 'DL-01-AB-1234';
const EWAY_DEFAULT_DISTANCE = '100';

function shownEwayBill(reply) {
  return reply && Array.isArray(reply.billLists) && reply.billLists.length > 0 ? reply.billLists[0] : reply;
}

function orDash(value) {
  return value === undefined || value === null || value === '' ? '-' : String(value);
}

async function generateEWayBill(voucherId) {
  const vehicleAnswer = window.prompt('Enter Transport Vehicle Number (e.g. DL-01-AB-1234):', EWAY_DEFAULT_VEHICLE);
  const vehicle = vehicleAnswer && vehicleAnswer.trim() ? vehicleAnswer.trim() : EWAY_DEFAULT_VEHICLE;
  const distanceAnswer = window.prompt('Enter Approximate Distance in KM:', EWAY_DEFAULT_DISTANCE);
  const distance = distanceAnswer && distanceAnswer.trim() ? distanceAnswer.trim() : EWAY_DEFAULT_DISTANCE;
  try {
    const response = await fetch(companyPath('/api/gst/eway-bill?id=' + encodeURIComponent(String(voucherId))
      + '&vehicle_no=' + encodeURIComponent(vehicle) + '&trans_distance=' + encodeURIComponent(distance)));
    if (!response.ok) {
      showToast('e-Way Bill Error: ' + (await response.text()), 'error');
      return;
    }
    const reply = await response.json();
    currentEwayBillData = reply;
    const bill = shownEwayBill(reply) || {};
    setText('ewb-doc-no', orDash(bill.docNo));
    setText('ewb-doc-date', orDash(bill.docDate));
    setText('ewb-from-gstin', orDash(bill.fromGstin));
    setText('ewb-to-gstin', orDash(bill.toGstin));
    const total = bill.totInvValue !== undefined && bill.totInvValue !== null ? bill.totInvValue : bill.totalValue;
    setText('ewb-total-value', formatMoney(total));
    const km = bill.transDistance === undefined || bill.transDistance === null || bill.transDistance === ''
      ? 100 : bill.transDistance;
    setText('ewb-transport', km + ' KM (Vehicle: ' + (bill.vehicleNo || vehicle) + ')');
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
  showToast('📋 Official e-Way Bill JSON copied to clipboard!');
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
