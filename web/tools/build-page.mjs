#!/usr/bin/env node
// Joins the page's sources into the one document that the executable serves,
// and refuses to write it when the result would break in the browser:
// a script that does not parse, an element id used twice, a function
// declared twice (the later one would silently replace the first), a call
// of a name that nothing declares, or an event attribute that calls a
// function no script defines.
//
// Usage: node build-page.mjs --out FILE --head FILE... --head-script FILE...
//        --style FILE... --markup FILE... --script FILE...
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { undeclaredCalls } from './page-calls.mjs';

function parseArgs(argv) {
  const groups = { out: [], head: [], 'head-script': [], style: [], markup: [], script: [] };
  let current = null;
  for (const arg of argv) {
    if (arg.startsWith('--')) {
      current = arg.slice(2);
      if (!(current in groups)) throw new Error(`unknown option ${arg}`);
    } else if (current) {
      groups[current].push(arg);
    } else {
      throw new Error(`stray argument ${arg}`);
    }
  }
  if (groups.out.length !== 1) throw new Error('exactly one --out is needed');
  return groups;
}

function readAll(files) {
  return files.map((f) => ({ file: f, text: readFileSync(f, 'utf8') }));
}

// Each part keeps a comment naming its source, so a browser error points at
// the file to edit.
function joinCss(parts) {
  return parts.map((p) => `/* ${baseName(p.file)} */\n${p.text.trimEnd()}\n`).join('\n');
}
function joinJs(parts) {
  return parts.map((p) => `// ---- ${baseName(p.file)}\n${p.text.trimEnd()}\n`).join('\n');
}
function joinHtml(parts) {
  return parts.map((p) => `<!-- ${baseName(p.file)} -->\n${p.text.trimEnd()}\n`).join('');
}
function baseName(f) {
  const i = f.indexOf('/web/');
  return i >= 0 ? f.slice(i + 5) : f;
}

function checkParses(label, code, problems) {
  const dir = mkdtempSync(join(tmpdir(), 'zelvora-page-'));
  const file = join(dir, `${label}.js`);
  try {
    writeFileSync(file, code);
    execFileSync(process.execPath, ['--check', file], { stdio: 'pipe' });
  } catch (e) {
    // node prints the place, the line, a caret and the error; the stack
    // below it is node's own.
    const detail = (e.stderr ? e.stderr.toString() : String(e)).split(file).join(label);
    const lines = detail.split('\n');
    const end = lines.findIndex((l) => /^\w*Error\b/.test(l));
    problems.push(`the ${label} does not parse:\n${lines.slice(0, end >= 0 ? end + 1 : lines.length).filter((l) => l.trim()).join('\n')}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A literal "</script" (or "</style") would end the inline element early.
function checkNoClosingTag(label, code, tag, problems) {
  if (new RegExp(`</${tag}`, 'i').test(code)) problems.push(`the ${label} contains "</${tag}"`);
}

// Nothing in the page turns text into code: no eval, no Function
// constructor, no timer given a string to run.
const CODE_FROM_TEXT = [
  [/(^|[^\w$])eval\s*\(/, 'eval('],
  [/\bnew\s+Function\s*\(/, 'new Function('],
  [/(^|[^\w$])Function\s*\(/, 'Function('],
  [/\bset(?:Timeout|Interval)\s*\(\s*['"`]/, 'a timer given a string'],
];
function checkNoCodeFromText(label, code, problems) {
  for (const [pattern, what] of CODE_FROM_TEXT) {
    if (pattern.test(code)) problems.push(`the ${label} uses ${what}`);
  }
}

function markupSources(parts) {
  // Markup with its comments removed, so commented-out elements do not count.
  return parts.map((p) => ({ file: p.file, text: p.text.replace(/<!--[\s\S]*?-->/g, '') }));
}

function checkIds(parts, problems) {
  const seen = new Map();
  for (const p of parts) {
    for (const m of p.text.matchAll(/\sid\s*=\s*("([^"]*)"|'([^']*)')/g)) {
      const id = m[2] ?? m[3];
      if (seen.has(id)) problems.push(`element id "${id}" repeats (${baseName(seen.get(id))}, ${baseName(p.file)})`);
      else seen.set(id, p.file);
    }
  }
  return seen;
}

