import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { BASE_URL, startApp, openBootedPage, waitForBoot, assertNoPageProblems } from './harness.mjs';

let env;
before(async () => { env = await startApp({ colorScheme: 'light' }); });
after(async () => { if (env) await env.close(); });

// Records every setting of the theme attribute (and whether the body existed
// yet) and the colours of the first animation frame, before any paint.
const FIRST_PAINT_PROBE = () => {
  window.__themeWrites = [];
  const original = Element.prototype.setAttribute;
  Element.prototype.setAttribute = function (name, value) {
    if (this === document.documentElement && name === 'data-theme') {
      window.__themeWrites.push({ value, bodyParsed: document.body !== null });
    }
    return original.call(this, name, value);
  };
  requestAnimationFrame(() => {
    const root = getComputedStyle(document.documentElement);
    window.__firstFrame = {
      theme: document.documentElement.getAttribute('data-theme'),
      background: document.body ? getComputedStyle(document.body).backgroundColor : null,
      bgVariable: root.getPropertyValue('--bg-main').trim(),
    };
  });
};

test('a saved dark theme is applied before the first paint, whatever the system scheme', async () => {
  const page = await openBootedPage(env.browser);
  await page.locator('#theme-selector').selectOption('dark');
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora_theme_mode')), 'dark');

  const fresh = await env.browser.context.newPage();
  await fresh.addInitScript(FIRST_PAINT_PROBE);
  await fresh.goto(BASE_URL + '/');
  await waitForBoot(fresh);
  const probe = await fresh.evaluate(() => ({ writes: window.__themeWrites, frame: window.__firstFrame }));
  assert.deepEqual(probe.writes[0], { value: 'dark', bodyParsed: false });
  assert.equal(probe.frame.theme, 'dark');
  assert.equal(probe.frame.bgVariable.toUpperCase(), '#0B0F19');
  if (probe.frame.background !== null) assert.equal(probe.frame.background, 'rgb(11, 15, 25)');
  assert.equal(await fresh.locator('#theme-selector').inputValue(), 'dark');

  // A fixed light mode ignores a dark system scheme.
  await fresh.locator('#theme-selector').selectOption('light');
  await fresh.emulateMedia({ colorScheme: 'dark' });
  await fresh.reload();
  await waitForBoot(fresh);
  assert.equal(await fresh.evaluate(() => document.documentElement.dataset.theme), 'light');
  await fresh.close();
  assertNoPageProblems(assert, env.browser);
});

async function layoutAt(page, width) {
  await page.setViewportSize({ width, height: 800 });
  return page.evaluate(() => {
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return {
      narrowByScript: isNarrowLayout(),
      pulseButton: shown('btn-mobile-pulse'),
      modeButtons: shown('top-modes'),
      bottomBarPosition: getComputedStyle(document.getElementById('bottom-bar')).position,
    };
  });
}

test('860 px wide is the narrow layout and 861 px the wide one, in the styles and the scripts', async () => {
  const page = await openBootedPage(env.browser);
  assert.deepEqual(await layoutAt(page, 860), {
    narrowByScript: true, pulseButton: true, modeButtons: false, bottomBarPosition: 'fixed',
  });
  // The closed drawer slides out of view.
  await page.waitForFunction(() => document.getElementById('left-panel').getBoundingClientRect().right <= 0);
  // In the narrow layout the sidebar toggle opens the drawer; its backdrop closes it.
  await page.locator('.ribbon-item', { hasText: 'Sidebar' }).click();
  assert.equal(await page.locator('#left-panel').evaluate((p) => p.classList.contains('mobile-drawer-open')), true);
  assert.equal(await page.locator('#mobile-drawer-backdrop').evaluate((b) => b.classList.contains('active')), true);
  await page.mouse.click(800, 400);
  assert.equal(await page.locator('#left-panel').evaluate((p) => p.classList.contains('mobile-drawer-open')), false);

  assert.deepEqual(await layoutAt(page, 861), {
    narrowByScript: false, pulseButton: false, modeButtons: true, bottomBarPosition: 'static',
  });
  assert.equal(await page.locator('#left-panel').evaluate((p) => p.getBoundingClientRect().left), 0);
  await page.locator('.ribbon-item', { hasText: 'Sidebar' }).click();
  assert.equal(await page.locator('#left-panel').evaluate((p) => p.classList.contains('collapsed')), true);
  assert.equal(await page.locator('#panel-toggle-indicator').textContent(), '▶');
  assertNoPageProblems(assert, env.browser);
});

test('growing the window past 860 px closes the drawer and shows the panel again only at the gateway', async () => {
  const page = await openBootedPage(env.browser);
  const panel = () => page.locator('#left-panel').evaluate((p) => ({
    collapsed: p.classList.contains('collapsed'),
    drawerOpen: p.classList.contains('mobile-drawer-open'),
  }));
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.locator('.ribbon-item', { hasText: 'Sidebar' }).click();
  assert.deepEqual(await panel(), { collapsed: true, drawerOpen: false });

  await page.setViewportSize({ width: 700, height: 800 });
  await page.evaluate(() => toggleMobileDrawer(true));
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.waitForFunction(() => !document.getElementById('left-panel').classList.contains('collapsed'));
  assert.deepEqual(await panel(), { collapsed: false, drawerOpen: false });

  await page.evaluate(() => openView('pnl'));
  await page.setViewportSize({ width: 1100, height: 800 });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  assert.deepEqual(await panel(), { collapsed: true, drawerOpen: false });
  assertNoPageProblems(assert, env.browser);
});
