// How the app's scheme answers a page's own fetch: the announced length, the body read as a stream,
// and a folder's index with and without its trailing slash.
(async function () {
  const r = {};
  const data = await fetch("/data%20file.json");
  r.length = data.headers.get("content-length");
  const reader = data.body.getReader();
  let streamed = 0;
  for (;;) {
    const step = await reader.read();
    if (step.done) break;
    streamed += step.value.byteLength;
  }
  r.streamed = streamed;
  const page = async (path) => {
    const answer = await fetch(path);
    return { status: answer.status, type: answer.headers.get("content-type"), policy: answer.headers.get("content-security-policy") !== null, text: (await answer.text()).includes("folder index") };
  };
  r.slash = await page("/folder/");
  r.bare = await page("/folder");
  r.missing = (await fetch("/folder/nothing")).status;
  await window.__MLG__.invoke("report", { results: r });
})();
