// Clicks links that leave the application and asks for the launch's links and languages; reports where
// the page still is afterwards.
window.addEventListener("DOMContentLoaded", async () => {
  const mlg = window.__MLG__;
  for (const id of ["plain", "mail", "file"]) document.getElementById(id).click();
  const deepLink = await mlg.plugin("deep-link", "get_current");
  // Give a navigation, had one been allowed, the time to take the page away before it reports.
  await new Promise((resolve) => setTimeout(resolve, 300));
  await mlg.invoke("report", {
    location: location.href,
    languages: navigator.languages,
    deepLink: deepLink,
  });
});
