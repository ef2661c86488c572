// Drives the plugin operations from a page: what the page of a permitted window gets, what a window of
// another label is refused, and a store that two windows share.
(async function () {
  const mlg = window.__MLG__;
  const label = mlg.window.label;
  const settle = (promise) => promise.then((v) => ({ resolved: v === undefined ? null : v }),
    (e) => ({ rejected: typeof e === "string" ? e : "Error: " + (e && e.message) }));
  const plugin = (p, op, args) => settle(mlg.plugin(p, op, args));

  if (label === "settings") {
    const refused = {
      store: await plugin("store", "load", { name: "shared.json" }),
      app: await plugin("app", "version"),
      hide: await settle(mlg.window.hide()),
      size: await settle(mlg.window.outerSize()),
      emit: await settle(mlg.emit("prefs:overlay")),
      emitTo: await settle(mlg.emitTo("main", "prefs:overlay")),
      exit: await plugin("process", "exit", { code: 3 }),
    };
    await mlg.invoke("report", { refused: refused });
    return;
  }

  if (label === "toast") {
    mlg.listen("read-store", async () => {
      await mlg.plugin("store", "load", { name: "shared.json", autoSave: false });
      const seen = await mlg.plugin("store", "get", { name: "shared.json", key: "from" });
      await mlg.plugin("store", "set", { name: "shared.json", key: "toast", value: [1, "two"] });
      await mlg.invoke("report", { toastRead: seen });
    });
    await mlg.invoke("report", { ready: label });
    return;
  }

  // "main"
  const r = {};
  r.version = await plugin("app", "version");
  r.name = await plugin("app", "name");
  r.identifier = await plugin("app", "identifier");
  r.forgedLive = await settle(mlg.emit("tracker:live", { fake: true }));
  r.forgedToast = await settle(mlg.emitTo("toast", "mlg:toast", { title: "x" }));
  r.prefs = await settle(mlg.emit("prefs:overlay", { dropped: true }));
  r.badName = await plugin("store", "load", { name: "../escape.json" });
  r.badArgs = await plugin("store", "set", { name: "shared.json", key: 5, value: 1 });
  r.notLoaded = await plugin("store", "get", { name: "shared.json", key: "from" });
  r.load = await plugin("store", "load", { name: "shared.json", autoSave: false });
  r.set = await plugin("store", "set", { name: "shared.json", key: "from", value: { who: "main" } });
  r.loaded = await plugin("store", "get_store", { name: "shared.json" });
  r.unknownOp = await plugin("store", "drop", { name: "shared.json" });
  r.unusedFamily = await plugin("menu", "new", {});
  r.autostart = [
    await plugin("autostart", "is_enabled"), await plugin("autostart", "enable"),
    await plugin("autostart", "is_enabled"), await plugin("autostart", "disable"),
    await plugin("autostart", "is_enabled"),
  ];
  r.openFile = await plugin("opener", "open_url", { url: "file:///etc/passwd" });
  r.openScheme = await plugin("opener", "open_url", { url: "mlg://auth" });
  r.revealRelative = await plugin("opener", "reveal_item_in_dir", { path: "relative/file" });
  r.deepLink = await plugin("deep-link", "get_current");
  r.badExit = await plugin("process", "exit", { code: 256 });
  // Listening first: the report can set off the toast's reading, and its end, before this call returns.
  mlg.listen("finish", () => { mlg.plugin("process", "exit", { code: 7 }); });
  await mlg.invoke("report", { results: r });
})();
