'use strict';
// The program's other windows as a road test sees them through its one session.

// The text of every companion page now open, by its route ("#/toast", ...); the session is left on
// "main" afterwards.
async function pageTexts(session) {
  const main = await session.windowHandle();
  const texts = {};
  for (const handle of await session.windowHandles()) {
    if (handle === main) continue;
    try {
      await session.switchToWindow(handle);
      const page = await session.execute('return [location.hash, document.body ? document.body.innerText : ""]');
      texts[page[0]] = page[1];
    } catch {
      // A window that went meanwhile.
    }
  }
  await session.switchToWindow(main);
  return texts;
}

module.exports = { pageTexts };
