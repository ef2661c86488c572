// Tells the test whether transparency shows through, at load and when a compositor comes or goes.
(function () {
  const mlg = window.__MLG__;
  mlg.listen("mlg://composited", (on) => {
    mlg.window.composited().then((now) => mlg.invoke("report", { changed: on, now: now }));
  });
  mlg.window.composited().then((on) => mlg.invoke("report", { initial: on }));
})();
