import type { CSSProperties } from "react";
import { useLocale } from "../i18n";
import { DRAG_ATTR } from "./dragRegion";
import { cardName, drawChance, manaSymbols, pipColour, pipText, safeArtUrl, type CardGroup } from "./overlayModel";

const dragDeep = { [DRAG_ATTR]: "deep" };

// Card rows by group; with `chanceOver` each row shows and is shaded by its next-card chance.
export function OverlayCardGroups(props: { groups: CardGroup[]; chanceOver?: number; seen?: boolean }) {
  const { t } = useLocale();
  const { groups, chanceOver, seen } = props;
  let best = 0;
  if (chanceOver !== undefined)
    for (const g of groups) for (const r of g.rows) best = Math.max(best, drawChance(r.remaining, chanceOver) ?? 0);
  const labels = { land: t("common.lands"), creature: t("common.creatures"), spell: t("common.spells") };
  return (
    <div className="overlay-groups">
      {groups.map((g) => (
        <section key={g.id} className={`overlay-group is-${g.id}`}>
          <div className="overlay-group__head" {...dragDeep}>
            {labels[g.id]} <span className="count">{g.remaining}</span>
          </div>
          {g.rows.map((r) => {
            const name = cardName(r.grpId, r.meta);
            const chance = chanceOver !== undefined ? drawChance(r.remaining, chanceOver) : undefined;
            const pips = manaSymbols(r.meta?.manaCost);
            const art = safeArtUrl(r.meta?.artUrl);
            const shade = chanceOver !== undefined && best > 0 ? (chance ?? 0) / best : 0;
            return (
              <div key={r.grpId} className="overlay-row" style={{ "--shade": shade } as CSSProperties} data-grp={r.grpId}>
                <span className="overlay-row__count" title={seen ? t("overlay.shownCount", { n: Math.max(1, r.remaining) }) : undefined}>
                  {seen ? Math.max(1, r.remaining) : r.remaining}
                </span>
                {art ? <img className="overlay-row__art" src={art} width={30} height={42} loading="lazy" alt="" /> : <span className="overlay-row__art is-empty" />}
                <span className="overlay-row__name" title={seen && r.remaining > 1 ? `${r.remaining}× ${name}` : name}>
                  {name}
                </span>
                {pips.length >= 1 && pips.length <= 5 && (
                  <span className="overlay-row__pips">
                    {pips.map((p, i) => (
                      <span key={i} className={`pip pip-${pipColour(p)}`}>
                        {pipText(p)}
                      </span>
                    ))}
                  </span>
                )}
                {chanceOver !== undefined && (
                  <span className="overlay-row__chance" title={t("overlay.drawChanceTitle")}>
                    {chance === undefined ? "—" : `${chance}%`}
                  </span>
                )}
              </div>
            );
          })}
        </section>
      ))}
    </div>
  );
}
