// Sends 1,000 commands one after another, each timed from the call to its answer, and reports the
// times and the whole run in milliseconds.
(async function () {
  const mlg = window.__MLG__;
  const times = [];
  const first = performance.now();
  for (let i = 0; i < 1000; i++) {
    const start = performance.now();
    await mlg.invoke("ping", { n: i, text: "tracker_status" });
    times.push(performance.now() - start);
  }
  // The page's clock is coarse (whole milliseconds in WebKit): the mean over the run is the finer figure.
  await mlg.invoke("report", { times: times, totalMs: performance.now() - first });
})();
