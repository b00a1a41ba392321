// The docked calculator. Expressions are read by a parser of its own:
// decimal numbers, a number followed by % (a hundredth of it), unary + and -,
// * and / before + and -, left to right, and parentheses. Nothing typed is
// ever run as code; text outside that grammar is an error.

// Spaces, thousands commas and the rupee sign are part of how amounts are
// written and are dropped; the typographic operators mean the ASCII ones.
function normalizeCalculatorText(text) {
  return String(text)
    .replace(/[\s,₹]/g, '')
    .replace(/×/g, '*')
    .replace(/÷/g, '/')
    .replace(/[−–]/g, '-');
}

function tokenizeCalculator(text) {
  const tokens = [];
  let i = 0;
  while (i < text.length) {
    const number = /^(\d+\.?\d*|\.\d+)/.exec(text.slice(i));
    if (number) {
      tokens.push({ type: 'num', value: Number(number[1]) });
      i += number[1].length;
      continue;
    }
    const c = text[i];
    if ('+-*/()%'.includes(c)) {
      tokens.push({ type: c });
      i += 1;
      continue;
    }
    return null;
  }
  return tokens;
}

// The value of the expression, or null when it is not one.
function parseCalculatorExpression(source) {
  const tokens = tokenizeCalculator(normalizeCalculatorText(source));
  if (!tokens || tokens.length === 0) return null;
  let pos = 0;
  const peek = () => tokens[pos] && tokens[pos].type;
  const fail = () => { throw new SyntaxError('not an arithmetic expression'); };

  function primary() {
    const t = tokens[pos];
    if (!t) fail();
    if (t.type === 'num') {
      pos += 1;
      if (peek() === '%') {
        pos += 1;
        return t.value / 100;
      }
      return t.value;
    }
    if (t.type === '(') {
      pos += 1;
      const value = sum();
      if (peek() !== ')') fail();
      pos += 1;
      return value;
    }
    return fail();
  }
  function unary() {
    if (peek() === '-') {
      pos += 1;
      return -unary();
    }
    if (peek() === '+') {
      pos += 1;
      return unary();
    }
    return primary();
  }
  function product() {
    let value = unary();
    while (peek() === '*' || peek() === '/') {
      const op = tokens[pos++].type;
      const right = unary();
      value = op === '*' ? value * right : value / right;
    }
    return value;
  }
  function sum() {
    let value = product();
    while (peek() === '+' || peek() === '-') {
      const op = tokens[pos++].type;
      const right = product();
      value = op === '+' ? value + right : value - right;
    }
    return value;
  }

  try {
    const value = sum();
    return pos === tokens.length ? value : null;
  } catch (e) {
    return null;
  }
}

function formatCalculatorResult(value) {
  return Number.isInteger(value) ? String(value) : value.toFixed(2);
}

function calcInput() {
  return byId('calc-input');
}

function isCalculatorShown() {
  const pane = byId('integrated-calculator-pane');
  return !!pane && pane.classList.contains('open');
}

function toggleCalculator() {
  const pane = byId('integrated-calculator-pane');
  if (!pane) return;
  const show = !pane.classList.contains('open');
  pane.classList.toggle('open', show);
  if (show) {
    calcInput().focus();
    calcInput().select();
  } else if (document.activeElement === calcInput()) {
    calcInput().blur();
  }
}

function calcHistoryLine(parts) {
  const history = byId('calc-history');
  const line = document.createElement('div');
  line.className = 'calc-line';
  for (const [text, className] of parts) {
    const span = document.createElement('span');
    span.className = className;
    span.textContent = text;
    line.appendChild(span);
  }
  history.appendChild(line);
  history.scrollTop = history.scrollHeight;
}

function evalCalculator() {
  const input = calcInput();
  const expression = input.value.trim();
  if (!expression) return;
  const value = parseCalculatorExpression(expression);
  if (value === null) {
    calcHistoryLine([['Error: ' + expression, 'calc-error']]);
    return;
  }
  const shown = formatCalculatorResult(value);
  calcHistoryLine([[expression + ' ', 'calc-expr'], ['= ' + shown, 'calc-result']]);
  input.value = shown;
}

function handleCalculatorInput(event) {
  if (event.key === 'Enter') {
    event.preventDefault();
    evalCalculator();
  }
}

function calcKey(text) {
  const input = calcInput();
  input.value += text;
  input.focus();
}

function calcClear() {
  calcInput().value = '';
  calcInput().focus();
}

function calcCopyResult() {
  const text = calcInput().value;
  calcInput().focus();
  if (!navigator.clipboard) return;
  navigator.clipboard.writeText(text).then(
    () => showToast("📋 Copied '" + text + "' to clipboard!", 'info'),
    () => {},
  );
}
