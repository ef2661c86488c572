// @vitest-environment happy-dom
// What the pages say of where the matches are kept follows the account's sharing switch in every
// order of signing in and out, switching sharing on and off and starting again, online and offline:
// "only on this PC" only while sharing is known to be off, "backed up" exactly while it is on, and
// while it cannot be told only what holds either way.
import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { leavesThePc, HELP_SECTIONS } from "../chrome/helpSections";
import { aboutWhere, AboutPart } from "../pages/settings/parts";
import { footerText } from "../pages/stats/statsModel";
import { createAppStore, useAppStore } from "../store";
import { installCloudDouble, type CloudDouble } from "../testing/cloudDouble";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { resetCloudClient } from "./auth";
import { backupNote } from "./ui/SharingSwitch";

const PATIENCE = { timeout: 15_000, interval: 10 };
const A = { id: "22222222-2222-4222-8222-222222222222", email: "b@example.test", user_metadata: { full_name: "Bo Lind" } };

let shell: FakeShell;
let double: CloudDouble;
// The account's switch as the backend holds it.
let sharing: boolean;

// A backend that knows nobody, with the switch off.
function freshBackend() {
  double = installCloudDouble(shell);
  resetCloudClient();
  sharing = false;
  double.on("GET", "/rest/v1/profiles", () => ({ json: [{ cloud_enabled: sharing }] }));
  double.on("PATCH", "/rest/v1/profiles", (req) => {
    sharing = (req.body as { cloud_enabled: boolean }).cloud_enabled;
    return { json: [{ cloud_enabled: sharing }] };
  });
  for (const table of ["shared_matches", "decks", "match_backup"]) {
    double.on("GET", `/rest/v1/${table}`, { json: [] });
    double.on("DELETE", `/rest/v1/${table}`, { status: 204 });
  }
}

beforeEach(() => {
  shell = installFakeShell();
  window.localStorage.clear();
  freshBackend();
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.unstubAllGlobals();
});

// The sentences of every page that say where the matches are, under one state of the switch.
function sentences(state: boolean | null): Record<string, string> {
  return {
    "My Stats' footer": footerText(0, 0, state),
    "My Stats' footer with restored matches": footerText(3, 0, state),
    "Settings' About card": aboutWhere(state),
    "the help tour": leavesThePc(state),
  };
}

const ONLY_HERE = /only on this PC|all local/;
const BACKED_UP = /backed up to your account/;
// Said nowhere: the cards' numbers are looked up at the card service, as the Data & privacy card says.
const NEVER = /never leave|stays? on the PC|Stays on this PC/;

function assertTexts(state: boolean | null, where: string) {
  for (const [page, text] of Object.entries(sentences(state))) {
    expect(NEVER.test(text), `${where}: ${page}: ${text}`).toBe(false);
    if (state !== true) expect(BACKED_UP.test(text), `${where}: ${page} says backed up: ${text}`).toBe(false);
    if (state !== false) expect(ONLY_HERE.test(text), `${where}: ${page} says only here: ${text}`).toBe(false);
  }
  if (state === true) {
    for (const page of ["My Stats' footer", "My Stats' footer with restored matches", "Settings' About card"]) {
      expect(sentences(state)[page], `${where}: ${page}`).toMatch(/backed up/);
    }
    expect(sentences(state)["the help tour"], where).toMatch(/^Match sharing is on/);
  }
  if (state === false) expect(sentences(state)["My Stats' footer"], where).toMatch(ONLY_HERE);
}

