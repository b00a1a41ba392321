// The left panel: a collapsible column in the wide layout, a drawer in the
// narrow one.

function toggleMobileDrawer(forceState) {
  const panel = byId('left-panel');
  const backdrop = byId('mobile-drawer-backdrop');
  if (!panel) return;
  const open = forceState === true ? true
    : forceState === false ? false
    : !panel.classList.contains('mobile-drawer-open');
  panel.classList.toggle('mobile-drawer-open', open);
  if (backdrop) backdrop.classList.toggle('active', open);
}

function closeMobileDrawer() {
  toggleMobileDrawer(false);
}

function toggleLeftPanel(forceCollapse) {
  if (isNarrowLayout()) {
    toggleMobileDrawer();
    return;
  }
  const panel = byId('left-panel');
  if (!panel) return;
  const collapse = forceCollapse === true ? true
    : forceCollapse === false ? false
    : !panel.classList.contains('collapsed');
  panel.classList.toggle('collapsed', collapse);
  setText('panel-toggle-indicator', collapse ? '▶' : '◀');
}
