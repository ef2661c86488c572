'use strict';
// Every cue of every sound pack, played from the Settings page of the real program and rendered in its
// own web view: the page's audio constructor is swapped for offline contexts that report themselves
// running, so each click renders exactly the graph a live context would play. Each note must begin
// where its delay says (10 ms after the cue was asked for), sound at its pitch (within 2 %), and the cue
// must be silent once its last note has stopped.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { openPage } = require('../lib/main_window');

// The packs as they are meant to sound: [frequency Hz, duration s, delay s, peak gain, partial].
const PACKS = {
  soft: {
    win: [[392, 0.08, 0, 0.06], [494, 0.1, 0.07, 0.07], [587, 0.14, 0.15, 0.065]],
    loss: [[349, 0.1, 0, 0.055], [277, 0.16, 0.09, 0.05]],
    draw: [[440, 0.09, 0, 0.05], [440, 0.09, 0.14, 0.04]],
    rankup: [[392, 0.07, 0, 0.06], [494, 0.08, 0.06, 0.07], [587, 0.09, 0.13, 0.07], [784, 0.18, 0.22, 0.065, 0.4]],
    ui: [[660, 0.04, 0, 0.035]],
  },
  crystal: {
    win: [[659, 0.08, 0, 0.05], [831, 0.1, 0.06, 0.055], [988, 0.14, 0.13, 0.05, 0.6]],
    loss: [[740, 0.09, 0, 0.045], [554, 0.15, 0.08, 0.04]],
    draw: [[698, 0.08, 0, 0.04], [698, 0.1, 0.12, 0.035, 0.3]],
    rankup: [[659, 0.06, 0, 0.05], [831, 0.07, 0.05, 0.055], [988, 0.08, 0.11, 0.055], [1319, 0.2, 0.2, 0.05, 0.7]],
    ui: [[1047, 0.035, 0, 0.03]],
  },
  tabletop: {
    win: [[196, 0.07, 0, 0.07], [247, 0.09, 0.07, 0.08], [294, 0.12, 0.15, 0.07]],
    loss: [[220, 0.09, 0, 0.065], [165, 0.15, 0.09, 0.06]],
    draw: [[185, 0.08, 0, 0.055], [185, 0.08, 0.13, 0.045]],
    rankup: [[196, 0.06, 0, 0.07], [247, 0.07, 0.06, 0.08], [294, 0.08, 0.13, 0.08], [392, 0.16, 0.22, 0.075]],
    ui: [[330, 0.04, 0, 0.04]],
  },
};
const PACK_LABELS = { soft: 'Arena Soft', crystal: 'Crystal Chimes', tabletop: 'Tabletop Thunk' };
const LEAD_S = 0.01;

// Put into the page: audio contexts become offline ones that say they run; each is kept for rendering.
const kProbe = `
  if (!window.__cueProbes) {
    window.__cueProbes = [];
    class Probe extends OfflineAudioContext {
      constructor() { super(1, 48000, 48000); this.rendered = false; window.__cueProbes.push(this); }
      get state() { return this.rendered ? 'closed' : 'running'; }
      resume() { return Promise.resolve(); }
    }
    window.AudioContext = Probe;
    window.webkitAudioContext = Probe;
  }
  return true;`;

// In the page: renders the oldest waiting context and measures each expected note's onset and pitch,
// and the loudest sample after the cue's last stop.
const kMeasure = `
  const notes = arguments[0];
  const lead = arguments[1];
  const ctx = window.__cueProbes.shift();
  if (!ctx) return { error: 'no cue was played' };
  const buffer = await ctx.startRendering();
  ctx.rendered = true;
  const x = buffer.getChannelData(0);
  const rate = buffer.sampleRate;
  const at = (s) => Math.round(s * rate);
  const out = [];
  let lastStop = 0;
  notes.forEach(([f, d, delay, peak, partial], i) => {
    const start = lead + delay;
    lastStop = Math.max(lastStop, start + d + Math.max(0.04, 0.55 * d));
    // The attack rises exponentially from 0.0001 to the peak in 8 ms (a noise burst starts at full
    // strength): the first sample at a tenth of the peak is when the note began, plus that rise.
    const level = 0.1 * peak;
    let crossed = null;
    for (let k = Math.max(0, at(start - 0.003)); k < at(start + 0.02); k++) {
      if (Math.abs(x[k]) >= level) { crossed = k / rate; break; }
    }
    const voices = partial ? 1.35 : 1;
    const rise = 0.008 * Math.log(level / voices / 0.0001) / Math.log(peak / 0.0001);
    // The pitch: the strongest frequency near the note's own over its body, before the next note.
    const next = notes[i + 1] ? lead + notes[i + 1][2] : Infinity;
    const from = at(start + 0.008);
    const to = at(Math.min(start + d, next - 0.001));
    let best = 0;
    let bestF = 0;
    for (let g = f * 0.8; g <= f * 1.25; g *= 1.001) {
      let re = 0;
      let im = 0;
      const n = to - from;
      for (let k = from; k < to; k++) {
        const w = 0.5 - 0.5 * Math.cos((2 * Math.PI * (k - from)) / n);
        const p = (2 * Math.PI * g * k) / rate;
        re += w * x[k] * Math.cos(p);
        im -= w * x[k] * Math.sin(p);
      }
      const m = re * re + im * im;
      if (m > best) { best = m; bestF = g; }
    }
    out.push({ expectedStart: start, crossed, rise, pitch: bestF });
  });
  let tail = 0;
  for (let k = at(lastStop) + 1; k < x.length; k++) tail = Math.max(tail, Math.abs(x[k]));
  return { notes: out, tail, lastStop };`;

