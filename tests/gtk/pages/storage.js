// Two windows of one application: the writer stores a value when told to, the reader reports the
// "storage" event it gets for it and tells the writer through an event.
(function () {
  const mlg = window.__MLG__;
  const label = mlg.window.label;
  if (label === "writer") {
    mlg.listen("write", (payload) => { localStorage.setItem("shared-key", payload.value); });
    mlg.listen("seen", (payload) => { mlg.invoke("report", { writerHeard: payload }); });
  } else {
    window.addEventListener("storage", (e) => {
      mlg.invoke("report", { key: e.key, newValue: e.newValue, readBack: localStorage.getItem(e.key) });
      mlg.emitTo("writer", "seen", { by: label });
    });
  }
  mlg.invoke("report", { ready: label });
})();
