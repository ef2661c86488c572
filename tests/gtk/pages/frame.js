// A subframe: it must not get the page interface, and its own messages to the native side are refused.
(function () {
  const seen = { hasBridge: typeof window.__MLG__ !== "undefined" };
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
