// Clicks links that leave the application and asks for the launch's links and languages; reports where
// the page still is afterwards.
window.addEventListener("DOMContentLoaded", async () => {
  const mlg = window.__MLG__;
  for (const id of ["plain", "mail", "file"]) document.getElementById(id).click();
  const deepLink = await mlg.plugin("deep-link", "get_current");
  // The user clicks the new-window links and a button whose handler opens a file in a new window: the
  // clicks are the user's, so no pop-up blocker stands between them and the program's policy.
  let opened = "not clicked";
  document.getElementById("open-file").addEventListener("click", () => {
    opened = window.open("file:///etc/hostname") === null ? "no window" : "window";
  });
  const centre = (id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  };
  await mlg.invoke("click", { points: [centre("blank"), centre("file-blank"), centre("open-file")] });
  // Give a navigation, had one been allowed, the time to take the page away before it reports.
  await new Promise((resolve) => setTimeout(resolve, 300));
  await mlg.invoke("report", {
    location: location.href,
    languages: navigator.languages,
    deepLink: deepLink,
    windowOpen: opened,
  });
});
