// A subframe: it must not get the page interface, and its own messages to the native side are refused.
(function () {
  const seen = { hasBridge: typeof window.__MLG__ !== "undefined" };
  // The inline script of bridge.html, run here: its hash is admitted on that page only.
  const s = document.createElement("script");
  s.textContent = "window.hashedInlineRan = true;";
  document.head.appendChild(s);
  seen.foreignInlineRan = window.hashedInlineRan === true;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.mlg;
  if (!channel) {
    seen.direct = "no channel";
    parent.postMessage(seen, "*");
    return;
  }
  channel.postMessage({ kind: "invoke", cmd: "report", args: { fromFrame: true } })
    .then(() => "accepted", (e) => "refused")
    .then((outcome) => { seen.direct = outcome; parent.postMessage(seen, "*"); });
})();
