// The browser build's copy of the content: every file under SRC copied to OUT, JSON
// files without the whitespace between their tokens (strings and numbers as written, so
// the game reads the same values), to send and parse less.
//   node scripts/web-json-min.mjs SRC OUT
import fs from 'node:fs';
import path from 'node:path';
import {isDeepStrictEqual} from 'node:util';

const [src, out] = process.argv.slice(2).map((p) => path.resolve(p));
if (!src || !out) {
  console.error('usage: node scripts/web-json-min.mjs SRC OUT');
  process.exit(2);
}

function strip(text) {
  let o = '';
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (c === '"') {
      let j = i + 1;
      while (j < text.length && text[j] !== '"') j += text[j] === '\\' ? 2 : 1;
      o += text.slice(i, j + 1);
      i = j;
    } else if (c !== ' ' && c !== '\t' && c !== '\n' && c !== '\r') {
      o += c;
    }
  }
  return o;
}

function copy(from, to) {
  fs.mkdirSync(to, {recursive: true});
  for (const e of fs.readdirSync(from, {withFileTypes: true})) {
    const f = path.join(from, e.name), t = path.join(to, e.name);
    if (e.isDirectory()) {
      copy(f, t);
      continue;
    }
    let bytes = fs.readFileSync(f);
    if (e.name.endsWith('.json')) {
      const text = bytes.toString('utf8');
      let before;
      try {
        before = JSON.parse(text);
      } catch {
        before = undefined;  // a broken file goes as it is, for the game to name
      }
      if (before !== undefined) {
        const small = strip(text);
        if (!isDeepStrictEqual(JSON.parse(small), before)) throw new Error(`web-json-min: ${f} reads differently`);
        bytes = Buffer.from(small, 'utf8');
      }
    }
    // Rewritten only when changed, so the embedding step reruns only then.
    if (!fs.existsSync(t) || !fs.readFileSync(t).equals(bytes)) fs.writeFileSync(t, bytes);
  }
}

// Files gone from SRC go from OUT too.
function prune(from, to) {
  for (const e of fs.readdirSync(to, {withFileTypes: true})) {
    const f = path.join(from, e.name), t = path.join(to, e.name);
    if (!fs.existsSync(f)) fs.rmSync(t, {recursive: true, force: true});
    else if (e.isDirectory()) prune(f, t);
  }
}

copy(src, out);
prune(src, out);
