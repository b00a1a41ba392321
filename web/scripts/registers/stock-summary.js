// The stock summary: each item's opening, inward, outward and closing
// quantities and its closing value.

function quantityText(value) {
  return String(numberOr0(value));
}

async function loadStockSummary() {
  let rows;
  try {
    rows = await apiGet(reportPath('/api/reports/stock-summary', 'stocksummary')).catch(nullOnFailedReply);
  } catch (e) {
    console.error('Stock summary load error:', e);
    return;
  }
  if (!Array.isArray(rows)) return;
  fillWindowedBody('stock-table-body', rows, (row) => tableRow([
    tableCell(row.item_name, { bold: true }),
    tableCell(row.hsn_sac),
    tableCell(row.unit),
    tableCell(quantityText(row.opening_qty), { className: 'text-right' }),
    tableCell(quantityText(row.inward_qty), { className: 'text-right' }),
    tableCell(quantityText(row.outward_qty), { className: 'text-right' }),
    tableCell(quantityText(row.closing_qty), { className: 'text-right', bold: true }),
    amountCell(row.closing_val, { bold: true }),
  ]));
}
