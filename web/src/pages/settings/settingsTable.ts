// The Settings page as one ordered table: cards in page order, each with its rows in order. A row is
// one preference control (a check box, a selection or a slider) bound to its store setter, or a piece
// of the page with its own behaviour. A feature that is not in the program has no row at all; adding
// one is one entry here.
import type { ComponentType } from "react";
import type { TranslationKey } from "../../i18n";
import type { Prefs } from "../../prefs/prefs";
import type { AppState } from "../../store";

// A text given by translation key, or fixed English.
export type Text = { key: TranslationKey } | string;

export interface Where {
  desktop: boolean;
  clickThrough: boolean;
}

interface RowBase {
  id: string;
  // Drawn only inside the desktop shell.
  desktopOnly?: boolean;
  // Drawn only where this holds.
  shown?(where: Where): boolean;
}

export interface ToggleRow extends RowBase {
  kind: "toggle";
  label: Text;
  description?: Text;
  value(prefs: Prefs): boolean;
  set(state: AppState, on: boolean): void;
}

export interface SelectRow extends RowBase {
  kind: "select";
  label: Text;
  description?: Text;
  options: readonly { value: string; label: Text }[];
  value(prefs: Prefs): string;
  set(state: AppState, value: string): void;
}

export interface SliderRow extends RowBase {
  kind: "slider";
  label: Text;
  description?: Text;
  name: string;
  min: number;
  max: number;
  step: number;
  value(prefs: Prefs): number;
  shownValue(value: number): string;
  set(state: AppState, value: number): void;
}

export interface PartRow extends RowBase {
  kind: "part";
  Part: ComponentType;
}

export type SettingsRow = ToggleRow | SelectRow | SliderRow | PartRow;

export interface SettingsCard {
  id: string;
  title?: Text;
  description?: Text;
  wide?: boolean;
  desktopOnly?: boolean;
  rows: readonly SettingsRow[];
}

export const isShown = (item: { desktopOnly?: boolean; shown?(where: Where): boolean }, where: Where): boolean =>
  (!item.desktopOnly || where.desktop) && (item.shown?.(where) ?? true);