// Top-level function declarations of the scripts: the globals that event
// attributes may call. Only declarations at the start of a line count, which
// is how every page script declares its globals.
function definedFunctions(scriptText) {
  const names = new Set();
  for (const m of scriptText.matchAll(/^(?:async\s+)?function\s*\*?\s*([A-Za-z_$][\w$]*)\s*\(/gm)) names.add(m[1]);
  return names;
}

// The scripts are joined into one, where a second top-level declaration of
// a name replaces the first without a word.
function checkFunctionsDeclaredOnce(parts, problems) {
  const seen = new Map();
  for (const p of parts) {
    for (const m of p.text.matchAll(/^(?:async\s+)?function\s*\*?\s*([A-Za-z_$][\w$]*)\s*\(/gm)) {
      if (seen.has(m[1])) problems.push(`function ${m[1]} is declared twice (${baseName(seen.get(m[1]))}, ${baseName(p.file)})`);
      else seen.set(m[1], p.file);
    }
  }
}

const HANDLER_WORDS = new Set(['if', 'for', 'while', 'switch', 'return', 'typeof', 'function', 'catch', 'new', 'void']);

function checkHandlers(parts, functions, problems) {
  for (const p of parts) {
    for (const m of p.text.matchAll(/\son([a-z]+)\s*=\s*("([^"]*)"|'([^']*)')/g)) {
      // String literals in the handler are data, not calls.
      const code = (m[3] ?? m[4]).replace(/'(?:\\.|[^'\\])*'|"(?:\\.|[^"\\])*"|`(?:\\.|[^`\\])*`/g, "''");
      // Calls of a bare name; methods (a.b()) belong to objects, not to us.
      for (const c of code.matchAll(/(^|[^\w$.])([A-Za-z_$][\w$]*)\s*\(/g)) {
        const name = c[2];
        if (HANDLER_WORDS.has(name)) continue;
        if (!functions.has(name)) {
          problems.push(`${baseName(p.file)}: on${m[1]} calls ${name}(), which no page script defines`);
        }
      }
    }
  }
}

function main() {
  const args = parseArgs(process.argv.slice(2));
  const head = readAll(args.head);
  const headScriptParts = readAll(args['head-script']);
  const headScript = joinJs(headScriptParts);
  const styles = joinCss(readAll(args.style));
  const markup = readAll(args.markup);
  const scriptParts = readAll(args.script);
  const script = joinJs(scriptParts);

  const problems = [];
  checkParses('head script', headScript, problems);
  checkParses('main script', script, problems);
  checkFunctionsDeclaredOnce(scriptParts, problems);
  for (const call of undeclaredCalls([...headScriptParts, ...scriptParts])) {
    problems.push(`${baseName(call.file)}:${call.line}: calls ${call.name}(), which nothing declares`);
  }
  checkNoClosingTag('head script', headScript, 'script', problems);
  checkNoClosingTag('main script', script, 'script', problems);
  checkNoClosingTag('style sheet', styles, 'style', problems);
  checkNoCodeFromText('head script', headScript, problems);
  checkNoCodeFromText('main script', script, problems);
  checkNoCodeFromText('markup', markup.map((p) => p.text).join('\n'), problems);
  const cleanMarkup = markupSources([...head, ...markup]);
  checkIds(cleanMarkup, problems);
  checkHandlers(cleanMarkup, new Set([...definedFunctions(script), ...definedFunctions(headScript)]), problems);

  if (problems.length) {
    for (const p of problems) console.error(`page: ${p}`);
    process.exit(1);
  }

  const doc =
    '<!DOCTYPE html>\n<html lang="en" data-theme="light">\n<head>\n' +
    joinHtml(head) +
    `<script>\n${headScript}</script>\n` +
    `<style>\n${styles}</style>\n` +
    '</head>\n<body>\n' +
    joinHtml(markup) +
    `<script>\n${script}</script>\n` +
    '</body>\n</html>\n';
  writeFileSync(args.out[0], doc);
}

try {
  main();
} catch (e) {
  console.error(`page: ${e.message}`);
  process.exit(1);
}
