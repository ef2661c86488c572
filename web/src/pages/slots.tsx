// Places on the meta pages where panels of other parts of the program appear (the tracker's onboarding
// and health cards, the start-at-login prompt, the session wrap and coach panels, the set and ban
// pulses). A part registers its component under the slot's name; an empty slot draws nothing, and a page
// leaves out the heading of a slot that nobody filled.
import { lazy, Suspense, type ComponentType } from "react";
import { DailyTrackerOnboarding, DeckTrackerOnboarding } from "./health/slotPanels";
import { AutostartPrompt } from "../chrome/AutostartPrompt";

export type PageSlotName =
  | "daily.trackerOnboarding"
  | "daily.autostartPrompt"
  | "daily.sessionWrap"
  | "daily.banPulse"
  | "daily.setPulse"
  | "daily.coachNotes"
  | "daily.youVsMeta"
  | "daily.youVsOpponents"
  | "deck.trackerOnboarding";

export const PAGE_SLOTS: Partial<Record<PageSlotName, ComponentType>> = {
  "daily.trackerOnboarding": DailyTrackerOnboarding,
  "daily.autostartPrompt": AutostartPrompt,
  "daily.sessionWrap": lazy(() => import("./session/SessionWrap")),
  "daily.banPulse": lazy(() => import("./pulses/BanPulseStrip")),
  "daily.setPulse": lazy(() => import("./pulses/SetPulseStrip")),
  "daily.coachNotes": lazy(() => import("./session/CoachNotes")),
  "daily.youVsMeta": lazy(() => import("./matchups/YouVsMeta")),
  "daily.youVsOpponents": lazy(() => import("./matchups/YouVsOpponents")),
  "deck.trackerOnboarding": DeckTrackerOnboarding,
};

/** True when some part of the program fills the slot. */
export function hasPageSlot(name: PageSlotName): boolean {
  return PAGE_SLOTS[name] !== undefined;
}

export function PageSlot({ name }: { name: PageSlotName }) {
  const Panel = PAGE_SLOTS[name];
  // A panel loaded on demand shows nothing until it is there, never holding back the page around it.
  return Panel ? (
    <Suspense fallback={null}>
      <Panel />
    </Suspense>
  ) : null;
}
