// A canvas that records what is drawn on it, for the share cards' tests: texts with their position,
// font and colour, images, and a measurer of fixed width per character (half the font size).

export interface DrawnText {
  text: string;
  x: number;
  y: number;
  font: string;
  fill: unknown;
  align: string;
}

export const fixedMeasure = (text: string, font: string): number => {
  const size = Number(/(\d+(?:\.\d+)?)px/.exec(font)?.[1] ?? 10);
  return Array.from(text).length * size * 0.5;
};

function recordingContext(canvas: FakeCanvas) {
  const texts: DrawnText[] = [];
  const images: unknown[] = [];
  const gradient = () => ({ addColorStop() {} });
  const ctx = {
    canvas,
    font: "10px sans-serif",
    fillStyle: "#000" as unknown,
    strokeStyle: "#000" as unknown,
    textAlign: "left",
    textBaseline: "alphabetic",
    lineWidth: 1,
    lineCap: "butt",
    lineJoin: "miter",
    globalAlpha: 1,
    shadowColor: "",
    shadowBlur: 0,
    texts,
    images,
    measureText(text: string) {
      return { width: fixedMeasure(text, ctx.font) };
    },
    fillText(text: string, x: number, y: number) {
      texts.push({ text, x, y, font: ctx.font, fill: ctx.fillStyle, align: ctx.textAlign });
    },
    drawImage(image: unknown) {
      images.push(image);
    },
    createLinearGradient: gradient,
    createRadialGradient: gradient,
    createPattern: () => ({}),
    createImageData: (w: number, h: number) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }),
    putImageData() {},
    save() {},
    restore() {},
    translate() {},
    rotate() {},
    beginPath() {},
    closePath() {},
    moveTo() {},
    lineTo() {},
    arcTo() {},
    arc() {},
    rect() {},
    clip() {},
    fill() {},
    stroke() {},
    fillRect() {},
    strokeRect() {},
  };
  return ctx;
}

export type RecordingContext = ReturnType<typeof recordingContext>;

export interface FakeCanvas {
  width: number;
  height: number;
  ownerDocument: FakeDocument;
  context: RecordingContext;
  getContext(kind: string): RecordingContext | null;
  toBlob(done: (blob: Blob | null) => void, type?: string): void;
}

export interface FakeDocument {
  canvases: FakeCanvas[];
  createElement(tag: string): unknown;
}

// A document whose canvases record; `encode` decides what `toBlob` hands back, `noContext` makes
// `getContext` answer null.
export function fakeDocument(options: { encode?: () => Blob | null; noContext?: boolean } = {}): FakeDocument {
  const doc: FakeDocument = {
    canvases: [],
    createElement(tag: string) {
      if (tag !== "canvas") throw new Error(`no ${tag} here`);
      const canvas = {
        width: 300,
        height: 150,
        ownerDocument: doc,
        getContext: (kind: string) => (kind === "2d" && !options.noContext ? canvas.context : null),
        toBlob(done: (blob: Blob | null) => void) {
          done(options.encode ? options.encode() : new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" }));
        },
      } as FakeCanvas;
      canvas.context = recordingContext(canvas);
      doc.canvases.push(canvas);
      return canvas;
    },
  };
  return doc;
}
