// The game's home-screen icon, drawn here at any size as a PNG: a drop of orange paint
// with blue and pink splashes on the game's dark blue, filling the square edge to edge
// (the drop stays inside the middle 60 %, so a round or squircle mask keeps all of it).
import zlib from 'node:zlib';

const theme = [0x1b, 0x1f, 0x2a];
const orange = [0xf2, 0xb3, 0x3d];
const blue = [0x3d, 0x8b, 0xf2];
const pink = [0xe5, 0x48, 0x7f];

// Coverage of the shapes at a point of the unit square (y down).
function shade(x, y) {
  let c = theme;
  const blend = (col, a) => { if (a > 0) c = c.map((v, i) => v + (col[i] - v) * a); };
  const disc = (cx, cy, r) => (Math.hypot(x - cx, y - cy) < r ? 1 : 0);
  blend(blue, disc(0.3, 0.74, 0.075));
  blend(pink, disc(0.73, 0.7, 0.055));
  blend(pink, disc(0.66, 0.8, 0.03));
  // The drop: a disc below, narrowing to a rounded point above.
  const cx = 0.5, cy = 0.56, r = 0.22, tip = 0.2;
  let inDrop = Math.hypot(x - cx, y - cy) < r;
  if (!inDrop && y > tip && y < cy) inDrop = Math.abs(x - cx) < r * Math.sin(((y - tip) / (cy - tip)) * Math.PI / 2);
  blend(orange, inDrop ? 1 : 0);
  blend([255, 255, 255], 0.55 * disc(0.43, 0.52, 0.045));
  return c;
}

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

// An opaque RGB PNG of size × size, 4 × 4 samples a pixel.
export function drawIcon(size) {
  const rows = Buffer.alloc(size * (1 + 3 * size));
  const n = 4;
  for (let py = 0; py < size; ++py) {
    const row = py * (1 + 3 * size);
    rows[row] = 0;  // no filter
    for (let px = 0; px < size; ++px) {
      const sum = [0, 0, 0];
      for (let sy = 0; sy < n; ++sy)
        for (let sx = 0; sx < n; ++sx) {
          const c = shade((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size);
          for (let i = 0; i < 3; ++i) sum[i] += c[i];
        }
      for (let i = 0; i < 3; ++i) rows[row + 1 + 3 * px + i] = Math.round(sum[i] / (n * n));
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(rows, {level: 9})), chunk('IEND', Buffer.alloc(0))]);
}
