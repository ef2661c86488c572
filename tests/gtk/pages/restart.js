// Leaves an unsaved store change behind and asks for a restart.
(async function () {
  const mlg = window.__MLG__;
  await mlg.plugin("store", "load", { name: "restart.json", autoSave: false });
  await mlg.plugin("store", "set", { name: "restart.json", key: "before", value: "restart" });
  await mlg.plugin("process", "restart", {});
})();
