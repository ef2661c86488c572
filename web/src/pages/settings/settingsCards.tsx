// The Settings page's cards and rows, in page order.
import { LAUNCH_PAGES, type DecklistView, type LaunchPage } from "../../prefs/prefs";
import { normaliseDensity, normaliseWindowMode } from "../../shared/prefRules";
import {
  AboutPart,
  AutostartBox,
  InterfaceButtons,
  LanguageChoice,
  PlayModeSwitch,
  PrivacyIntro,
  PrivacyLink,
  SettingsHead,
  ShortcutList,
  SkinChoice,
  ThemeRow,
  TrackerHealthPart,
} from "./parts";
import { AccountPart } from "../../cloud/ui/AccountCard";
import { HealthReportRow } from "../../cloud/ui/HealthReportRow";
import { AlertButtons, SoundscapePart } from "./soundAndAlerts";
import type { SettingsCard } from "./settingsTable";
import { UpdatesPart } from "./UpdatesPart";

const LAUNCH_PAGE_LABELS: Record<LaunchPage, string> = {
  daily: "Decks",
  stats: "My Stats",
  climb: "Climb",
  matchups: "Matchups",
  sets: "Sets",
  formats: "Format Hub",
  meta: "Events",
};

const asLaunchPage = (value: string): LaunchPage => ((LAUNCH_PAGES as readonly string[]).includes(value) ? (value as LaunchPage) : "daily");
const asDecklistView = (value: string): DecklistView => (value === "list" || value === "compact" ? value : "stacked");

