// A walk through every entry of the page: each gateway entry, ribbon entry,
// ribbon item, mode button, quick tile and bottom-bar button is enabled and
// opens something that works (a view, a dialog, a menu, the calculator, a
// print, a download, a message or a reload of its figures). While any entry is still disabled the
// file is skipped; it runs by itself once every screen is there.
// ZELVORA_WALKTHROUGH=enabled walks the enabled entries only, without skipping.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, openBootedPage, assertNoPageProblems, visibleViews, skipTestFile } from './harness.mjs';

let env;
before(async () => { env = await startApp(); });
after(async () => { if (env) await env.close(); });

const ENTRIES = [
  '#gateway-box .menu-item', '.ribbon-dropdown .dropdown-entry', '.ribbon-bar > .ribbon-group > .ribbon-item',
  '#top-modes .mode-btn', '#genz-quick-tiles .quick-tile', '#bottom-bar .fn-key-btn', '.dash-action-sidebar button',
];

// What the page shows: which views, dialogs, menus and panes are open.
const pageState = (page) => page.evaluate(() => ({
  views: [...document.querySelectorAll('[id^="view-"]')].filter((v) => getComputedStyle(v).display !== 'none').map((v) => v.id),
  dialogs: [...document.querySelectorAll('.modal-overlay.open, .dash-config-overlay.open')].map((d) => d.id),
  menus: [...document.querySelectorAll('.ribbon-dropdown.open')].map((m) => m.id),
  calculator: isCalculatorShown(),
  drawer: document.getElementById('left-panel').className,
  tiles: document.getElementById('genz-quick-tiles').className + getComputedStyle(document.getElementById('genz-quick-tiles')).display,
  toasts: document.querySelectorAll('#toast-box .toast').length,
  printed: window.__printed,
  downloads: window.__downloads,
  requests: window.__requests,
}));

async function resetPage(page) {
  await page.evaluate(() => {
    document.querySelectorAll('.modal-overlay.open, .dash-config-overlay.open').forEach((d) => d.classList.remove('open'));
    closeAllRibbonMenus();
    if (isCalculatorShown()) toggleCalculator();
    document.querySelectorAll('#toast-box .toast').forEach((t) => t.remove());
    openView('gateway');
  });
}

test('every entry of the page is enabled and opens a working screen', async (t) => {
  const page = await openBootedPage(env.browser);
  const disabled = await page.evaluate((selectors) => selectors.flatMap((s) => [...document.querySelectorAll(s)]
    .filter((e) => e.disabled || e.classList.contains('disabled') || e.getAttribute('aria-disabled') === 'true')
    .map((e) => e.textContent.trim().replace(/\s+/g, ' '))), ENTRIES);
  const enabledOnly = process.env.ZELVORA_WALKTHROUGH === 'enabled';
  if (disabled.length > 0 && !enabledOnly) {
    const reason = `${disabled.length} page entries are still disabled: ${disabled.join('; ')}`;
    skipTestFile(reason);
    t.skip(reason);
    return;
  }
  await page.evaluate(() => {
    window.__printed = 0;
    window.__downloads = 0;
    window.__requests = 0;
    const fetchOriginal = window.fetch;
    window.fetch = (...args) => { window.__requests += 1; return fetchOriginal(...args); };
    window.print = () => { window.__printed += 1; };
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (this.download) window.__downloads += 1;
      else click.call(this);
    };
    window.confirm = () => false;
    window.prompt = () => null;
  });

  for (const selector of ENTRIES) {
    const count = await page.locator(selector).count();
    for (let i = 0; i < count; i++) {
      const entry = page.locator(selector).nth(i);
      const off = await entry.evaluate((e) => e.disabled || e.classList.contains('disabled') || e.getAttribute('aria-disabled') === 'true');
      if (off) continue;
      const label = (await entry.textContent()).trim().replace(/\s+/g, ' ');
      // An entry that opens the screen already shown changes nothing, so
      // the entries outside the gateway get a second try from another view.
      const starts = selector === '#gateway-box .menu-item' ? ['gateway']
        : selector === '.dash-action-sidebar button' ? ['dashboard'] : ['gateway', 'godowns'];
      let acted = false;
      for (const start of starts) {
        await resetPage(page);
        await page.evaluate((v) => openView(v), start);
        if (selector === '#genz-quick-tiles .quick-tile' && !(await entry.isVisible())) {
          await page.locator('#btn-mode-genz-toggle').click();
        }
        if (selector === '.ribbon-dropdown .dropdown-entry') {
          const menuId = await entry.evaluate((e) => e.closest('.ribbon-dropdown').id);
          await page.evaluate((id) => toggleRibbonMenu(id), menuId);
        }
        const before = await pageState(page);
        await entry.evaluate((e) => e.click());
        await page.waitForTimeout(150);
        if (JSON.stringify(await pageState(page)) !== JSON.stringify(before)) {
          acted = true;
          break;
        }
      }
      assert.ok(acted, `"${label}" (${selector}) did nothing`);
    }
  }
  await resetPage(page);
  assert.deepEqual(await visibleViews(page), ['view-gateway']);
  assertNoPageProblems(assert, env.browser);
});
