// The 1-click XML import dialog: one chosen or dropped file, its progress
// steps and the server's answer.

let selectedTallyXmlFile = null;

const TALLY_IMPORT_LABEL = '🚀 Start 1-Click Ingestion';

function setTallyImportProgress(percent, text) {
  byId('tally-import-progress').style.display = 'block';
  setText('tally-import-progress-pct', percent + '%');
  setText('tally-import-progress-text', text);
  byId('tally-import-progress-fill').style.width = percent + '%';
}

function openTallyImportModal() {
  selectedTallyXmlFile = null;
  byId('tally-import-file-input').value = '';
  byId('tally-import-file-details').style.display = 'none';
  byId('tally-import-progress').style.display = 'none';
  const button = byId('btn-execute-tally-import');
  button.disabled = true;
  button.textContent = TALLY_IMPORT_LABEL;
  setText('tally-drop-text', 'Click or Drag & Drop Standard XML File Here');
  openModal('tally-import-modal');
}

function openTallyImportPicker() {
  byId('tally-import-file-input').click();
}

function tallyFileSizeText(bytes) {
  const kb = bytes / 1024;
  return kb > 1024 ? (kb / 1024).toFixed(2) + ' MB' : kb.toFixed(1) + ' KB';
}

function chooseTallyImportFile(file) {
  if (!file) return;
  selectedTallyXmlFile = file;
  setText('tally-import-file-name', file.name);
  setText('tally-import-file-size', tallyFileSizeText(file.size));
  setText('tally-drop-text', 'Selected: ' + file.name);
  byId('tally-import-file-details').style.display = 'block';
  byId('btn-execute-tally-import').disabled = false;
}

function onTallyFileSelected(input) {
  chooseTallyImportFile(input && input.files && input.files.length > 0 ? input.files[0] : null);
}

async function executeTallyXmlImport() {
  if (!selectedTallyXmlFile) {
    showToast('Please select an XML file first', 'error');
    return;
  }
  const button = byId('btn-execute-tally-import');
  button.disabled = true;
  button.textContent = '⏳ Ingesting...';
  try {
    setTallyImportProgress(35, 'Reading XML file...');
    const text = await selectedTallyXmlFile.text();
    setTallyImportProgress(65, 'Parsing XML & writing SQLite records...');
    let reply;
    try {
      reply = (await apiRequest('POST', '/api/import/tally-xml', text, 'application/xml')) || {};
    } catch (e) {
      if (!isFailedReply(e)) throw e;
      setTallyImportProgress(100, 'Done');
      throw new Error(e.text || 'Import failed with status ' + e.status);
    }
    setTallyImportProgress(100, 'Done');
    const count = reply.imported_count ?? reply.vouchers_imported ?? 0;
    showToast('Successfully imported ' + count + ' voucher(s) from XML source!');
    closeModal('tally-import-modal');
    button.disabled = false;
    button.textContent = TALLY_IMPORT_LABEL;
    await refreshDayBook();
    await refreshSidebarStats();
  } catch (e) {
    showToast('XML Import Failed: ' + e.message, 'error');
    button.disabled = false;
    button.textContent = 'Retry Ingestion';
  }
}
