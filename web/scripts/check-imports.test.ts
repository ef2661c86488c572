import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { checkImports } from "./check-imports.mjs";

// A bridge as small as the real one: its command type, a raw call and one wrapper.
const BRIDGE = {
  "bridge/native.ts": `export function native(): { invoke(cmd: string): Promise<unknown> } | undefined { return undefined; }
export const inDesktopShell = () => native() !== undefined;`,
  "bridge/commands.ts": `import { native } from "./native";
export type CommandName = "toast_show" | "tracker_live";
export async function callCommand(cmd: CommandName): Promise<void> { await native()?.invoke(cmd); }
export const toastShow = () => callCommand("toast_show");`,
};

let roots: string[] = [];
afterEach(() => {
  for (const root of roots) rmSync(root, { recursive: true, force: true });
  roots = [];
});

// Runs the check over a source tree of the bridge and the given files; answers its findings.
function check(files: Record<string, string>): string[] {
  const root = mkdtempSync(join(tmpdir(), "check-imports-"));
  roots.push(root);
  for (const [name, text] of Object.entries({ ...BRIDGE, ...files })) {
    const path = join(root, "src", name);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, text);
  }
  return checkImports(join(root, "src")).findings;
}

describe("the web import check", () => {
  it.each<[string, Record<string, string>, string[]]>([
    [
      "a raw bridge call imported outside the bridge",
      { "pages/a.ts": `import { callCommand } from "../bridge/commands";\nexport const go = () => callCommand("toast_show");` },
      [`src/pages/a.ts:1: "callCommand" is the bridge's own`, `src/pages/a.ts:2: the command "toast_show" is named outside bridge/`],
    ],
    [
      "the native object imported under another name",
      { "pages/a.ts": `import { native as shell } from "../bridge/native";\nexport const on = () => shell() !== undefined;` },
      [`src/pages/a.ts:1: "native" is the bridge's own`],
    ],
    [
      "a command name handed on to a wrapper",
      { "pages/a.ts": `const cmd = "tracker_live";\nexport default cmd;` },
      [`src/pages/a.ts:1: the command "tracker_live" is named outside bridge/`],
    ],
    [
      "the shell's page object reached directly",
      { "pages/a.ts": `export const bridge = () => (window as unknown as { __MLG__?: unknown }).__MLG__;` },
      ["src/pages/a.ts:1: only bridge/ reaches window.__MLG__"],
    ],
    [
      "a cycle of type imports",
      {
        "store/types.ts": `import type { Meta } from "../meta/slice";\nexport type State = { meta: Meta };`,
        "meta/slice.ts": `import type { State } from "../store/types";\nexport type Meta = { seen(state: State): void };`,
      },
      ["import cycle among 2 modules: src/meta/slice.ts, src/store/types.ts"],
    ],
    [
      "an import that names no file",
      { "pages/a.ts": `import { x } from "./missing";\nexport default x;` },
      [`src/pages/a.ts:1: cannot resolve "./missing"`],
    ],
  ])("fails on %s", (_name, files, wanted) => {
    const findings = check(files);
    expect(findings).toHaveLength(wanted.length);
    wanted.forEach((text, i) => expect(findings[i]).toContain(text));
  });

  it("passes wrappers, the shell test, tests that name commands, and lazy imports that close a loop", () => {
    const findings = check({
      "pages/a.ts": `import { toastShow } from "../bridge/commands";\nimport { inDesktopShell } from "../bridge/native";\nexport const go = () => (inDesktopShell() ? toastShow() : undefined);\nexport const later = () => import("./b");`,
      "pages/b.ts": `import { go } from "./a";\nexport default go;`,
      "pages/a.test.ts": `import { callCommand } from "../bridge/commands";\nexport const ask = () => callCommand("tracker_live");`,
      "testing/fakeShell.ts": `export const install = () => { (window as unknown as { __MLG__?: unknown }).__MLG__ = {}; return "toast_show"; };`,
    });
    expect(findings).toEqual([]);
  });
});
