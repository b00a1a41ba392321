// Ribbon drop-downs: at most one open at a time.

function closeAllRibbonMenus() {
  document.querySelectorAll('.ribbon-dropdown.open').forEach((menu) => menu.classList.remove('open'));
}

function toggleRibbonMenu(menuId) {
  const menu = byId(menuId);
  if (!menu) return;
  const wasOpen = menu.classList.contains('open');
  closeAllRibbonMenus();
  if (!wasOpen) menu.classList.add('open');
}

function printCurrentScreen() {
  window.print();
}

// A click outside the ribbon items and their menus closes every menu.
document.addEventListener('click', (event) => {
  if (!(event.target instanceof Element) || !event.target.closest('.ribbon-item')) closeAllRibbonMenus();
});
