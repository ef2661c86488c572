// Tells the native side which window it is in, what the window's permissions let it do and whether
// its page can draw WebGL2; answers a "ping" with "pong" as long as its web process lives.
(async function () {
  const mlg = window.__MLG__;
  const label = mlg.window.label;
  const scale = await mlg.window.scaleFactor().then((v) => typeof v, (e) => String(e));
  mlg.listen("ping", () => { mlg.invoke("report", { pong: label }); });
  const webgl2 = document.createElement("canvas").getContext("webgl2") !== null;
  mlg.invoke("report", { ready: label, scale, webgl2 });
})();
