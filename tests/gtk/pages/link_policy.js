// Clicks an outside link, waits, then follows a link inside the application and reports where it is.
window.addEventListener("load", function () {
  const mlg = window.__MLG__;
  document.getElementById("away").click();
  setTimeout(function () {
    document.getElementById("inside").click();
    setTimeout(function () {
      mlg.invoke("report", { href: location.href, marker: document.getElementById("inside") !== null });
    }, 100);
  }, 1000);
});
