// A card from the pick to its destination: drawing starts at once and the delivery takes the image
// as it is finished.
import { deliverPng, pageChannels, type Delivery, type DeliveryChannels, type ShareDestination } from "./delivery";

const DESTINATIONS: readonly string[] = ["save", "copy-image", "post-x"];

export function shareCard(
  destination: string,
  render: () => Promise<Blob>,
  fileName: string,
  caption: string,
  channels: DeliveryChannels = pageChannels,
): Promise<Delivery> {
  const to = (DESTINATIONS.includes(destination) ? destination : "save") as ShareDestination;
  let image: Promise<Blob>;
  try {
    image = render();
  } catch (error) {
    image = Promise.reject(error);
  }
  return deliverPng(to, image, fileName, caption, channels);
}

// A card that is only ever saved (the deck and theme cards).
export const saveCard = (render: () => Promise<Blob>, fileName: string, channels: DeliveryChannels = pageChannels) =>
  shareCard("save", render, fileName, "", channels);
