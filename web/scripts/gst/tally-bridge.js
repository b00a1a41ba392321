// The XML bridge view: the port-9000 listener's status and log, its
// self-test, Tally XML import from a file, a path or pasted text, and the
// voucher XML download. The server parses and builds; the page sends,
// shows and downloads.

let loadedTallyXmlContent = '';
let loadedTallyFileName = '';

const TALLY_LISTENER_ADDRESS = '127.0.0.1:9000';

function kilobytes(bytes) {
  return (Number(bytes || 0) / 1024).toFixed(1) + ' KB';
}

async function loadTallyXmlView() {
  let status;
  try {
    status = await apiReply('GET', '/api/tally/port9000-status');
    if (!status || typeof status !== 'object' || !Array.isArray(status.logs)) throw new Error('malformed status reply');
  } catch (e) {
    console.error('Port 9000 status error:', e);
    return;
  }
  setText('p9000-stat-status', status.active === true ? '🟢 ACTIVE (Port 9000)' : '🔴 INACTIVE');
  setText('p9000-stat-requests', Number(status.total_requests) || 0);
  setText('p9000-stat-vouchers', Number(status.total_vouchers_imported) || 0);
  setText('p9000-log-count', status.logs.length + ' entries');
  const body = byId('p9000-log-tbody');
  if (status.logs.length === 0) {
    const row = document.createElement('tr');
    const cell = textCell('No external push events received yet. Server is listening on 127.0.0.1:9000.',
      { textAlign: 'center', color: '#64748B' });
    cell.colSpan = 7;
    row.appendChild(cell);
    body.replaceChildren(row);
    return;
  }
  body.replaceChildren(...status.logs.map((log) => {
    const row = document.createElement('tr');
    const method = textCell('');
    const cap = document.createElement('span');
    cap.className = 'kbd';
    cap.textContent = log.method == null ? '' : String(log.method);
    method.appendChild(cap);
    const ok = log.status === 'SUCCESS';
    row.append(
      textCell(formatDate(log.timestamp), { fontWeight: '700' }),
      textCell(log.client, { fontFamily: 'monospace' }),
      method,
      textCell(kilobytes(log.payload_bytes)),
      textCell(log.vouchers_imported, { fontWeight: '700', color: '#2563EB' }),
      textCell(log.status, { fontWeight: '700', color: ok ? '#16A34A' : '#DC2626' }),
      textCell(log.message),
    );
    return row;
  }));
}

async function testPort9000Push() {
  showToast('🧪 Sending test voucher to ' + TALLY_LISTENER_ADDRESS + '...', 'info');
  try {
    const reply = await apiReply('POST', '/api/tally/test-push-9000');
    if (reply && reply.success === true) {
      showToast('✅ Port 9000 Test Passed! Standard response received from Port 9000.');
      await loadTallyXmlView();
      await refreshDayBook();
    } else {
      showToast('❌ Port 9000 Error: ' + ((reply && reply.error) || 'Failed'), 'error');
    }
  } catch (e) {
    showToast('Error testing Port 9000: ' + e.message, 'error');
  }
}

// POSTs Tally XML text; the parsed reply (null when it is not JSON).
function postTallyXml(text) {
  return apiReply('POST', '/api/import/tally-xml', text, 'application/xml');
}

function hasImportedCount(reply) {
  return !!reply && reply.imported_count !== undefined && reply.imported_count !== null;
}

async function afterBridgeImport() {
  await refreshDayBook();
  await refreshSidebarStats();
  openView('daybook');
}

function openTallyFilePicker() {
  byId('tally-file-input').click();
}

function clearTallyXmlBox() {
  byId('xml-import-box').value = '';
}

function countXmlVouchers(text) {
  return (String(text).toLowerCase().match(/<voucher[\s>]/g) || []).length;
}

async function handleTallyFileSelect(files) {
  const file = files && files.length > 0 ? files[0] : null;
  if (!file) return;
  loadedTallyFileName = file.name;
  const content = await file.text();
  loadedTallyXmlContent = content;
  previewSelectedTallyFile(file.name, file.size, content);
}

function previewSelectedTallyFile(name, size, content) {
  const count = countXmlVouchers(content);
  setText('tally-file-preview-name', name);
  setText('tally-file-preview-size', kilobytes(size));
  const details = byId('tally-file-preview-details');
  const strong = document.createElement('b');
  strong.textContent = count + ' Voucher(s)';
  details.replaceChildren('✨ ', strong,
    ' detected in XML file. Click Ingest to record them in Day Book with automatic ledger creation!');
  setText('btn-execute-file-import', '🚀 Ingest ' + count + ' Vouchers into Zelvora');
  byId('tally-file-preview-card').style.display = 'block';
}

function clearLoadedFile() {
  loadedTallyXmlContent = '';
  loadedTallyFileName = '';
  const input = byId('tally-file-input');
  if (input) input.value = '';
  byId('tally-file-preview-card').style.display = 'none';
}

async function executeLoadedFileImport() {
  if (!loadedTallyXmlContent) {
    showToast('No file content loaded', 'error');
    return;
  }
  const name = loadedTallyFileName;
  showToast('⏳ Ingesting vouchers from ' + name + '...', 'info');
  try {
    const reply = await postTallyXml(loadedTallyXmlContent);
    if (hasImportedCount(reply)) {
      showToast('🎉 Successfully imported ' + reply.imported_count + ' voucher(s) from ' + name + '!');
      clearLoadedFile();
      await afterBridgeImport();
    } else {
      showToast('❌ Import error: ' + ((reply && reply.error) || 'Failed'), 'error');
    }
  } catch (e) {
    showToast('Error importing file: ' + e.message, 'error');
  }
}

