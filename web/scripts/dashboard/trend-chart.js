// The dashboard's monthly trend charts, drawn as SVG by the page itself.
const SVG_NS = 'http://www.w3.org/2000/svg';
const TREND_PLOT = { left: 25, top: 15, width: 300, height: 95 };
const TREND_SCALE_MIN_TOP = 1000;

function svgElement(name, attributes) {
  const node = document.createElementNS(SVG_NS, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  return node;
}

function renderTrendChart(containerId, points, strokeColor, fillColor) {
  const container = byId(containerId);
  if (!container) return;
  const list = Array.isArray(points) ? points : [];
  if (list.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'dash-chart-empty';
    empty.textContent = 'No trend data';
    container.replaceChildren(empty);
    return;
  }
  const amounts = list.map((p) => Number(p && p.amount) || 0);
  // The scale runs from 0 (or the lowest amount, when one is negative) to
  // the largest amount, at least 1000, so every point stays in the plot.
  const top = Math.max(TREND_SCALE_MIN_TOP, ...amounts);
  const bottom = Math.min(0, ...amounts);
  const { left, top: plotTop, width, height } = TREND_PLOT;
  const plotBottom = plotTop + height;
  const yOf = (amount) => plotTop + height - (height * (amount - bottom)) / (top - bottom);
  const xOf = (i) => left + (width * i) / Math.max(list.length - 1, 1);

  const svg = svgElement('svg', {
    viewBox: '0 0 340 135', width: '100%', height: '100%', preserveAspectRatio: 'none', overflow: 'visible',
  });
  const gridLine = (y, dashed) => svgElement('line', {
    x1: left, x2: left + width, y1: y, y2: y, 'stroke-width': 1,
    stroke: dashed ? 'var(--slate-border, #E2E8F0)' : 'var(--slate-border, #CBD5E1)',
    ...(dashed ? { 'stroke-dasharray': '2,2' } : {}),
  });
  svg.append(gridLine(plotTop, true), gridLine(plotTop + height / 2, true), gridLine(plotBottom, false));

  const coords = amounts.map((a, i) => [xOf(i), yOf(a)]);
  const line = coords.map(([x, y]) => x.toFixed(2) + ',' + y.toFixed(2)).join(' ');
  const first = coords[0];
  const last = coords[coords.length - 1];
  svg.append(svgElement('polygon', {
    points: line + ' ' + last[0].toFixed(2) + ',' + plotBottom + ' ' + first[0].toFixed(2) + ',' + plotBottom,
    fill: fillColor, stroke: 'none', class: 'trend-area',
  }));
  svg.append(svgElement('polyline', {
    points: line, fill: 'none', stroke: strokeColor, 'stroke-width': 2.5,
    'stroke-linecap': 'round', 'stroke-linejoin': 'round', class: 'trend-line',
  }));
  coords.forEach(([x, y], i) => {
    const dot = svgElement('circle', {
      cx: x.toFixed(2), cy: y.toFixed(2), r: 3.5, fill: strokeColor, stroke: '#FFFFFF', 'stroke-width': 1.5, class: 'trend-dot',
    });
    const tip = document.createElementNS(SVG_NS, 'title');
    tip.textContent = String((list[i] && list[i].month) || '') + ': ' + formatMoney(amounts[i]);
    dot.appendChild(tip);
    svg.appendChild(dot);
  });
  const step = Math.ceil(list.length / 4);
  for (let i = 0; i < list.length; i += step) {
    const label = svgElement('text', {
      x: xOf(i).toFixed(2), y: 129, 'font-size': 9, fill: '#94A3B8', 'text-anchor': 'middle', class: 'trend-label',
    });
    label.textContent = String((list[i] && list[i].month) || '');
    svg.appendChild(label);
  }
  container.replaceChildren(svg);
}