describe("the sentences of each state", () => {
  it.each([true, false, null])("with sharing %s", (state) => {
    assertTexts(state, String(state));
    expect(NEVER.test(backupNote(2))).toBe(false);
  });

  it.each<[boolean | null, number, number, string]>([
    [false, 0, 0, "Matches are read from Arena's own log and stored only on this PC."],
    [null, 0, 1, "Matches are read from Arena's own log on this PC. 1 match hidden by fresh runs."],
    [true, 0, 0, "Matches are read from Arena's own log on this PC and backed up to your account, your side only: opponent names and the cards they revealed are never uploaded."],
    [true, 1, 2, "Matches are read from Arena's own log on this PC and backed up to your account, your side only: opponent names and the cards they revealed are never uploaded. 1 more was restored from it and show your side only. 2 matches hidden by fresh runs."],
    [false, 2, 0, "Matches are read from Arena's own log on this PC. 2 more were restored from your account — those show no opponent name or revealed cards, which are never backed up."],
  ])("My Stats' footer with sharing %s, %i restored and %i hidden", (state, restored, hidden, text) => {
    expect(footerText(restored, hidden, state)).toBe(text);
  });
});

type Step = "sign in" | "on" | "off" | "sign out" | "start again" | "start offline";
interface World {
  signedIn: boolean;
  online: boolean;
}

// The steps a player can take from a state: sharing is switched only while signed in and online, and
// signing in needs the backend.
function stepsFrom(w: World): Step[] {
  const steps: Step[] = ["start again", "start offline"];
  if (!w.signedIn && w.online) steps.push("sign in");
  if (w.signedIn && w.online) steps.push("on", "off", "sign out");
  return steps;
}

// Every order of `length` steps from a fresh, signed-out start.
function orders(length: number, w: World = { signedIn: false, online: true }): Step[][] {
  if (length === 0) return [[]];
  return stepsFrom(w).flatMap((step) => orders(length - 1, after(w, step)).map((rest) => [step, ...rest]));
}

function after(w: World, step: Step): World {
  if (step === "sign in") return { ...w, signedIn: true };
  if (step === "sign out") return { ...w, signedIn: false };
  if (step === "start again") return { ...w, online: true };
  if (step === "start offline") return { ...w, online: false };
  return w;
}

describe("the switch's state in the store", () => {
  const runs = orders(4);

  it(`follows the account through ${runs.length} orders of four steps`, async () => {
    for (const run of runs) {
      freshBackend();
      let store = createAppStore();
      await store.getState().refreshAuth();
      let w: World = { signedIn: false, online: true };
      const done: Step[] = [];
      for (const step of run) {
        done.push(step);
        if (step === "sign in") {
          double.signIn(A);
          store.getState().setAuthResult({ status: "signed-in", user: { ...A, aud: "authenticated", app_metadata: {}, created_at: "" } as never });
        } else if (step === "sign out") {
          await store.getState().signOutCloud();
        } else if (step === "on" || step === "off") {
          await store.getState().switchSharing(step === "on");
        } else {
          double.offline = step === "start offline";
          resetCloudClient();
          store = createAppStore();
          await store.getState().refreshAuth();
        }
        w = after(w, step);
        const want = !w.signedIn ? false : w.online ? sharing : null;
        const where = done.join(" → ");
        await vi.waitFor(() => expect(store.getState().sharingOn, where).toBe(want), PATIENCE);
        assertTexts(store.getState().sharingOn, where);
      }
    }
  });
});

describe("the pages read the store's state", () => {
  it.each<[boolean | null, RegExp]>([
    [true, /kept on your PC and backed up to your account/],
    [false, /all local on your PC/],
    [null, /— kept on your PC\./],
  ])("Settings' About card with sharing %s", (state, text) => {
    useAppStore.setState({ sharingOn: state });
    const { container } = render(<AboutPart />);
    expect(container.textContent).toMatch(text);
  });

  it.each<[boolean | null, RegExp]>([
    [true, /Match sharing is on/],
    [false, /leave this PC only if you switch on match sharing/],
  ])("the help tour's pages with sharing %s", (state, text) => {
    useAppStore.setState({ sharingOn: state });
    for (const id of ["welcome", "privacy"]) {
      const { container, unmount } = render(<>{HELP_SECTIONS.find((s) => s.id === id)!.body}</>);
      expect(container.textContent, id).toMatch(text);
      unmount();
    }
  });
});
