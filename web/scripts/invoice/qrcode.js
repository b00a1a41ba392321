// The page's own QR Code encoder: version 4 (33 x 33), level L, byte mode,
// always mask 000. One fixed-size pass, cheap enough to redo on every
// keystroke of a line-item edit.

const QR_SIZE = 33;
const QR_DATA_CODEWORDS = 80;
const QR_EC_CODEWORDS = 20;
const QR_MAX_BYTES = 77;
// Level L (01) with mask 000, BCH-coded and XORed with 101010000010010.
const QR_FORMAT_BITS = 0b111011111000100;
const QR_QUIET = 4;

const QR_GF = (() => {
  const exp = new Array(512);
  const log = new Array(256).fill(0);
  let x = 1;
  for (let i = 0; i < 255; i++) {
    exp[i] = x;
    log[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 0x11d;
  }
  for (let i = 255; i < 512; i++) exp[i] = exp[i - 255];
  return { exp, log };
})();

function qrGfMul(a, b) {
  if (a === 0 || b === 0) return 0;
  return QR_GF.exp[QR_GF.log[a] + QR_GF.log[b]];
}

// Coefficients of prod (x - a^i), i = 0..degree-1, highest power first.
function qrGeneratorPolynomial(degree) {
  let poly = [1];
  for (let i = 0; i < degree; i++) {
    const next = new Array(poly.length + 1).fill(0);
    for (let j = 0; j < poly.length; j++) {
      next[j] ^= poly[j];
      next[j + 1] ^= qrGfMul(poly[j], QR_GF.exp[i]);
    }
    poly = next;
  }
  return poly;
}

const QR_GENERATOR = qrGeneratorPolynomial(QR_EC_CODEWORDS);

// Remainder of data(x) * x^n divided by the generator.
function qrErrorCorrection(data) {
  const rem = new Array(QR_EC_CODEWORDS).fill(0);
  for (const byte of data) {
    const factor = byte ^ rem[0];
    rem.shift();
    rem.push(0);
    if (factor !== 0) {
      for (let j = 0; j < QR_EC_CODEWORDS; j++) rem[j] ^= qrGfMul(QR_GENERATOR[j + 1], factor);
    }
  }
  return rem;
}

function qrDataCodewords(bytes) {
  const bits = [];
  const put = (value, count) => {
    for (let i = count - 1; i >= 0; i--) bits.push((value >>> i) & 1);
  };
  put(0b0100, 4);
  put(bytes.length, 8);
  for (const b of bytes) put(b, 8);
  const capacity = QR_DATA_CODEWORDS * 8;
  for (let i = 0; i < 4 && bits.length < capacity; i++) bits.push(0);
  while (bits.length % 8 !== 0) bits.push(0);
  const codewords = [];
  for (let i = 0; i < bits.length; i += 8) {
    let v = 0;
    for (let j = 0; j < 8; j++) v = (v << 1) | bits[i + j];
    codewords.push(v);
  }
  for (let pad = 0xec; codewords.length < QR_DATA_CODEWORDS; pad = pad === 0xec ? 0x11 : 0xec) codewords.push(pad);
  return codewords;
}

// The module matrix (true = dark) of `bytes`, at most 77 of them.
function qrBuildMatrix(bytes) {
  const n = QR_SIZE;
  const dark = Array.from({ length: n }, () => new Array(n).fill(false));
  const reserved = Array.from({ length: n }, () => new Array(n).fill(false));
  const set = (r, c, v) => {
    dark[r][c] = v;
    reserved[r][c] = true;
  };

  // Finder patterns with their light separators.
  for (const [top, left] of [[0, 0], [0, n - 7], [n - 7, 0]]) {
    for (let r = -1; r <= 7; r++) {
      for (let c = -1; c <= 7; c++) {
        const rr = top + r;
        const cc = left + c;
        if (rr < 0 || rr >= n || cc < 0 || cc >= n) continue;
        const ring = Math.max(Math.abs(r - 3), Math.abs(c - 3));
        set(rr, cc, ring !== 2 && ring !== 4);
      }
    }
  }
  // Alignment pattern centred at (26, 26).
  for (let r = -2; r <= 2; r++) {
    for (let c = -2; c <= 2; c++) set(26 + r, 26 + c, Math.max(Math.abs(r), Math.abs(c)) !== 1);
  }
  // Timing patterns.
  for (let i = 8; i < n - 8; i++) {
    set(6, i, i % 2 === 0);
    set(i, 6, i % 2 === 0);
  }
  set(n - 8, 8, true);

  // Format information, most significant bit first, in both copies.
  const formatBit = (k) => ((QR_FORMAT_BITS >>> (14 - k)) & 1) === 1;
  const firstCopy = [];
  for (const c of [0, 1, 2, 3, 4, 5, 7, 8]) firstCopy.push([8, c]);
  for (const r of [7, 5, 4, 3, 2, 1, 0]) firstCopy.push([r, 8]);
  const secondCopy = [];
  for (let r = n - 1; r >= n - 7; r--) secondCopy.push([r, 8]);
  for (let c = n - 8; c < n; c++) secondCopy.push([8, c]);
  firstCopy.forEach(([r, c], k) => set(r, c, formatBit(k)));
  secondCopy.forEach(([r, c], k) => set(r, c, formatBit(k)));

  const data = qrDataCodewords(bytes);
  const codewords = data.concat(qrErrorCorrection(data));
  let bitIndex = 0;
  const totalBits = codewords.length * 8;
  let upward = true;
  for (let right = n - 1; right >= 1; right -= 2) {
    if (right === 6) right = 5;
    for (let step = 0; step < n; step++) {
      const r = upward ? n - 1 - step : step;
      for (const c of [right, right - 1]) {
        if (reserved[r][c]) continue;
        let bit = false;
        if (bitIndex < totalBits) {
          bit = ((codewords[bitIndex >>> 3] >>> (7 - (bitIndex & 7))) & 1) === 1;
          bitIndex++;
        }
        dark[r][c] = (r + c) % 2 === 0 ? !bit : bit;
      }
    }
    upward = !upward;
  }
  return dark;
}

function qrErrorSnippet(text) {
  return '<span style="color:red;font-size:10px">' + text + '</span>';
}

// SVG markup of the QR Code of `text`, or a short red note in its place.
// Dark modules of a row are joined into runs of one path and drawn with
// crisp edges: separately anti-aliased squares leave pale seams between
// neighbours that phone cameras and decoders read as light modules.
function generateQrSvg(text) {
  try {
    const bytes = new TextEncoder().encode(String(text == null ? '' : text));
    if (bytes.length > QR_MAX_BYTES) return qrErrorSnippet('Payload too long for QR');
    const matrix = qrBuildMatrix(bytes);
    let path = '';
    for (let r = 0; r < QR_SIZE; r++) {
      let c = 0;
      while (c < QR_SIZE) {
        if (!matrix[r][c]) {
          c++;
          continue;
        }
        const start = c;
        while (c < QR_SIZE && matrix[r][c]) c++;
        path += 'M' + (start + QR_QUIET) + ' ' + (r + QR_QUIET) + 'h' + (c - start) + 'v1h-' + (c - start) + 'z';
      }
    }
    const side = QR_SIZE + 2 * QR_QUIET;
    return '<svg xmlns="http://www.w3.org/2000/svg" width="145" height="145" viewBox="0 0 ' + side + ' ' + side +
      '" shape-rendering="crispEdges" style="background:#fff;padding:6px;border-radius:4px;' +
      'box-shadow:0 1px 3px rgba(0,0,0,0.12)">' +
      '<rect x="0" y="0" width="' + side + '" height="' + side + '" fill="#fff"/>' +
      '<path fill="#000" d="' + path + '"/></svg>';
  } catch (e) {
    console.error('QR Gen error:', e);
    return qrErrorSnippet('QR Error');
  }
}

// Puts the encoder's markup (built here from numbers only, never from the
// text itself) into `target`.
function placeQrSvg(target, text) {
  if (!target) return;
  const markup = generateQrSvg(text);
  const parsed = new DOMParser().parseFromString(
    markup.startsWith('<svg') ? markup : '<div xmlns="http://www.w3.org/1999/xhtml">' + markup + '</div>',
    markup.startsWith('<svg') ? 'image/svg+xml' : 'application/xhtml+xml');
  const node = markup.startsWith('<svg') ? parsed.documentElement : parsed.documentElement.firstChild;
  target.replaceChildren(document.importNode(node, true));
}
