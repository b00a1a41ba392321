// The 20 views of the right panel, each run through its loader on every open.
const VIEW_LOADERS = {
  gateway: [resetGatewaySearch],
  ledgers: [loadLedgersView],
  items: [loadItemsView],
  daybook: [refreshDayBook],
  trialbalance: [loadTrialBalance],
  pnl: [loadPnL],
  balancesheet: [loadBalanceSheet],
  stocksummary: [loadStockSummary],
  outstandings: [loadOutstandingsView],
  tallyxml: [loadTallyXmlView],
  gstjson: [loadGstScreen],
  billdesigner: [renderInvoicePreview, loadDesignerVouchers],
  excel: [initExcelGrid],
  ratioanalysis: [loadRatioAnalysisView],
  cashflow: [loadCashFlowView],
  ageing: [loadAgeingView],
  audittrail: [loadAuditTrailView],
  godowns: [loadGodownsView],
  brs: [loadBrsView],
  dashboard: [loadDashboardView],
};

function resetGatewaySearch() {
  const search = byId('global-search');
  if (search && search.value) search.value = '';
  handleSearch('');
}

// Loaders are not awaited: each fills its view when its replies arrive.
function runViewLoaders(viewName) {
  for (const loader of VIEW_LOADERS[viewName] || []) {
    try {
      const result = loader();
      if (result && typeof result.catch === 'function') {
        result.catch((e) => console.error('View load error (' + viewName + '):', e));
      }
    } catch (e) {
      console.error('View load error (' + viewName + '):', e);
    }
  }
}

function openView(viewName, isBack = false) {
  if (viewName === 'bill-designer') viewName = 'billdesigner';
  if (!isBack && viewName && navigationHistory[navigationHistory.length - 1] !== viewName) {
    navigationHistory.push(viewName);
  }
  storageSet('zelvora_active_view', viewName);

  for (const name of Object.keys(VIEW_LOADERS)) {
    const view = byId('view-' + name);
    if (!view) continue;
    const shown = name === viewName;
    view.style.display = shown ? 'flex' : 'none';
    view.classList.toggle('active', shown);
  }
  document.querySelectorAll('.modal-overlay.open').forEach((overlay) => overlay.classList.remove('open'));

  if (isNarrowLayout()) {
    closeMobileDrawer();
  } else {
    toggleLeftPanel(viewName !== 'gateway');
  }

  const marks = { 'btn-mode-gateway': 'gateway', 'btn-mode-dashboard': 'dashboard', 'btn-mode-excel': 'excel' };
  for (const [id, name] of Object.entries(marks)) {
    const button = byId(id);
    if (button) button.classList.toggle('active', viewName === name);
  }
  runViewLoaders(viewName);
}

function setMode(mode) {
  currentMode = mode;
  const gateway = byId('btn-mode-gateway');
  const excel = byId('btn-mode-excel');
  if (gateway) gateway.classList.toggle('active', mode === 'classic');
  if (excel) excel.classList.toggle('active', mode === 'excel');
  openView(mode === 'excel' ? 'excel' : 'gateway');
}

function isViewDisplayed(viewName) {
  const view = byId('view-' + viewName);
  return !!view && view.style.display !== 'none' && view.classList.contains('active');
}
