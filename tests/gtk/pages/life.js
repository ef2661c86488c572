// Closes its own window when told to, as the close button would.
(function () {
  const mlg = window.__MLG__;
  mlg.listen("close-yourself", () => { mlg.window.close(); });
  mlg.invoke("report", { loaded: mlg.window.label });
})();
