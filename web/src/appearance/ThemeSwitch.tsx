import type { Theme } from "./appearance";

interface Props {
  theme: Theme;
  onChange(theme: Theme): void;
  // Settings shows the words beside the symbols.
  showLabels?: boolean;
}

const CHOICES = [
  { theme: "dark", name: "Dark mode", symbol: "◐", label: "Dark" },
  { theme: "light", name: "Light mode", symbol: "◔", label: "Light" },
] as const;

// The dark/light switch: choosing the current theme does nothing.
export function ThemeSwitch({ theme, onChange, showLabels = false }: Props) {
  return (
    <div className="theme-switch" role="group" aria-label="Appearance" title="Appearance">
      {CHOICES.map((c) => (
        <button
          key={c.theme}
          type="button"
          className={`theme-switch__btn${theme === c.theme ? " is-active" : ""}`}
          aria-label={c.name}
          title={c.name}
          aria-pressed={theme === c.theme}
          onClick={() => {
            if (theme !== c.theme) onChange(c.theme);
          }}
        >
          <span aria-hidden="true">{c.symbol}</span>
          {showLabels ? <span className="theme-switch__label">{c.label}</span> : null}
        </button>
      ))}
    </div>
  );
}
