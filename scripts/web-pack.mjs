// Packs the browser game into a deployable folder: only what the page loads, every file
// but the two entry points (index.html, sw.js) named by a hash of its content, and each
// file beside its brotli and gzip copies for a server to send as they are.
//   node scripts/web-pack.mjs [--build build/web-cmake] [--out build/web]
// The UI fonts are the font files the game's code names (under /usr/share/fonts), cut to
// the glyphs its texts can use: Basic Latin (letters, digits, signs) and every other
// character the content or the code spells out. The page writes them at the same paths
// before the game starts, so the game finds them where it looks on the desktop.
import crypto from 'node:crypto';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import {drawIcon} from './web-icon.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const opt = (name, def) => {
  const i = args.indexOf(name);
  return i >= 0 ? path.resolve(args[i + 1]) : path.join(root, def);
};
const build = opt('--build', 'build/web-cmake');
const out = opt('--out', 'build/web');
const pageDir = path.join(root, 'src/frontend/web');

const hash = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);
function walk(dir, pick, list = []) {
  if (!fs.existsSync(dir)) return list;
  for (const e of fs.readdirSync(dir, {withFileTypes: true})) {
    const f = path.join(dir, e.name);
    if (e.isDirectory()) walk(f, pick, list);
    else if (pick(f)) list.push(f);
  }
  return list;
}

// The fonts the game opens, and the characters its texts can hold.
const code = walk(path.join(root, 'src'), (f) => /\.(h|cpp)$/.test(f)).concat(walk(path.join(root, 'app'), (f) => /\.cpp$/.test(f)));
const fontPaths = new Set();
for (const f of code)
  for (const m of fs.readFileSync(f, 'utf8').matchAll(/"(\/usr\/share\/fonts\/[^"]+\.(?:ttf|otf))"/g)) fontPaths.add(m[1]);
if (fontPaths.size === 0) throw new Error('web-pack: the game names no font file under /usr/share/fonts');
const chars = new Set();
for (let c = 0x20; c < 0x7f; ++c) chars.add(String.fromCharCode(c));
for (const f of code.concat(walk(path.join(root, 'assets'), (f) => f.endsWith('.json'))))
  for (const ch of fs.readFileSync(f, 'utf8')) if (ch.codePointAt(0) > 0x7f) chars.add(ch);

// fontTools comes from Debian's python3-fonttools, for the system's python.
function python() {
  for (const exe of [process.env.HUE_PYTHON, '/usr/bin/python3', 'python3'].filter(Boolean)) {
    try {
      execFileSync(exe, ['-c', 'import fontTools.subset'], {stdio: 'ignore'});
      return exe;
    } catch {}
  }
  throw new Error('web-pack: no python with fontTools (Debian: python3-fonttools)');
}

fs.rmSync(out, {recursive: true, force: true});
fs.mkdirSync(out, {recursive: true});
const work = path.join(build, 'pack');
fs.mkdirSync(work, {recursive: true});

const emitted = [];  // [name, bytes]
function emit(name, bytes) {
  fs.writeFileSync(path.join(out, name), bytes);
  emitted.push([name, bytes]);
  return name;
}
function emitHashed(base, ext, bytes) {
  return emit(`${base}.${hash(bytes)}${ext}`, bytes);
}

const js = fs.readFileSync(path.join(build, 'index.js'));
const wasm = fs.readFileSync(path.join(build, 'index.wasm'));
const files = {
  js: {url: emitHashed('index', '.js', js), size: js.length},
  wasm: {url: emitHashed('index', '.wasm', wasm), size: wasm.length},
  fonts: [],
};
const textFile = path.join(work, 'glyphs.txt');
fs.writeFileSync(textFile, [...chars].join(''));
const py = python();
for (const font of [...fontPaths].sort()) {
  if (!fs.existsSync(font)) throw new Error(`web-pack: the game's font ${font} is not installed`);
  const cut = path.join(work, path.basename(font));
  execFileSync(py, ['-m', 'fontTools.subset', font, `--text-file=${textFile}`, `--output-file=${cut}`, '--no-hinting',
                    '--layout-features=*', '--notdef-outline'], {stdio: ['ignore', 'ignore', 'pipe']});
  const bytes = fs.readFileSync(cut);
  const ext = path.extname(font);
  files.fonts.push({path: font, url: emitHashed(path.basename(font, ext), ext, bytes), size: bytes.length});
}

const theme = '#1b1f2a';
const icons = [192, 512].map((size) => ({
  src: emitHashed(`icon-${size}`, '.png', drawIcon(size)), sizes: `${size}x${size}`, type: 'image/png',
  purpose: 'any maskable',
}));
const manifest = emitHashed('manifest', '.webmanifest', Buffer.from(JSON.stringify({
  name: 'Hue Rush', short_name: 'Hue Rush', description: 'Spray paint, grow a crowd, take the castle.',
  id: './', start_url: './', scope: './', display: 'fullscreen', orientation: 'portrait',
  background_color: theme, theme_color: theme, icons,
}, null, 1)));

const html = fs.readFileSync(path.join(pageDir, 'index.html'), 'utf8')
                 .replace('/*HUE_FILES*/null', JSON.stringify(files))
                 .replaceAll('{{MANIFEST}}', manifest)
                 .replaceAll('{{ICON}}', icons[0].src)
                 .replaceAll('{{THEME}}', theme);
emit('index.html', Buffer.from(html));

// The service worker keeps this version's files; its name is fixed, its text names them,
// so a new build is a new worker that replaces the cache.
const cached = ['./', ...emitted.filter(([n]) => n !== 'index.html').map(([n]) => n)];
const version = hash(Buffer.from(emitted.map(([n, b]) => n + hash(b)).join('\n')));
const sw = fs.readFileSync(path.join(pageDir, 'sw.js'), 'utf8')
               .replace("'HUE_VERSION'", JSON.stringify(version))
               .replace('/*HUE_CACHED*/[]', JSON.stringify(cached));
emit('sw.js', Buffer.from(sw));

// Each file beside its compressed copies (only those that come out smaller).
let raw = 0, br = 0;
for (const [name, bytes] of emitted) {
  const b = zlib.brotliCompressSync(bytes, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                                                     [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}});
  const g = zlib.gzipSync(bytes, {level: 9});
  if (b.length < bytes.length) fs.writeFileSync(path.join(out, name + '.br'), b);
  if (g.length < bytes.length) fs.writeFileSync(path.join(out, name + '.gz'), g);
  raw += bytes.length;
  br += Math.min(b.length, bytes.length);
}
console.log(`web: packed ${emitted.length} files into ${path.relative(root, out)}/ (${(raw / 1e6).toFixed(2)} MB, ` +
            `${(br / 1e6).toFixed(3)} MB with brotli; version ${version})`);
