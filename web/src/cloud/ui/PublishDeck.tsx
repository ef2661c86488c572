// Publishing a backed-up deck to the user's public profile page, from its deck view: shown only when
// signed in and the deck is among the account's saved decks.
import { useEffect, useState } from "react";
import { copyText } from "../../decklists/clipboard";
import { useAppStore } from "../../store";
import { cardFacts } from "../../tracker/cardFacts";
import { clearCloudDeckCache } from "../cloudDecks";
import { publicDeckLink } from "../publicLinks";
import type { CloudDeck } from "../sync";

export const NOT_BACKED_UP = "That deck isn't backed up yet — play a match with it and try again.";

export function stillLookingUp(n: number): string {
  return `Still looking up ${n} ${n === 1 ? "card" : "cards"} — open this deck again in a minute and publish then.`;
}

async function cloudState(deckHash: string): Promise<{ deck: CloudDeck | null; handle: string | null }> {
  const [runner, profile] = await Promise.all([import("../syncRunner"), import("../profile")]);
  const [decks, settings] = await Promise.all([runner.cloudDecksNow(), profile.fetchProfileSettings()]);
  return { deck: decks.find((d) => d.deckHash === deckHash) ?? null, handle: settings?.handle ?? null };
}

// The decklist text of a saved deck, or the reason there is none yet.
async function listText(deck: CloudDeck): Promise<{ text: string } | { problem: string }> {
  const facts = cardFacts();
  const cards = await facts.resolveArenaCards([...new Set([...deck.main, ...deck.side])]);
  const { text, unresolved } = facts.decklistText(deck.main, deck.side, cards);
  if (text.trim() === "" || unresolved > 0) return { problem: stillLookingUp(Math.max(1, unresolved)) };
  return { text };
}

export function PublishDeck({ deckHash }: { deckHash: string }) {
  const authName = useAppStore((s) => s.authName);
  const [deck, setDeck] = useState<CloudDeck | null>(null);
  const [isPublic, setIsPublic] = useState(false);
  const [link, setLink] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);

  useEffect(() => {
    if (!authName || !deckHash) return;
    let alive = true;
    void cloudState(deckHash).then((s) => {
      if (!alive) return;
      setDeck(s.deck);
      setIsPublic(s.deck?.isPublic === true);
      setLink(s.deck?.isPublic ? publicDeckLink(s.handle, s.deck) : null);
    });
    return () => {
      alive = false;
    };
  }, [authName, deckHash]);

  if (!authName || !deck) return null;

  const toggle = async () => {
    const next = !isPublic;
    const putBack = (text: string) => {
      setIsPublic(!next);
      setMessage(text);
    };
    setBusy(true);
    setMessage(null);
    setCopied(false);
    setIsPublic(next);
    if (!next) setLink(null);
    try {
      let text: string | null = null;
      if (next) {
        const fresh = await cloudState(deckHash);
        if (!fresh.deck) return putBack(NOT_BACKED_UP);
        const built = await listText(fresh.deck);
        if ("problem" in built) return putBack(built.problem);
        text = built.text;
      }
      const profile = await import("../profile");
      if (!(await profile.setDeckPublic(deckHash, next, text))) return putBack(NOT_BACKED_UP);
      clearCloudDeckCache();
      if (next) {
        const after = await cloudState(deckHash);
        setDeck(after.deck ?? deck);
        setLink(after.deck ? publicDeckLink(after.handle, after.deck) : null);
      }
    } catch (err) {
      putBack(err instanceof Error && err.message ? err.message : "Could not update that.");
    } finally {
      setBusy(false);
    }
  };

  const copy = async () => {
    if (!link) return;
    if (await copyText(link)) setCopied(true);
    else setMessage("Could not reach the clipboard.");
  };

  return (
    <span className="cloud-publish">
      <button
        type="button"
        className="btn btn--small"
        disabled={busy}
        title={
          isPublic
            ? "Showing on your public profile page, with a copyable decklist. Click to take it down."
            : "Publish this deck to your public profile page — name, format, size and the decklist, so anyone with the link can copy it into Arena. Never your match history."
        }
        onClick={() => void toggle()}
      >
        {isPublic ? "On your profile" : "Publish decklist"}
      </button>
      {isPublic && link ? (
        <button type="button" className="btn btn--small" title={`Copy ${link} — paste it into a video description or a tweet`} onClick={() => void copy()}>
          {copied ? "Link copied" : "Copy link"}
        </button>
      ) : null}
      {message ? (
        <span className="cloud-error small" role="alert">
          {message}
        </span>
      ) : null}
    </span>
  );
}
