// The dialogs that look after the program and its data: integrity check,
// diagnostics, backup download and restore. The LAN connect dialog is in
// lan-connect.js.

function showSystemLoading(loadingId, contentId) {
  const loading = byId(loadingId);
  loading.style.display = 'block';
  loading.style.color = '';
  loading.textContent = loading.dataset.initialText || (loading.dataset.initialText = loading.textContent);
  byId(contentId).style.display = 'none';
}

function showSystemFailure(loadingId, text) {
  const loading = byId(loadingId);
  loading.style.display = 'block';
  loading.style.color = '#EF4444';
  loading.textContent = text;
}

function countText(value) {
  return value === undefined || value === null ? '-' : String(value);
}

async function openDataIntegrityModal() {
  openModal('data-integrity-modal');
  showSystemLoading('integrity-check-loading', 'integrity-check-content');
  let reply;
  try {
    reply = await apiGet('/api/system/integrity-check');
  } catch (e) {
    showSystemFailure('integrity-check-loading', 'Failed to run integrity check: ' + e.message);
    return;
  }
  reply = reply || {};
  byId('integrity-check-loading').style.display = 'none';
  byId('integrity-check-content').style.display = 'block';

  const sound = reply.status === 'ok';
  setText('integrity-status-badge', sound ? 'PASS (0 Corruption)' : 'CORRUPTION DETECTED');
  setText('integrity-pragma-result', 'PRAGMA integrity_check: ' + countText(reply.status));
  byId('integrity-health-card').style.background = sound ? '#ECFDF5' : '#FEF2F2';

  const violations = Array.isArray(reply.foreign_key_violations) ? reply.foreign_key_violations : [];
  setText('integrity-fk-badge', violations.length + ' FK Violations');
  setText('integrity-fk-result', violations.length === 0
    ? 'PRAGMA foreign_key_check: clean'
    : 'PRAGMA foreign_key_check: ' + violations.length + ' broken reference' + (violations.length === 1 ? '' : 's'));
  byId('integrity-fk-card').style.background = violations.length === 0 ? '#F0FDF4' : '#FEF2F2';
  const list = byId('integrity-fk-list');
  list.replaceChildren(...violations.map((text) => {
    const item = document.createElement('li');
    item.textContent = String(text);
    return item;
  }));

  setText('integrity-count-vouchers', countText(reply.vouchers_count));
  setText('integrity-count-entries', countText(reply.voucher_entries_count));
  setText('integrity-count-ledgers', countText(reply.ledgers_count));
  setText('integrity-count-items', countText(reply.stock_items_count));
  setText('integrity-count-audit', countText(reply.audit_trail_count));
}

function formatMegabytes(bytes) {
  return (Number(bytes) / 1048576).toFixed(2) + ' MB';
}

async function openDiagnosticsModal() {
  openModal('diagnostics-modal');
  showSystemLoading('diagnostics-loading', 'diagnostics-content');
  let reply;
  try {
    reply = await apiGet('/api/system/diagnostics');
    if (!reply || typeof reply !== 'object') throw new Error('the reply is not readable');
  } catch (e) {
    showSystemFailure('diagnostics-loading', 'Failed to fetch diagnostics: ' + e.message);
    return;
  }
  byId('diagnostics-loading').style.display = 'none';
  byId('diagnostics-content').style.display = 'block';

  const port = reply.served_port || reply.http_port;
  setText('diag-http-port', 'Port ' + countText(port));
  const host = reply.served_host || '127.0.0.1';
  setText('diag-http-host', 'HTTP / ' + (host === '0.0.0.0' ? 'all interfaces (0.0.0.0)' : host));
  setText('diag-db-file', reply.database_file || 'zelvora.sqlite');
  setText('diag-db-size', typeof reply.database_size_bytes === 'number' ? formatMegabytes(reply.database_size_bytes) : '-');
  setText('diag-integrity', reply.sqlite_integrity || 'ok');
  setText('diag-vch-count', countText(reply.total_vouchers));
  setText('diag-entry-count', countText(reply.voucher_entries_count));
  setText('diag-ledger-count', countText(reply.total_ledgers));
  setText('diag-audit-count', countText(reply.audit_trail_count));
}

