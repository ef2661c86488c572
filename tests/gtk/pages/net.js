// The pages' HTTP and updater operations as far as they answer without a network.
(async function () {
  const mlg = window.__MLG__;
  const settle = (promise) => promise.then((v) => ({ resolved: v === undefined ? null : v }),
    (e) => ({ rejected: typeof e === "string" ? e : "Error: " + (e && e.message) }));
  const plugin = (p, op, args) => settle(mlg.plugin(p, op, args));
  const r = {};
  r.badFetch = await plugin("http", "fetch", { rid: "one", url: 5 });
  r.badBody = await plugin("http", "fetch", { rid: 1, url: "https://api.scryfall.com/x", body: "not base64!" });
  r.refused = await plugin("http", "fetch", { rid: 2, method: "GET", url: "http://127.0.0.1:9/x", headers: [],
                                              body: null, cache: "no-store" });
  r.cancelUnknown = await plugin("http", "cancel", { rid: 99 });
  r.installFirst = await plugin("updater", "download_and_install", {});
  r.canInstall = await plugin("updater", "can_install", {});
  await mlg.invoke("report", { results: r });
})();