// Drag and drop on the bridge view's zone and on the import dialog's zone.
function attachDropZone(zone, onFiles) {
  if (!zone) return;
  const stop = (event) => {
    event.preventDefault();
    event.stopPropagation();
  };
  ['dragenter', 'dragover'].forEach((type) => zone.addEventListener(type, (event) => {
    stop(event);
    zone.classList.add('dragover');
  }));
  zone.addEventListener('dragleave', (event) => {
    stop(event);
    zone.classList.remove('dragover');
  });
  zone.addEventListener('drop', (event) => {
    stop(event);
    zone.classList.remove('dragover');
    const files = event.dataTransfer ? event.dataTransfer.files : null;
    if (files && files.length > 0) onFiles(files);
  });
}

function setupDropZone() {
  attachDropZone(byId('tally-drop-zone'), (files) => handleTallyFileSelect(files));
  attachDropZone(byId('tally-import-drop-zone'), (files) => chooseTallyImportFile(files[0]));
}

async function importFromDrivePath() {
  const field = byId('tally-filepath-input');
  const path = field.value.trim();
  if (!path) {
    showToast('Please enter a valid file path on your drive', 'error');
    return;
  }
  showToast('⏳ Reading from drive: ' + path, 'info');
  try {
    const reply = await apiReply('POST', '/api/import/file-path', { path });
    if (reply && reply.status === 'success') {
      showToast('🎉 Successfully imported ' + reply.imported_count + ' voucher(s) from drive!');
      field.value = '';
      await afterBridgeImport();
    } else {
      showToast('❌ Error: ' + ((reply && reply.error) || 'Could not import from file path'), 'error');
    }
  } catch (e) {
    showToast('Network error reading file: ' + e.message, 'error');
  }
}

async function submitTallyXmlImport() {
  const text = byId('xml-import-box').value;
  if (!text) {
    showToast('Please paste XML content', 'error');
    return;
  }
  try {
    const reply = await postTallyXml(text);
    if (hasImportedCount(reply)) {
      showToast('✅ Successfully imported ' + reply.imported_count + ' vouchers from XML!');
      await afterBridgeImport();
    } else {
      showToast('❌ Import error: ' + ((reply && reply.error) || 'Failed'), 'error');
    }
  } catch (e) {
    showToast('Error importing XML: ' + e.message, 'error');
  }
}

function clickDownloadLink(href, name) {
  const link = document.createElement('a');
  link.href = href;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
}

function downloadTallyXml() {
  clickDownloadLink(companyPath('/api/export/tally-xml'), 'Vouchers_Export.xml');
}

function exportCurrentTallyXml() {
  downloadTallyXml();
}

function sampleTallyEnvelope(v) {
  const entry = (ledger, positive, amount) => [
    '            <ALLLEDGERENTRIES.LIST>',
    '              <LEDGERNAME>' + ledger + '</LEDGERNAME>',
    '              <ISDEEMEDPOSITIVE>' + positive + '</ISDEEMEDPOSITIVE>',
    '              <AMOUNT>' + amount + '</AMOUNT>',
    '            </ALLLEDGERENTRIES.LIST>',
  ];
  return [
    '<ENVELOPE>',
    '  <HEADER>',
    '    <TALLYREQUEST>Import Data</TALLYREQUEST>',
    '  </HEADER>',
    '  <BODY>',
    '    <IMPORTDATA>',
    '      <REQUESTDATA>',
    '        <TALLYMESSAGE xmlns:UDF="TallyUDF">',
    '          <VOUCHER VCHTYPE="' + v.type + '" ACTION="Create">',
    '            <DATE>20261014</DATE>',
    '            <VOUCHERTYPENAME>' + v.type + '</VOUCHERTYPENAME>',
    '            <VOUCHERNUMBER>' + v.number + '</VOUCHERNUMBER>',
    '            <PARTYLEDGERNAME>' + v.party + '</PARTYLEDGERNAME>',
    '            <NARRATION>' + v.narration + '</NARRATION>',
    ...entry(v.debit, 'Yes', '-' + v.amount),
    ...entry(v.credit, 'No', v.amount),
    '          </VOUCHER>',
    '        </TALLYMESSAGE>',
    '      </REQUESTDATA>',
    '    </IMPORTDATA>',
    '  </BODY>',
    '</ENVELOPE>',
  ].join('\n');
}

function loadSampleSalesXml() {
  byId('xml-import-box').value = sampleTallyEnvelope({
    type: 'Sales', number: 'SALES-XML-99', party: 'Merolin Enterprises',
    narration: 'Goods sold with standard XML bridge',
    debit: 'Merolin Enterprises', credit: 'Sales Accounts', amount: '28000.00',
  });
}

function loadSamplePurchaseXml() {
  byId('xml-import-box').value = sampleTallyEnvelope({
    type: 'Purchase', number: 'PUR-XML-101', party: 'Bharat Wholesalers Ltd',
    narration: 'Stock purchased via XML bridge',
    debit: 'Purchase Accounts', credit: 'Bharat Wholesalers Ltd', amount: '45000.00',
  });
}