async function openBackupCompanyModal() {
  setText('backup-vch-count', '-');
  byId('backup-modal-company-name').value = currentCompany && currentCompany.name
    ? currentCompany.name : 'Corvane Precision Tools Pvt Ltd';
  const ledgers = Array.isArray(currentLedgers) ? currentLedgers.length : 0;
  setText('backup-ledger-count', ledgers > 0 ? ledgers : '-');
  openModal('backup-company-modal');
  // The company's own count, not the length of one page of the day book.
  try {
    const reply = await apiGet('/api/reports/daybook/count');
    const total = reply ? Number(reply.total) : 0;
    setText('backup-vch-count', total > 0 ? total : '-');
  } catch (e) {
    console.error('Voucher count error:', e);
  }
}

function downloadZvbBackup() {
  showToast('Starting 1-Click atomic backup export...');
  const link = document.createElement('a');
  link.href = '/api/backup/export?company_id=' + encodeURIComponent(String(activeCompanyId()));
  link.download = '';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => closeModal('backup-company-modal'), 800);
}

let restoreInProgress = false;

function openRestoreCompanyModal() {
  byId('restore-file-input').value = '';
  byId('restore-file-details').style.display = 'none';
  byId('restore-progress-bar').style.display = 'none';
  byId('restore-confirm-box').style.display = 'none';
  byId('btn-execute-restore').disabled = true;
  openModal('restore-company-modal');
}

function chosenRestoreFile() {
  const input = byId('restore-file-input');
  return input && input.files && input.files.length > 0 ? input.files[0] : null;
}

function handleRestoreFileSelected(event) {
  const input = event && event.target ? event.target : byId('restore-file-input');
  const file = input.files && input.files.length > 0 ? input.files[0] : null;
  byId('restore-confirm-box').style.display = 'none';
  if (!file) {
    byId('restore-file-details').style.display = 'none';
    byId('btn-execute-restore').disabled = true;
    return;
  }
  setText('restore-file-name', file.name);
  setText('restore-file-size', formatMegabytes(file.size));
  byId('restore-file-details').style.display = 'block';
  byId('btn-execute-restore').disabled = restoreInProgress;
}

// A restore replaces the books of every company, so it is asked for first
// and nothing is sent until the user says yes.
function executeRestoreBackup() {
  if (!chosenRestoreFile()) {
    showToast('Please select a backup file first', 'error');
    return;
  }
  if (restoreInProgress) return;
  byId('restore-confirm-box').style.display = 'block';
  byId('btn-execute-restore').disabled = true;
  byId('btn-restore-confirm-no').focus();
}

function cancelRestoreConfirmation() {
  byId('restore-confirm-box').style.display = 'none';
  byId('btn-execute-restore').disabled = !chosenRestoreFile();
}

async function confirmRestoreBackup() {
  const file = chosenRestoreFile();
  byId('restore-confirm-box').style.display = 'none';
  if (!file) {
    showToast('Please select a backup file first', 'error');
    return;
  }
  if (restoreInProgress) return;
  restoreInProgress = true;
  const button = byId('btn-execute-restore');
  const progress = byId('restore-progress-bar');
  progress.style.display = 'block';
  button.disabled = true;
  try {
    const body = await file.arrayBuffer();
    const reply = await apiReply('POST', '/api/backup/restore', body, 'application/octet-stream');
    progress.style.display = 'none';
    if (reply && reply.status === 'success') {
      showToast('✅ ' + (reply.message || 'Company restored successfully!'));
      closeModal('restore-company-modal');
      await loadCompany();
      await refreshDayBook();
      await refreshSidebarStats();
      await loadMasters();
      openView('daybook');
    } else {
      showToast('❌ Restore failed: ' + ((reply && reply.error) || 'Integrity check error'), 'error');
      button.disabled = false;
    }
  } catch (e) {
    progress.style.display = 'none';
    button.disabled = false;
    showToast('❌ Network/Server error: ' + e.message, 'error');
  } finally {
    restoreInProgress = false;
  }
}