let run;
before(async () => {
  run = await road.launch();
  const { session } = run;
  await session.execute(kProbe);
  await openPage(session, 'settings');
  await session.waitForElement('.cue-grid .cue-button');
  // Settings opens the audio device ahead of its first preview and parks it; that context plays nothing,
  // and once it reads closed every cue below gets a fresh one that runs from the start.
  await waitFor(() => session.execute('return window.__cueProbes.length === 1'), { what: 'the audio device opened ahead' });
  await session.execute('window.__cueProbes.shift().rendered = true; return true;');
});
after(async () => {
  if (run) await run.close();
});

async function measure(notes) {
  const answer = await run.session.evaluate(kMeasure, notes, LEAD_S);
  assert.equal(answer.error, undefined, answer.error);
  assert.equal(answer.value.error, undefined, answer.value.error);
  return answer.value;
}

function check(pack, cue, notes, measured) {
  const where = `${pack} ${cue}`;
  measured.notes.forEach((m, i) => {
    const [f] = notes[i];
    assert.notEqual(m.crossed, null, `${where} note ${i + 1} never sounded`);
    // A bare note reaches the level after its exponential rise, give or take a half cycle of the wave;
    // a noise burst starts at full strength, so its random samples may cross the level sooner.
    const noisy = pack === 'tabletop';
    const earliest = m.expectedStart + (noisy ? 0 : m.rise) - 0.0005;
    const latest = m.expectedStart + m.rise + 0.5 / f + 0.0005;
    assert.ok(m.crossed >= earliest && m.crossed <= latest,
      `${where} note ${i + 1}: began at ${(m.crossed * 1000).toFixed(2)} ms, expected ${(earliest * 1000).toFixed(2)}–${(latest * 1000).toFixed(2)} ms`);
    const off = Math.abs(m.pitch - f) / f;
    assert.ok(off <= 0.02, `${where} note ${i + 1}: ${m.pitch.toFixed(1)} Hz for ${f} Hz`);
  });
  assert.ok(measured.tail < 1e-5, `${where}: ${measured.tail} after the last stop at ${measured.lastStop.toFixed(3)} s`);
}

for (const pack of Object.keys(PACKS)) {
  test(`the ${PACK_LABELS[pack]} pack, chosen and then cue by cue`, async () => {
    const { session } = run;
    const option = await session.find(`.sound-packs [role="radio"]:nth-child(${Object.keys(PACKS).indexOf(pack) + 1})`);
    assert.match(await option.text(), new RegExp(PACK_LABELS[pack]));
    await option.click();
    await waitFor(() => session.execute('return window.__cueProbes.length === 1'), { what: 'the pack preview' });
    // Choosing a pack plays its win.
    check(pack, 'win (on choosing)', PACKS[pack].win, await measure(PACKS[pack].win));
    for (const cue of Object.keys(PACKS[pack])) {
      const button = await session.find(`.cue-grid [data-cue="${cue}"]`);
      await button.click();
      await waitFor(() => session.execute('return window.__cueProbes.length === 1'), { what: `the ${cue} cue` });
      check(pack, cue, PACKS[pack][cue], await measure(PACKS[pack][cue]));
    }
  });
}

test('the pack demo rings the rank-up 420 ms after the win is heard', async () => {
  const { session } = run;
  const pack = 'crystal';
  await (await session.find(`.sound-packs [role="radio"]:nth-child(${Object.keys(PACKS).indexOf(pack) + 1})`)).click();
  await waitFor(() => session.execute('return window.__cueProbes.length === 1'), { what: 'the pack preview' });
  await measure(PACKS[pack].win);
  const buttons = await session.findAll('.settings-row .btn');
  let demo = null;
  for (const button of buttons) if ((await button.text()) === 'Play pack demo') demo = button;
  assert.ok(demo, 'no "Play pack demo" button');
  await demo.click();
  await waitFor(() => session.execute('return window.__cueProbes.length === 1'), { what: 'the pack demo' });
  // One render holds both cues: the rank-up's notes start 420 ms after the win's, on the audio clock.
  const notes = [
    ...PACKS[pack].win,
    ...PACKS[pack].rankup.map(([f, d, delay, peak, partial]) => [f, d, delay + 0.42, peak, partial]),
  ];
  check(pack, 'pack demo', notes, await measure(notes));
});
