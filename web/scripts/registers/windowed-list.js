// Long table bodies (thousands of vouchers, bills or audit events) draw only
// the rows in view and a margin around them; two spacer rows stand in for
// the rest, so the scroll bar keeps the length of the whole list. Scrolling
// draws the rows coming into view. The list itself stays whole: a screen
// computes its totals and searches over every record and hands the kept
// ones to `fillWindowedBody`, and the CSV export asks `tableBodyRows` for
// every row, drawn or not.
//
// A short list is drawn whole, without spacers, exactly as before.

// Rows drawn beyond each edge of the view.
const WINDOW_MARGIN_ROWS = 40;
// Rows drawn while the body is out of sight (its view closed): enough to
// fill a tall screen before the first scroll measures anything.
const WINDOW_FIRST_ROWS = 80;
// A row's height until a drawn row has been measured.
const WINDOW_GUESS_ROW_PX = 36;

// Body element -> { items, rowOf, columns, first, last, rowHeight, lead }
const windowedBodies = new Map();

// Fills the body `id` with one row per item, made by `rowOf(item, index)`,
// drawing only those near the view.
function fillWindowedBody(id, items, rowOf) {
  const body = byId(id);
  if (!body) return;
  const list = Array.isArray(items) ? items : [];
  const known = windowedBodies.get(body);
  const state = {
    items: list,
    rowOf,
    columns: tableColumnCount(body),
    first: 0,
    last: 0,
    rowHeight: known ? known.rowHeight : 0,
    lead: null,
  };
  windowedBodies.set(body, state);
  drawWindow(body, state, true);
}

// Every row of a body for reading (the export): a windowed body's rows are
// made afresh for each item, the others are the body's own rows.
function tableBodyRows(body) {
  const state = liveWindowState(body);
  if (!state) return [...body.rows];
  return state.items.map((item, index) => state.rowOf(item, index));
}

// The state of a body still showing its windowed rows; a body filled since
// by other means (a notice, a plain fill) is no longer windowed.
function liveWindowState(body) {
  const state = windowedBodies.get(body);
  if (!state) return null;
  if (!body.isConnected || body.firstElementChild !== state.lead) {
    windowedBodies.delete(body);
    return null;
  }
  return state;
}

function tableColumnCount(body) {
  const table = body.closest('table');
  const head = table && table.tHead && table.tHead.rows[0];
  if (!head) return 1;
  return [...head.cells].reduce((sum, cell) => sum + (cell.colSpan || 1), 0);
}

function windowSpacer(columns, rows, rowHeight) {
  const row = document.createElement('tr');
  row.className = 'windowed-spacer';
  row.setAttribute('aria-hidden', 'true');
  const cell = document.createElement('td');
  cell.colSpan = columns;
  cell.style.height = Math.round(rows * rowHeight) + 'px';
  cell.style.padding = '0';
  cell.style.border = '0';
  row.appendChild(cell);
  return row;
}

// The item range [from, to) now inside the viewport, or null while the body
// is out of sight.
function visibleItemRange(body, state) {
  if (!body.isConnected) return null;
  const rect = body.getBoundingClientRect();
  if (rect.width === 0 && rect.height === 0) return null;
  const height = state.rowHeight || WINDOW_GUESS_ROW_PX;
  const viewTop = Math.max(0, -rect.top);
  const viewBottom = Math.max(viewTop, window.innerHeight - rect.top);
  const count = state.items.length;
  const from = Math.min(count, Math.floor(viewTop / height));
  const to = Math.min(count, Math.ceil(viewBottom / height));
  return { from, to: Math.max(from, to) };
}

function drawWindow(body, state, force, remeasured = false) {
  const count = state.items.length;
  const range = visibleItemRange(body, state);
  let first;
  let last;
  if (!range) {
    if (!force) return;
    first = 0;
    last = Math.min(count, WINDOW_FIRST_ROWS);
  } else {
    // Redraw only when the view comes near an edge of what is drawn.
    const slack = WINDOW_MARGIN_ROWS / 4;
    const nearTop = state.first > 0 && range.from < state.first + slack;
    const nearBottom = state.last < count && range.to > state.last - slack;
    if (!force && !nearTop && !nearBottom) return;
    first = Math.max(0, range.from - WINDOW_MARGIN_ROWS);
    last = Math.min(count, Math.max(range.to + WINDOW_MARGIN_ROWS, first + WINDOW_FIRST_ROWS));
  }
  if (!force && first === state.first && last === state.last) return;
  const height = state.rowHeight || WINDOW_GUESS_ROW_PX;
  const rows = [];
  for (let i = first; i < last; i++) rows.push(state.rowOf(state.items[i], i));
  const nodes = [];
  if (first > 0) nodes.push(windowSpacer(state.columns, first, height));
  nodes.push(...rows);
  if (last < count) nodes.push(windowSpacer(state.columns, count - last, height));
  body.replaceChildren(...nodes);
  state.first = first;
  state.last = last;
  state.lead = body.firstElementChild;
  // The spacers stand for rows of the measured height; a first draw, or
  // one after the rows changed height (a wider or narrower screen), sizes
  // them again by what was drawn.
  if (force && !remeasured && rows.length > 0 && range) {
    const drawn = rows[rows.length - 1].getBoundingClientRect().bottom - rows[0].getBoundingClientRect().top;
    const measured = drawn / rows.length;
    if (measured > 0 && Math.abs(measured - height) > 0.5) {
      state.rowHeight = measured;
      if (count > last || first > 0) drawWindow(body, state, true, true);
    } else if (measured > 0) {
      state.rowHeight = measured;
    }
  }
}

let windowRedrawQueued = false;

function redrawWindowedBodies() {
  windowRedrawQueued = false;
  for (const body of [...windowedBodies.keys()]) {
    const state = liveWindowState(body);
    if (state) drawWindow(body, state, false);
  }
}

function queueWindowRedraw() {
  if (windowRedrawQueued || windowedBodies.size === 0) return;
  windowRedrawQueued = true;
  requestAnimationFrame(redrawWindowedBodies);
}

// A new width may wrap the rows to another height.
function redrawWindowsAfterResize() {
  for (const body of [...windowedBodies.keys()]) {
    const state = liveWindowState(body);
    if (state && visibleItemRange(body, state)) drawWindow(body, state, true);
  }
}

// Scroll events do not bubble; the capturing listener hears every scrolling
// box of the page.
document.addEventListener('scroll', queueWindowRedraw, { capture: true, passive: true });
window.addEventListener('resize', redrawWindowsAfterResize);

// A print shows every row: the shown lists are drawn whole for it, and go
// back to their window afterwards.
window.addEventListener('beforeprint', () => {
  for (const body of [...windowedBodies.keys()]) {
    const state = liveWindowState(body);
    if (!state || !visibleItemRange(body, state)) continue;
    body.replaceChildren(...tableBodyRows(body));
    state.first = 0;
    state.last = state.items.length;
    state.lead = body.firstElementChild;
  }
});
window.addEventListener('afterprint', () => {
  for (const body of [...windowedBodies.keys()]) {
    const state = liveWindowState(body);
    if (state) drawWindow(body, state, true);
  }
});
