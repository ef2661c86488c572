// Tells the test the window's monitor and the primary one as the page reads them.
(function () {
  const mlg = window.__MLG__;
  Promise.all([mlg.window.currentMonitor(), mlg.window.primaryMonitor()]).then(([current, primary]) =>
    mlg.invoke("report", { current: current, primary: primary }));
})();
