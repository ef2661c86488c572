// Saves the same small file three times through the page's own download (the last time under a name
// with a path in it), then asks the view to follow a blob: address as a new window, and reports what
// the desktop said of each save.
window.addEventListener("load", async function () {
  const mlg = window.__MLG__;
  const bytes = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 1, 2, 3]);
  const outcomes = [];
  // One save at a time: the next answer is this save's (its name may be the one the view cut down).
  const next = () => new Promise((resolve) => {
    const off = mlg.listen("mlg://download", (payload) => { off(); resolve(payload); });
  });
  const save = async (href, name) => {
    const done = next();
    const a = document.createElement("a");
    a.href = href;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    outcomes.push(await done);
  };
  const url = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
  await save(url, "card.png");
  await save(url, "card.png");
  await save(url, "../../escape/card.png");
  const away = document.createElement("a");
  away.href = url;
  away.target = "_blank";
  document.body.appendChild(away);
  away.click();
  setTimeout(() => mlg.invoke("report", { outcomes, href: location.href }), 500);
});
