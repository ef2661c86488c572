// Exercises the page interface and the served policy, then reports everything it saw in one call.
(async function () {
  const mlg = window.__MLG__;
  // A rejection with the native error text is a plain string; anything else is marked as an Error.
  const settle = (promise) => promise.then((v) => ({ resolved: v }),
    (e) => ({ rejected: typeof e === "string" ? e : "Error: " + (e && e.message) }));
  const results = {};
  results.hashedInlineRan = window.hashedInlineRan === true;
  results.crlfInlineRan = window.crlfInlineRan === true;
  results.unhashedInline = await new Promise((resolve) => {
    document.addEventListener("securitypolicyviolation", (e) => resolve("blocked:" + e.violatedDirective),
                              { once: true });
    const s = document.createElement("script");
    s.textContent = "window.unhashedInlineRan = true;";
    document.head.appendChild(s);
    if (window.unhashedInlineRan) resolve("ran");
  });
  results.echo = await settle(mlg.invoke("echo", { text: "h\u00e9llo \"q\"", n: 3, list: [1, null] }));
  results.failed = await settle(mlg.invoke("fail"));
  results.failedBytes = await settle(mlg.invoke("fail_bytes"));
  results.unknown = await settle(mlg.invoke("no_such_command"));
  results.answerText = await settle(mlg.invoke("answer_text"));
  results.notJson = await settle(mlg.invoke("not_json"));
  results.badUtf8 = await settle(mlg.invoke("bad_utf8"));
  results.trailing = await settle(mlg.invoke("trailing"));
  const summary = (list) => ({ length: list.length, last: list[list.length - 1] });
  results.large = await settle(mlg.invoke("large").then(summary));
  results.largeTwice = await Promise.all([mlg.invoke("large"), mlg.invoke("large")])
    .then(([one, two]) => one.length === 30000 && two.length === 30000 && one !== two, String);
  results.largeNotJson = await settle(mlg.invoke("large_not_json"));
  results.largeBadUtf8 = await settle(mlg.invoke("large_bad_utf8"));
  results.unknownAnswer = (await fetch("/_answers/00112233445566778899aabbccddeeff")).status;
  results.label = mlg.window.label;
  results.scale = await mlg.window.scaleFactor();
  const size = await mlg.window.outerSize();
  const position = await mlg.window.outerPosition();
  results.geometry = { width: typeof size.width, height: typeof size.height, x: typeof position.x };
  results.fullscreen = await mlg.window.isFullscreen();
  const current = await mlg.window.currentMonitor();
  const primary = await mlg.window.primaryMonitor();
  results.monitors = { current: typeof current.size.width, primary: typeof primary.scaleFactor };
  results.badDirection = await settle(mlg.window.startResizeDragging("Up"));
  results.badSize = await settle(mlg.window.setSize("wide", 3));
  results.missing = (await fetch("/missing.json")).status;
  const data = await fetch("/data%20file.json?cache=1");
  results.data = { status: data.status, type: data.headers.get("content-type"), body: await data.json() };
  results.root = await (await fetch("/")).text();
  const channel = window.webkit.messageHandlers.mlg;
  results.forged = await settle(channel.postMessage({ kind: "invoke", cmd: "report", args: { forged: true } })
                                  .then((t) => t));
  results.frame = await new Promise((resolve) => {
    window.addEventListener("message", (e) => resolve(e.data), { once: true });
    const frame = document.createElement("iframe");
    frame.src = "/frame.html";
    document.body.appendChild(frame);
  });
  mlg.listen("ping", (payload) => { mlg.invoke("report", { ping: payload }); });
  const off = mlg.listen("ping", () => { mlg.invoke("report", { removedListenerRan: true }); });
  off();
  await mlg.invoke("report", { results: results });
})();