export const SETTINGS_CARDS: readonly SettingsCard[] = [
  { id: "head", rows: [{ kind: "part", id: "head", Part: SettingsHead }] },
  {
    id: "play-mode",
    title: { key: "settings.playMode" },
    description: { key: "settings.playModeDesc" },
    rows: [{ kind: "part", id: "default-mode", Part: PlayModeSwitch }],
  },
  {
    id: "appearance",
    title: { key: "settings.appearance" },
    description: { key: "settings.appearanceDesc" },
    rows: [
      { kind: "part", id: "theme", Part: ThemeRow },
      { kind: "part", id: "skin", Part: SkinChoice },
      { kind: "part", id: "language", Part: LanguageChoice },
    ],
  },
  {
    id: "display",
    title: { key: "settings.display" },
    description: { key: "settings.displayDesc" },
    desktopOnly: true,
    rows: [
      { kind: "toggle", id: "fullscreen", label: { key: "settings.fullscreen" }, value: (p) => p.fullscreen, set: (s, on) => s.setFullscreenPref(on) },
    ],
  },
  {
    id: "start-pc",
    title: { key: "settings.startPc" },
    description: { key: "settings.startPcDesc" },
    desktopOnly: true,
    rows: [{ kind: "part", id: "autostart", Part: AutostartBox }],
  },
  {
    id: "interface",
    title: { key: "settings.interface" },
    description: "Make the app open and read the way you want. Every choice is remembered.",
    wide: true,
    rows: [
      {
        kind: "select",
        id: "launch-page",
        label: "Launch page",
        description: "Which page the app opens on",
        options: LAUNCH_PAGES.map((page) => ({ value: page, label: LAUNCH_PAGE_LABELS[page] })),
        value: (p) => p.defaultPage,
        set: (s, v) => s.setDefaultPage(asLaunchPage(v)),
      },
      {
        kind: "select",
        id: "decklist-view",
        label: "Decklist view",
        description: "Default layout for tracked decklists in My Stats",
        options: [
          { value: "stacked", label: "Stacked (Arena-style, compact)" },
          { value: "list", label: "List (art rows + curve)" },
          { value: "compact", label: "Text (smallest)" },
        ],
        value: (p) => p.decklistView,
        set: (s, v) => s.setDecklistView(asDecklistView(v)),
      },
      {
        kind: "toggle",
        id: "climb-newest-first",
        label: "Climb path — newest first",
        description: "Latest ladder stretch on top (uncheck for season-start first)",
        value: (p) => p.climbNewestFirst,
        set: (s, on) => s.setClimbNewestFirst(on),
      },
      {
        kind: "toggle",
        id: "reduce-motion",
        label: "Reduce motion",
        description: "Tone down count-ups, pulses and transitions",
        value: (p) => p.reduceMotion,
        set: (s, on) => s.setReduceMotion(on),
      },
      { kind: "part", id: "interface-buttons", Part: InterfaceButtons },
    ],
  },
  {
    id: "overlay",
    title: { key: "settings.overlay" },
    description: { key: "settings.overlayDesc" },
    desktopOnly: true,
    wide: true,
    rows: [
      { kind: "toggle", id: "overlay-enabled", label: { key: "settings.showOverlay" }, description: { key: "settings.showOverlayEm" }, value: (p) => p.overlayEnabled, set: (s, on) => s.setOverlayEnabled(on) },
      {
        kind: "select",
        id: "window-mode",
        label: { key: "settings.windowMode" },
        description: { key: "settings.windowModeEm" },
        options: [
          { value: "overlay", label: { key: "settings.overlayOpt" } },
          { value: "companion", label: { key: "settings.companionOpt" } },
        ],
        value: (p) => p.overlayWindowMode,
        set: (s, v) => s.setOverlayWindowMode(normaliseWindowMode(v)),
      },
      { kind: "toggle", id: "presence", label: { key: "settings.presence" }, description: { key: "settings.presenceEm" }, value: (p) => p.presenceEnabled, set: (s, on) => s.setPresenceEnabled(on) },
      {
        kind: "toggle",
        id: "start-expanded",
        label: "Start expanded",
        description: "First-run default for the overlay. After you resize or collapse/expand once, that size and mode are remembered across matches and restarts",
        value: (p) => p.overlayStartExpanded,
        set: (s, on) => s.setOverlayStartExpanded(on),
      },
      { kind: "toggle", id: "bar-clock", label: "Clock on the minimized bar", description: "Match timer stays visible even when collapsed", value: (p) => p.overlayBarClock, set: (s, on) => s.setOverlayBarClock(on) },
      {
        kind: "toggle",
        id: "bar-record",
        label: "Record on the minimized bar",
        description: "Session W–L on the collapsed bar (season stays on expand)",
        value: (p) => p.overlayBarRecord,
        set: (s, on) => s.setOverlayBarRecord(on),
      },
      {
        kind: "toggle",
        id: "post-match",
        label: "Post-match summary",
        description: "Result card with season form + rank path lingers ~12s after each match",
        value: (p) => p.overlayPostMatch,
        set: (s, on) => s.setOverlayPostMatch(on),
      },
      {
        kind: "toggle",
        id: "idle-dim",
        label: "Dim while the mouse is away",
        description: "Panel fades quieter over the game and wakes on hover — the discreet default",
        value: (p) => p.overlayIdleDim,
        set: (s, on) => s.setOverlayIdleDim(on),
      },
      {
        kind: "select",
        id: "density",
        label: "List density",
        description: "How much screen the expanded tracker uses — Minimal is a text-only HUD",
        options: [
          { value: "cozy", label: "Cozy (large art rows)" },
          { value: "compact", label: "Compact (default)" },
          { value: "minimal", label: "Minimal (text only)" },
        ],
        value: (p) => p.overlayDensity,
        set: (s, v) => s.setOverlayDensity(normaliseDensity(v)),
      },
      {
        kind: "toggle",
        id: "click-through",
        label: "Click-through",
        description: "Overlay ignores the mouse — purely passive over the game. Turn off here to move or resize it again",
        shown: (where) => where.clickThrough,
        value: (p) => p.overlayClickThrough,
        set: (s, on) => s.setOverlayClickThrough(on),
      },
      {
        kind: "slider",
        id: "opacity",
        label: "Panel opacity",
        description: "How solid the overlay background is over the game",
        name: "Overlay panel opacity",
        min: 55,
        max: 100,
        step: 1,
        value: (p) => Math.round(p.overlayOpacity * 100),
        shownValue: (v) => `${v}%`,
        set: (s, v) => s.setOverlayOpacity(v / 100),
      },
    ],
  },
  {
    id: "soundscape",
    title: { key: "settings.soundscape" },
    description: "Soft match sounds in the main app — never in the overlay, never on by default. Pick a pack, then try each cue.",
    wide: true,
    rows: [{ kind: "part", id: "sounds", Part: SoundscapePart }],
  },
  {
    id: "notifications",
    title: { key: "settings.notifications" },
    description:
      "Alerts stay on this PC. They're painted in a small always-on-top card, top-right for 7s — click-through, so it never steals a click from Arena, and it shows over fullscreen Arena, where the desktop's own notifications are held back. Match-end fires from the tracker itself, so it lands even while the app sits in the tray.",
    wide: true,
    rows: [
      { kind: "toggle", id: "arena-eve", label: "Set Radar · Arena eve", description: "Day before a set drops on MTG Arena (at most once per day)", value: (p) => p.notifyArenaEve, set: (s, on) => s.setNotifyArenaEve(on) },
      { kind: "toggle", id: "ban-list", label: "B&R announcements", description: "When Standard or Pioneer ban lists change", value: (p) => p.notifyBanlist, set: (s, on) => s.setNotifyBanlist(on) },
      { kind: "toggle", id: "meta-movers", label: "Meta board movers", description: "When a deck rises or enters today's ranked board", value: (p) => p.notifyMetaMovers, set: (s, on) => s.setNotifyMetaMovers(on) },
      { kind: "toggle", id: "match-end", label: "Match-end toasts", description: "When a match records (e.g. “Win vs Rival · 64% this season”)", value: (p) => p.notifyMatchEnd, set: (s, on) => s.setNotifyMatchEnd(on) },
      {
        kind: "toggle",
        id: "alerts-topmost",
        label: "Show alerts over fullscreen Arena",
        description: "The small card in the corner; off, no alert shows at all — the test alert below included",
        desktopOnly: true,
        value: (p) => p.notifyTopmost,
        set: (s, on) => s.setNotifyTopmost(on),
      },
      { kind: "part", id: "alert-buttons", desktopOnly: true, Part: AlertButtons },
    ],
  },
  {
    id: "account",
    title: { key: "settings.account" },
    desktopOnly: true,
    rows: [{ kind: "part", id: "account", Part: AccountPart }],
  },
  {
    id: "privacy",
    title: { key: "settings.privacy" },
    wide: true,
    rows: [
      { kind: "part", id: "privacy-intro", Part: PrivacyIntro },
      { kind: "part", id: "health-report", Part: HealthReportRow },
      { kind: "part", id: "privacy-link", Part: PrivacyLink },
    ],
  },
  {
    id: "tracker-health",
    title: { key: "settings.trackerHealth" },
    description: "This check runs locally and sends nothing. Answers “is it working?” without leaving Settings.",
    wide: true,
    rows: [{ kind: "part", id: "health", Part: TrackerHealthPart }],
  },
  {
    id: "shortcuts",
    title: { key: "settings.shortcuts" },
    description: "Numbers work when you're not typing in a field.",
    wide: true,
    rows: [{ kind: "part", id: "shortcuts", Part: ShortcutList }],
  },
  { id: "updates", title: { key: "settings.updates" }, wide: true, rows: [{ kind: "part", id: "updates", Part: UpdatesPart }] },
  { id: "about", title: { key: "settings.about" }, wide: true, rows: [{ kind: "part", id: "about", Part: AboutPart }] },
];
