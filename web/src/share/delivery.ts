// Delivering a card: saving it, copying it to the clipboard as an image, or opening the social
// network's compose page with the caption (and saving the card to attach there).
import { openExternal } from "../bridge/openExternal";
import { composeUrl } from "./captions";
import { SAVE_FAILED, saveBlob } from "./save";

export type ShareDestination = "save" | "copy-image" | "post-x";

export interface ShareOption {
  id: string;
  label: string;
  detail: string;
  disabled?: boolean;
}

// Save, copy and post, each with its detail; `detail` tells what the card holds.
export function standardShareOptions(detail: string): ShareOption[] {
  return [
    { id: "save", label: "Save PNG", detail: `Downloads folder · ${detail}` },
    { id: "copy-image", label: "Copy image", detail: "Paste straight into Discord" },
    { id: "post-x", label: "Post on X", detail: "Opens compose + saves PNG to attach" },
  ];
}

export interface Delivery {
  ok: boolean;
  destination: ShareDestination;
  message: string;
}

export interface DeliveryChannels {
  save(image: Blob, fileName: string): Promise<void>;
  // Writes the image as "image/png"; null when the platform has no image clipboard. Called at once,
  // inside the user's click, with the image still being drawn: clipboards accept a write only then.
  copyImage(image: Promise<Blob>): Promise<void> | null;
  open(url: string): Promise<void>;
}

const messageOf = (error: unknown, fallback: string) =>
  error instanceof Error && error.message !== "" ? error.message : typeof error === "string" && error !== "" ? error : fallback;

export const pageChannels: DeliveryChannels = {
  save: (image, fileName) => saveBlob(image, fileName),
  copyImage(image) {
    const clipboard = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
    if (typeof ClipboardItem !== "function" || typeof clipboard?.write !== "function") return null;
    return clipboard.write([new ClipboardItem({ "image/png": image })]);
  },
  open: (url) => openExternal(url),
};

// Delivers the image (still being drawn) to `destination`. A drawing failure rejects; a delivery
// failure answers a result with its message.
export async function deliverPng(
  destination: ShareDestination,
  image: Promise<Blob>,
  fileName: string,
  caption: string,
  channels: DeliveryChannels = pageChannels,
): Promise<Delivery> {
  const done = (ok: boolean, message: string): Delivery => ({ ok, destination, message });
  if (destination === "copy-image") {
    let write: Promise<void> | null;
    try {
      write = channels.copyImage(image);
    } catch (error) {
      write = Promise.reject(error);
    }
    // The clipboard's own failure is handled below; a failed drawing is the answer.
    write?.catch(() => {});
    const blob = await image;
    let fallback = "Clipboard image unsupported here — PNG saved instead";
    if (write) {
      try {
        await write;
        return done(true, "Image copied — paste in Discord");
      } catch {
        fallback = "Could not copy image — PNG saved instead";
      }
    }
    try {
      await channels.save(blob, fileName);
      return done(true, fallback);
    } catch (error) {
      return done(false, messageOf(error, "Could not copy or save image"));
    }
  }
  const blob = await image;
  if (destination === "save") {
    try {
      await channels.save(blob, fileName);
      return done(true, "Saved PNG — drop it into Discord or X");
    } catch (error) {
      return done(false, messageOf(error, SAVE_FAILED));
    }
  }
  let saveError: string | null = null;
  try {
    await channels.save(blob, fileName);
  } catch (error) {
    saveError = messageOf(error, SAVE_FAILED);
  }
  try {
    await channels.open(composeUrl(caption));
  } catch (error) {
    return done(false, messageOf(error, "Could not open X"));
  }
  // Attaching needs the saved file: when it is not there the player has to know before looking for it.
  return saveError === null ? done(true, "Opened X — attach the saved PNG") : done(false, `Opened X — but the PNG was not saved: ${saveError}`);
}

export { messageOf };
