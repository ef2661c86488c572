// Saves the same small file three times through the page's own download, then a data: address, then
// asks the view to follow a blob: address as a new window, and reports what the desktop said of each.
window.addEventListener("load", async function () {
  const mlg = window.__MLG__;
  const bytes = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 1, 2, 3]);
  const outcomes = [];
  const next = (name) => new Promise((resolve) => {
    const off = mlg.listen("mlg://download", (payload) => {
      if (payload && payload.name === name) { off(); resolve(payload); }
    });
  });
  const save = async (href, name) => {
    const done = next(name);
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
  await save("data:text/plain;base64,aGVsbG8=", "note.txt");
  const away = document.createElement("a");
  away.href = url;
  away.target = "_blank";
  document.body.appendChild(away);
  away.click();
  setTimeout(() => mlg.invoke("report", { outcomes, href: location.href }), 500);
});
