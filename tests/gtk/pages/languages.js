// Reports the page's preferred-language lists: the browser's and the one the bridge hands over.
(function () {
  var bridge = window.__MLG__;
  window.__MLG__.invoke("report", {
    language: navigator.language,
    languages: Array.from(navigator.languages || []),
    bridgeLanguages: bridge.languages === undefined ? null : Array.from(bridge.languages),
    frozen: bridge.languages === undefined ? null : Object.isFrozen(bridge.languages),
  });
})();
