// A recording stand-in for the page's audio API: every node made, every parameter change and every
// start and stop, with a context state and a resume whose answer a test decides.

export interface ParamEvent {
  kind: "set" | "exp" | "linear";
  value: number;
  time: number;
}

export class FakeParam {
  value = 0;
  readonly events: ParamEvent[] = [];
  setValueAtTime(value: number, time: number) {
    this.events.push({ kind: "set", value, time });
    return this;
  }
  exponentialRampToValueAtTime(value: number, time: number) {
    if (value <= 0) throw new RangeError("exponential ramps need a positive target");
    this.events.push({ kind: "exp", value, time });
    return this;
  }
  linearRampToValueAtTime(value: number, time: number) {
    this.events.push({ kind: "linear", value, time });
    return this;
  }
}

export class FakeNode {
  readonly outputs: FakeNode[] = [];
  startedAt: number | null = null;
  stoppedAt: number | null = null;
  constructor(
    readonly kind: "oscillator" | "gain" | "filter" | "buffer-source" | "destination",
    readonly ctx: FakeAudioContext,
  ) {}
  connect(node: FakeNode) {
    this.outputs.push(node);
    return node;
  }
  start(time = 0) {
    this.startedAt = time;
  }
  stop(time = 0) {
    this.stoppedAt = time;
  }
}

export class FakeOscillator extends FakeNode {
  type: OscillatorType = "sine";
  readonly frequency = new FakeParam();
  constructor(ctx: FakeAudioContext) {
    super("oscillator", ctx);
  }
}

export class FakeGain extends FakeNode {
  readonly gain = new FakeParam();
  constructor(ctx: FakeAudioContext) {
    super("gain", ctx);
  }
}

export class FakeFilter extends FakeNode {
  type: BiquadFilterType = "lowpass";
  readonly frequency = new FakeParam();
  constructor(ctx: FakeAudioContext) {
    super("filter", ctx);
  }
}

export class FakeBufferSource extends FakeNode {
  buffer: { length: number; data: Float32Array } | null = null;
  constructor(ctx: FakeAudioContext) {
    super("buffer-source", ctx);
  }
}

export interface FakeAudioOptions {
  state?: AudioContextState;
  currentTime?: number;
  // What resume() does: resolve (and run), reject, hang, or throw at the call; "late" runs and resolves
  // after `resumeAfterMs` on the page's timers.
  resume?: "run" | "reject" | "hang" | "throw" | "late";
  resumeAfterMs?: number;
  failBuffers?: boolean;
}

export class FakeAudioContext {
  static made: FakeAudioContext[] = [];
  static options: FakeAudioOptions = {};

  state: AudioContextState;
  currentTime: number;
  readonly sampleRate = 48000;
  readonly destination: FakeNode;
  readonly nodes: FakeNode[] = [];
  // Every call in order: "resume", "oscillator", "gain", ...
  readonly log: string[] = [];
  private readonly options: FakeAudioOptions;

  constructor() {
    this.options = { ...FakeAudioContext.options };
    this.state = this.options.state ?? "running";
    this.currentTime = this.options.currentTime ?? 0;
    this.destination = new FakeNode("destination", this);
    FakeAudioContext.made.push(this);
  }

  private add<T extends FakeNode>(node: T): T {
    this.nodes.push(node);
    this.log.push(node.kind);
    return node;
  }
  createOscillator() {
    return this.add(new FakeOscillator(this));
  }
  createGain() {
    return this.add(new FakeGain(this));
  }
  createBiquadFilter() {
    return this.add(new FakeFilter(this));
  }
  createBufferSource() {
    return this.add(new FakeBufferSource(this));
  }
  createBuffer(channels: number, length: number, sampleRate: number) {
    this.log.push("buffer");
    if (this.options.failBuffers) throw new Error("NotSupportedError");
    const data = new Float32Array(length);
    return { numberOfChannels: channels, length, sampleRate, data, getChannelData: () => data };
  }
  resume(): Promise<void> {
    this.log.push("resume");
    switch (this.options.resume ?? "run") {
      case "throw":
        throw new Error("resume is not allowed");
      case "reject":
        return Promise.reject(new Error("Failed to start the audio device"));
      case "hang":
        return new Promise(() => {});
      case "late":
        return new Promise((resolve) =>
          setTimeout(() => {
            this.state = "running";
            resolve();
          }, this.options.resumeAfterMs ?? 0),
        );
      default:
        this.state = "running";
        return Promise.resolve();
    }
  }

  suspend(): Promise<void> {
    this.log.push("suspend");
    this.state = "suspended";
    return Promise.resolve();
  }

  oscillators(): FakeOscillator[] {
    return this.nodes.filter((n): n is FakeOscillator => n instanceof FakeOscillator);
  }
  bufferSources(): FakeBufferSource[] {
    return this.nodes.filter((n): n is FakeBufferSource => n instanceof FakeBufferSource);
  }
}

type AudioScope = { AudioContext?: unknown; webkitAudioContext?: unknown };

// Puts the fake (or `ctor`) in place of the page's audio constructor; answers the undo.
export function installFakeAudio(options: FakeAudioOptions = {}, ctor: unknown = FakeAudioContext): () => void {
  const scope = globalThis as AudioScope;
  const before = { a: scope.AudioContext, w: scope.webkitAudioContext };
  FakeAudioContext.made = [];
  FakeAudioContext.options = options;
  scope.AudioContext = ctor;
  delete scope.webkitAudioContext;
  return () => {
    scope.AudioContext = before.a;
    scope.webkitAudioContext = before.w;
  };
}
