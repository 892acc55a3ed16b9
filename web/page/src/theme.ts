// The light or the dark theme: the system's by default, or the one the student chose in the
// panel's menu ("Tema"), kept in the browser. The colours are the table's (build.mjs writes them
// as CSS variables for html[data-theme]); here only which one applies.
import type { MenuEntry } from "./menu";
import { Texts } from "./texts";

export type ThemeChoice = "system" | "light" | "dark";

// index.html reads the same key before the first paint.
const kThemeKey = "tarvix.theme";
const system = matchMedia("(prefers-color-scheme: dark)");

export class ThemeSetting {
  private choice: ThemeChoice = "system";
  // Told whenever the theme in use may have changed, with whether it is dark.
  onChange: (dark: boolean) => void = () => {};

  constructor() {
    try {
      const kept = localStorage.getItem(kThemeKey);
      if (kept === "light" || kept === "dark") {
        this.choice = kept;
      }
    } catch {
      // No storage: the system's theme.
    }
    system.addEventListener("change", () => this.Apply());
  }

  get Dark(): boolean {
    return this.choice === "dark" || (this.choice === "system" && system.matches);
  }

  Apply(): void {
    document.documentElement.dataset.theme = this.Dark ? "dark" : "light";
    this.onChange(this.Dark);
  }

  Choose(choice: ThemeChoice): void {
    this.choice = choice;
    try {
      if (choice === "system") {
        localStorage.removeItem(kThemeKey);
      } else {
        localStorage.setItem(kThemeKey, choice);
      }
    } catch {
      // Not kept: it still applies until the page closes.
    }
    this.Apply();
  }

  // The "Tema" sub-menu: the three choices, the current one checked.
  MenuEntry(): MenuEntry {
    const texts = Texts.themes.setting;
    const entry = (id: string, text: string, choice: ThemeChoice): MenuEntry => ({
      id,
      text,
      radio: true,
      checked: this.choice === choice,
      action: () => this.Choose(choice),
    });
    return {
      id: "Tema1",
      text: texts.Tema1,
      sub: [
        entry("TemaSistema1", texts.TemaSistema1, "system"),
        entry("TemaChiaro1", texts.TemaChiaro1, "light"),
        entry("TemaScuro1", texts.TemaScuro1, "dark"),
      ],
    };
  }
}
