import { openExternal } from "../bridge/openExternal";
import { isAllowedResultLink } from "../meta/resultLinks";

// Opens a feed's result link in the user's browser, and only when its parsed host is an allowed one.
export function openResultLink(url: string): void {
  if (isAllowedResultLink(url)) void openExternal(url);
}
