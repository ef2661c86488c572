// Two windows of one application: the writer stores a value when told to, the reader reports the
// "storage" event it gets for it and tells the writer through an event.
(function () {
  const mlg = window.__MLG__;
  const label = mlg.window.label;
  if (label === "main") {
    mlg.listen("write", (payload) => { localStorage.setItem("shared-key", payload.value); });
    mlg.listen("prefs:overlay", (payload) => { mlg.invoke("report", { writerHeard: payload }); });
  } else {
    window.addEventListener("storage", (e) => {
      mlg.invoke("report", { key: e.key, newValue: e.newValue, readBack: localStorage.getItem(e.key) });
      // Pages tell each other only that preferences changed; whatever they attach is dropped.
      mlg.emitTo("main", "prefs:overlay", { by: label });
    });
  }
  mlg.invoke("report", { ready: label });
})();
