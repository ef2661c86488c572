'use strict';
// A page script that measures the contrast of every text on screen against what is painted behind it,
// as the view computed the colours: the text's colour (faded by the opacity of it and its ancestors)
// over the backgrounds of its ancestors composited from the first opaque one up. A gradient behind a
// text counts with each of its colours, so the worst place of a glow decides. Large text (24 px, or
// 18.66 px bold) needs 3:1, other text 4.5:1. Hidden, decorative (aria-hidden) and disabled texts, and
// texts on images, are left out, as contrast rules leave them out.
//
// `scanContrast` is the body of an async page function: arguments[0] a label for the findings; it
// answers { checked, failures: [{ where, text, fg, bg, ratio, need }] , worst }.

const kScan = String.raw`
  const label = arguments[0];
  const parse = (text) => {
    let m = /^rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)$/.exec(text);
    if (m) return [+m[1] / 255, +m[2] / 255, +m[3] / 255, m[4] === undefined ? 1 : +m[4]];
    m = /^color\(srgb ([-\d.e]+) ([-\d.e]+) ([-\d.e]+)(?: \/ ([\d.e]+))?\)$/.exec(text);
    if (m) return [+m[1], +m[2], +m[3], m[4] === undefined ? 1 : +m[4]];
    return null;
  };
  const over = (top, bottom) => {
    const a = top[3] + bottom[3] * (1 - top[3]);
    if (a === 0) return [0, 0, 0, 0];
    return [0, 1, 2].map((i) => (top[i] * top[3] + bottom[i] * bottom[3] * (1 - top[3])) / a).concat([a]);
  };
  const lum = (c) => {
    const f = (v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
    return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]);
  };
  const ratio = (a, b) => {
    const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  const hex = (c) => '#' + c.slice(0, 3).map((v) => Math.round(Math.min(1, Math.max(0, v)) * 255).toString(16).padStart(2, '0')).join('');
  const colourTokens = (image) => (image.match(/rgba?\([^)]*\)|color\(srgb[^)]*\)/g) || []).map(parse).filter(Boolean);

  // The possible colours behind an element: its and its ancestors' backgrounds, from the page's
  // canvas up; null when an image lies behind the text.
  const behind = (el) => {
    const chain = [];
    for (let n = el; n && n.nodeType === 1; n = n.parentElement) chain.push(n);
    let candidates = [parse(getComputedStyle(document.documentElement).backgroundColor) || [1, 1, 1, 1]];
    if (candidates[0][3] < 1) candidates = [over(candidates[0], [1, 1, 1, 1])];
    for (const n of chain.reverse()) {
      const style = getComputedStyle(n);
      const image = style.backgroundImage;
      if (image && image !== 'none') {
        if (/url\(/.test(image)) return null;
        const stops = colourTokens(image);
        if (stops.length) candidates = candidates.flatMap((c) => [c, ...stops.map((s) => over(s, c))]);
      }
      const colour = parse(style.backgroundColor);
      if (colour && colour[3] > 0) candidates = candidates.map((c) => over(colour, c));
    }
    return candidates;
  };
  const visible = (el) => {
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) return false;
    for (let n = el; n; n = n.parentElement) {
      const s = getComputedStyle(n);
      if (s.display === 'none' || s.visibility === 'hidden' || s.visibility === 'collapse') return false;
    }
    return true;
  };
  const exempt = (el) => el.closest('[aria-hidden="true"], option, select, .splash, [inert]') || el.closest('button:disabled, input:disabled, fieldset:disabled, [aria-disabled="true"]');
  const where = (el) => {
    const parts = [];
    for (let n = el; n && n !== document.body && parts.length < 4; n = n.parentElement) {
      parts.unshift(n.tagName.toLowerCase() + (n.className && typeof n.className === 'string' ? '.' + n.className.trim().split(/\s+/).join('.') : ''));
    }
    return parts.join(' > ');
  };
  const failures = [];
  let checked = 0;
  let worst = Infinity;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const done = new Set();
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    if (!t.textContent.trim()) continue;
    const el = t.parentElement;
    if (!el || done.has(el)) continue;
    done.add(el);
    if (exempt(el) || !visible(el)) continue;
    const style = getComputedStyle(el);
    let fg = parse(style.color);
    if (!fg) continue;
    let alpha = fg[3];
    for (let n = el; n; n = n.parentElement) alpha *= +getComputedStyle(n).opacity;
    const backs = behind(el);
    if (!backs) continue;
    const size = parseFloat(style.fontSize);
    const bold = +style.fontWeight >= 700;
    const need = size >= 24 || (size >= 18.66 && bold) ? 3 : 4.5;
    let low = Infinity;
    let lowBack = null;
    for (const back of backs) {
      const shown = over([fg[0], fg[1], fg[2], alpha], back);
      const r = ratio(shown, back);
      if (r < low) { low = r; lowBack = back; }
    }
    checked += 1;
    worst = Math.min(worst, low / need);
    if (low < need) {
      failures.push({ where: label + ': ' + where(el), text: t.textContent.trim().slice(0, 40), fg: hex(fg) + (alpha < 1 ? '@' + alpha.toFixed(2) : ''), bg: hex(lowBack), ratio: +low.toFixed(2), need });
    }
  }
  return { checked, failures, worst };`;

module.exports = { scanContrast: kScan };
