// The session record: the last view and the head of an unfinished voucher,
// brought back at the next start.

function serializeVoucherDraft() {
  const dialog = byId('voucher-modal');
  if (!dialog || !dialog.classList.contains('open')) return null;
  const valueOf = (id) => {
    const field = byId(id);
    return field ? field.value : '';
  };
  return {
    isOpen: true,
    vType: activeVoucherType || 'Sales',
    vDate: valueOf('vch-date'),
    partyLedger: valueOf('vch-party-select'),
    narration: valueOf('vch-narration'),
    entryMode: currentEntryMode || 'item',
  };
}

function saveSessionState() {
  const draftsAllowed = storageGet('zelvora_autosave_drafts', 'true') !== 'false';
  const viewAllowed = storageGet('zelvora_restore_view', 'true') !== 'false';
  const record = {
    timestamp: Date.now(),
    activeView: viewAllowed ? storageGet('zelvora_active_view', 'gateway') : 'gateway',
    draft: draftsAllowed ? serializeVoucherDraft() : null,
  };
  storageSet('zelvora_session_state', JSON.stringify(record));
}

function restoreSessionState() {
  try {
    const stored = storageGet('zelvora_session_state', null);
    if (!stored) return;
    const record = JSON.parse(stored);
    if (!record || typeof record !== 'object') return;
    const viewAllowed = storageGet('zelvora_restore_view', 'true') !== 'false';
    const draftsAllowed = storageGet('zelvora_autosave_drafts', 'true') !== 'false';
    if (viewAllowed && typeof record.activeView === 'string' && record.activeView && record.activeView !== 'gateway') {
      openView(record.activeView);
    }
    const draft = record.draft;
    if (draftsAllowed && draft && draft.isOpen) {
      openVoucherModal(draft.vType || 'Sales');
      const putBack = (id, value) => {
        const field = byId(id);
        if (field && value) field.value = String(value);
      };
      putBack('vch-date', draft.vDate);
      putBack('vch-party-select', draft.partyLedger);
      putBack('vch-narration', draft.narration);
      showToast('Restored unfinished voucher draft!', 'info');
    }
  } catch (e) {
    console.error('Session state restore error:', e);
  }
}
