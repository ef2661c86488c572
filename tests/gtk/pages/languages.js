// Reports the page's preferred-language list.
(function () {
  window.__MLG__.invoke("report", { language: navigator.language, languages: Array.from(navigator.languages || []) });
})();
