// A polite request queue: at most `limit` requests in flight, the rest waiting in arrival order. A
// request that answered keeps its slot for `holdMs` more before the next one starts; one that failed
// frees its slot at once.
export class RequestQueue {
  private active = 0;
  private readonly waiting: (() => void)[] = [];

  constructor(
    readonly limit: number,
    readonly holdMs: number,
  ) {}

  // Runs `task` when a slot is free; the caller gets its answer (or failure) as soon as it settles.
  run<T>(task: () => Promise<T>): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      const start = () => {
        this.active++;
        let answer: Promise<T>;
        try {
          answer = task();
        } catch (err) {
          answer = Promise.reject(err);
        }
        answer.then(
          (value) => {
            resolve(value);
            setTimeout(() => this.release(), this.holdMs);
          },
          (err: unknown) => {
            reject(err);
            this.release();
          },
        );
      };
      if (this.active < this.limit) start();
      else this.waiting.push(start);
    });
  }

  // Requests running or holding their slot.
  get inFlight(): number {
    return this.active;
  }

  private release(): void {
    this.active--;
    const next = this.waiting.shift();
    if (next) next();
  }
}
