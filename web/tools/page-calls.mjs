// Finds calls of bare names that nothing declares: a misspelt function name
// in the page's scripts would otherwise fail only when a user reaches that
// line. The scripts share one global scope, so a name counts as declared
// when any script declares it anywhere (a function, a variable, a class, a
// parameter, an object's method), or when the browser provides it.
//
// This reads the code as text, not as a syntax tree: strings, template
// texts, comments and regular expressions are blanked first so that their
// contents are not taken for calls.

const ID = '[A-Za-z_$][\\w$]*';

// Globals a browser has and node (which runs the build) lacks.
const BROWSER_GLOBALS = [
  'alert', 'confirm', 'prompt', 'open', 'print', 'scrollTo', 'getComputedStyle', 'matchMedia',
  'requestAnimationFrame', 'cancelAnimationFrame', 'requestIdleCallback', 'FileReader', 'Image', 'Option', 'Audio',
  'MutationObserver', 'ResizeObserver', 'IntersectionObserver', 'DOMParser', 'XMLSerializer', 'ClipboardItem',
  'KeyboardEvent', 'MouseEvent',
];

const KEYWORDS = new Set(['if', 'for', 'while', 'switch', 'catch', 'return', 'typeof', 'function', 'await', 'async',
  'void', 'delete', 'in', 'of', 'instanceof', 'super', 'import', 'yield', 'new', 'do', 'else', 'case', 'throw']);

// After these a "/" starts a regular expression rather than a division.
const BEFORE_REGEX = /^(?:[(,=:[!&|?{};+\-*%<>~^]|return|typeof|case|do|else|in|of|void|yield|await|)$/;

// The code with every literal text replaced by an empty one and every
// comment by spaces; line breaks stay where they were, so line numbers hold.
// The expressions inside a template's ${ } stay code.
export function blankLiterals(code) {
  const out = [];
  const templateDepths = []; // brace depth at which each open ${ began
  let depth = 0;
  let last = ''; // the last word or sign before the current position
  let i = 0;
  const skipTo = (end) => {
    while (i < code.length && code[i] !== end) {
      if (code[i] === '\\') i++;
      if (code[i] === '\n') out.push('\n');
      i++;
    }
    i++;
  };
  // The text part of a template, up to its end or its next ${.
  const templateText = () => {
    while (i < code.length) {
      const c = code[i];
      if (c === '\\') { i += 2; continue; }
      if (c === '`') { i++; out.push('``'); return; }
      if (c === '$' && code[i + 1] === '{') {
        i += 2;
        out.push('`(');
        templateDepths.push(depth++);
        return;
      }
      if (c === '\n') out.push('\n');
      i++;
    }
  };
  while (i < code.length) {
    const c = code[i];
    const next = code[i + 1];
    if (c === '/' && next === '/') {
      while (i < code.length && code[i] !== '\n') i++;
    } else if (c === '/' && next === '*') {
      const end = code.indexOf('*/', i + 2);
      const stop = end < 0 ? code.length : end + 2;
      out.push(code.slice(i, stop).replace(/[^\n]/g, ' '));
      i = stop;
    } else if (c === "'" || c === '"') {
      i++;
      skipTo(c);
      out.push("''");
      last = "'";
    } else if (c === '`') {
      i++;
      templateText();
      last = '`';
    } else if (c === '}' && templateDepths.length && templateDepths[templateDepths.length - 1] === depth - 1) {
      templateDepths.pop();
      depth--;
      i++;
      out.push(')');
      templateText();
      last = '`';
    } else if (c === '/' && BEFORE_REGEX.test(last)) {
      i++;
      let inClass = false;
      while (i < code.length && (code[i] !== '/' || inClass)) {
        if (code[i] === '\\') i++;
        else if (code[i] === '[') inClass = true;
        else if (code[i] === ']') inClass = false;
        i++;
      }
      i++;
      while (i < code.length && /[a-z]/.test(code[i])) i++;
      out.push('/r/');
      last = ')';
    } else if (/[\w$]/.test(c)) {
      let j = i;
      while (j < code.length && /[\w$]/.test(code[j])) j++;
      last = code.slice(i, j);
      out.push(last);
      i = j;
    } else {
      if (c === '{') depth++;
      else if (c === '}') depth--;
      if (!/\s/.test(c)) last = c;
      out.push(c);
      i++;
    }
  }
  return out.join('');
}

// Every name that blanked code declares, at any depth.
export function declaredNames(code) {
  const names = new Set();
  // "a", "b = 1", "...rest", "key: alias", each piece of a list.
  const addList = (list) => {
    for (const piece of list.replace(/[{}[\]]/g, ',').split(',')) {
      const name = piece.replace(/=[\s\S]*$/, '').replace(/^[\s\S]*:/, '').replace('...', '').trim();
      if (new RegExp(`^${ID}$`).test(name)) names.add(name);
    }
  };
  for (const m of code.matchAll(new RegExp(`\\bfunction\\s*\\*?\\s*(${ID})?\\s*\\(([^)]*)\\)`, 'g'))) {
    if (m[1]) names.add(m[1]);
    addList(m[2]);
  }
  for (const m of code.matchAll(new RegExp(`\\b(?:const|let|var|class)\\s+(${ID})`, 'g'))) names.add(m[1]);
  for (const m of code.matchAll(/\b(?:const|let|var)\s*[{[]([^}\]]*)[}\]]/g)) addList(m[1]);
  for (const m of code.matchAll(/\(([^()]*)\)\s*=>/g)) addList(m[1]);
  for (const m of code.matchAll(new RegExp(`(${ID})\\s*=>`, 'g'))) names.add(m[1]);
  for (const m of code.matchAll(new RegExp(`\\bcatch\\s*\\(\\s*(${ID})`, 'g'))) names.add(m[1]);
  // An object's method: name(args) { ... }
  for (const m of code.matchAll(new RegExp(`(?:^|[{,;\\s])(?:async\\s+)?(${ID})\\s*\\([^()]*\\)\\s*\\{`, 'gm'))) {
    names.add(m[1]);
  }
  return names;
}

// [{ file, line, name }] for each call of an undeclared name in `parts`
// ({ file, text }), the first call of each name only.
export function undeclaredCalls(parts) {
  const blanked = parts.map((p) => ({ file: p.file, text: blankLiterals(p.text) }));
  const known = new Set([...Object.getOwnPropertyNames(globalThis), ...BROWSER_GLOBALS]);
  for (const p of blanked) for (const name of declaredNames(p.text)) known.add(name);
  const found = new Map();
  for (const p of blanked) {
    p.text.split('\n').forEach((text, index) => {
      for (const m of text.matchAll(new RegExp(`(^|[^\\w$.])(${ID})\\s*\\(`, 'g'))) {
        const name = m[2];
        if (KEYWORDS.has(name) || known.has(name) || found.has(name)) continue;
        found.set(name, { file: p.file, line: index + 1, name });
      }
    });
  }
  return [...found.values()];
}
