// Building blocks of the registers and statements. Every value from a reply
// reaches a cell as text; a table body is replaced in one step.

function moneyText(value) {
  return formatMoney(value);
}

function numberOr0(value) {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

// A cell: `content` is text, a node, or a list of them; `options` may carry
// className, style (object), colSpan, bold and csv (what the export writes
// instead of the shown text). Text is isolated, so a name cannot reorder
// the text around it.
function tableCell(content, options = {}) {
  const cell = document.createElement('td');
  if (options.className) cell.className = options.className;
  if (options.colSpan) cell.colSpan = options.colSpan;
  if (options.style) Object.assign(cell.style, options.style);
  if (options.csv !== undefined) cell.dataset.csv = String(options.csv);
  const parts = Array.isArray(content) ? content : [content];
  for (const part of parts) {
    if (part instanceof Node) {
      cell.appendChild(part);
    } else {
      const text = isolatedText(part);
      if (options.bold) {
        const b = document.createElement('b');
        b.appendChild(text);
        cell.appendChild(b);
      } else {
        cell.appendChild(text);
      }
    }
  }
  return cell;
}

// An amount: shown in the page's money form, exported as a plain figure.
function amountCell(value, options = {}) {
  return tableCell(formatMoney(value), { className: 'text-right', ...options, csv: plainMoney(value) });
}

// A date from the books: shown readable, exported as the server sent it.
function dateCell(value, options = {}) {
  return tableCell(formatDate(value), { className: 'nowrap', ...options, csv: value == null ? '' : String(value) });
}

function tableRow(cells, className) {
  const row = document.createElement('tr');
  if (className) row.className = className;
  row.append(...cells);
  return row;
}

function badge(text, style) {
  const span = document.createElement('span');
  span.className = 'badge' + (style ? ' badge-' + style : '');
  span.textContent = text == null ? '' : String(text);
  return span;
}

// A row button; `action` runs on click without reaching the row's own
// handlers.
function rowButton(label, action, title) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'btn btn-outline btn-sm';
  button.textContent = label;
  if (title) button.title = title;
  button.addEventListener('dblclick', (event) => event.stopPropagation());
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    action();
  });
  return button;
}

// The loading and empty notices: one cell across the table.
function noticeRow(columns, content, style) {
  return tableRow([tableCell(content, { colSpan: columns, className: 'notice-cell', style })]);
}

function fillTableBody(id, rows) {
  const body = byId(id);
  if (body) body.replaceChildren(...rows);
}

// A two-column statement line: label and money. `strong` is bold and
// shaded, `total` is the closing total line, `bold` only bolds the figure.
function statementRow(label, value, options = {}) {
  const heavy = options.strong === true || options.total === true;
  const cells = [
    tableCell(label, { bold: heavy }),
    amountCell(value, { bold: heavy || options.bold, style: options.valueStyle }),
  ];
  return tableRow(cells, options.total ? 'table-total-row' : options.strong ? 'statement-strong' : '');
}
