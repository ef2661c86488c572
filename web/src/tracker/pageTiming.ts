// A page's own long work left in its performance timeline under a name, where a profile of the page
// (or a benchmark reading the timeline) finds it beside the page's other work.
const MEASURES_KEPT = 200;

// Runs `work` and records its time as a measure named `name`; answers what `work` answers.
export function measured<T>(name: string, work: () => T): T {
  const start = performance.now();
  try {
    return work();
  } finally {
    try {
      if (performance.getEntriesByName(name, "measure").length >= MEASURES_KEPT) performance.clearMeasures(name);
      performance.measure(name, { start, end: performance.now() });
    } catch {
      // A timeline without measures of a given start still shows the page.
    }
  }
}
