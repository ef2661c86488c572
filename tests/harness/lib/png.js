'use strict';
// Reading a PNG the program wrote, with Node's own zlib: the signature, the header chunk, and the
// pixels of an 8-bit grey, RGB or RGBA image without interlacing (what a canvas encodes). A file that
// is not such a PNG throws, with what was wrong.

const zlib = require('node:zlib');

const kSignature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
const kChannels = { 0: 1, 2: 3, 4: 2, 6: 4 };

function header(bytes) {
  if (bytes.length < 33 || !bytes.subarray(0, 8).equals(kSignature)) throw new Error('not a PNG: no signature');
  if (bytes.toString('latin1', 12, 16) !== 'IHDR') throw new Error('not a PNG: no IHDR first');
  return {
    width: bytes.readUInt32BE(16),
    height: bytes.readUInt32BE(20),
    bitDepth: bytes[24],
    colorType: bytes[25],
    interlace: bytes[28],
  };
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The decoded image: { width, height, channels, data (RGBA bytes, row after row), at(x, y) → [r, g, b, a] }.
function decode(bytes) {
  const h = header(bytes);
  const channels = kChannels[h.colorType];
  if (h.bitDepth !== 8 || !channels || h.interlace !== 0) throw new Error(`unsupported PNG: ${JSON.stringify(h)}`);
  const idat = [];
  let at = 8;
  let ended = false;
  while (at + 8 <= bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    if (at + 12 + length > bytes.length) throw new Error(`truncated ${type} chunk`);
    if (type === 'IDAT') idat.push(bytes.subarray(at + 8, at + 8 + length));
    at += 12 + length;
    if (type === 'IEND') { ended = true; break; }
  }
  if (!ended) throw new Error('no IEND chunk');
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = h.width * channels;
  if (raw.length !== (stride + 1) * h.height) throw new Error(`pixel data of ${raw.length} bytes, expected ${(stride + 1) * h.height}`);
  const out = Buffer.alloc(h.width * h.height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < h.height; y++) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? row[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) add = paeth(left, up, upLeft);
      else if (filter !== 0) throw new Error(`unknown filter ${filter} on row ${y}`);
      row[i] = (row[i] + add) & 255;
    }
    for (let x = 0; x < h.width; x++) {
      const p = x * channels;
      const o = (y * h.width + x) * 4;
      if (channels >= 3) {
        out[o] = row[p]; out[o + 1] = row[p + 1]; out[o + 2] = row[p + 2];
      } else {
        out[o] = out[o + 1] = out[o + 2] = row[p];
      }
      out[o + 3] = channels === 4 ? row[p + 3] : channels === 2 ? row[p + 1] : 255;
    }
    previous = row;
  }
  return {
    width: h.width,
    height: h.height,
    data: out,
    at: (x, y) => Array.from(out.subarray((y * h.width + x) * 4, (y * h.width + x) * 4 + 4)),
  };
}

module.exports = { header, decode };
