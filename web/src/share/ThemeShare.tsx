// The themes picker's "Share {skin} card": the skin's promotional card, saved as a PNG.
import type { Skin } from "../appearance/skins";
import { renderThemeCard, themeFileName } from "./cards/themeCard";
import { ShareButton } from "./ShareMenu";
import { saveCard } from "./shareCard";

export const shareThemeCard = (skin: Skin) => saveCard(() => renderThemeCard(skin), themeFileName(skin));

export function ThemeShare({ skin }: { skin: Skin }) {
  return <ShareButton label={`Share ${skin.name} card`} detail="Theme promo PNG for socials" onShare={() => shareThemeCard(skin)} />;
}
