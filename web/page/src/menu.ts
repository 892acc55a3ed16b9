// A context menu as the window's pop-up menus: entries, sub-menus that open on pointing, closed by
// a choice, Escape or a click elsewhere.
export interface MenuEntry {
  id?: string;
  text: string;
  keys?: string;
  action?: () => void;
  // Called when the entry is pointed at (a bookmark moves the listing).
  hover?: () => void;
  sub?: MenuEntry[];
  disabled?: boolean;
  // A toggle: shown with its check mark when on.
  checked?: boolean;
  // With checked: one of a set of choices rather than a toggle.
  radio?: boolean;
}

const root = () => document.getElementById("PopupMenu1") as HTMLElement;

export function CloseMenu(): void {
  root().hidden = true;
}

function Fill(parent: HTMLElement, entries: MenuEntry[]): void {
  for (const entry of entries) {
    if (entry.text === "-") {
      const line = document.createElement("hr");
      parent.appendChild(line);
      continue;
    }
    const item = document.createElement("div");
    item.setAttribute("role", "menuitem");
    if (entry.id) {
      item.id = entry.id;
    }
    item.tabIndex = -1;
    const label = document.createElement("span");
    label.textContent = entry.text;
    item.appendChild(label);
    if (entry.keys) {
      const keys = document.createElement("span");
      keys.className = "keys";
      keys.textContent = entry.keys;
      item.appendChild(keys);
    }
    if (entry.disabled) {
      item.setAttribute("aria-disabled", "true");
    }
    if (entry.checked !== undefined) {
      item.setAttribute("role", entry.radio ? "menuitemradio" : "menuitemcheckbox");
      item.setAttribute("aria-checked", String(entry.checked));
      label.textContent = `${entry.checked ? "\u2713" : "\u2003"} ${entry.text}`;
    }
    if (entry.sub) {
      item.classList.add("has-sub");
      const sub = document.createElement("div");
      sub.className = "menu submenu";
      sub.setAttribute("role", "menu");
      sub.hidden = true;
      Fill(sub, entry.sub);
      item.appendChild(sub);
      item.addEventListener("mouseenter", () => {
        sub.hidden = entry.sub!.length === 0;
        KeepInside(sub);
      });
      item.addEventListener("mouseleave", () => (sub.hidden = true));
    }
    item.addEventListener("mouseenter", () => entry.hover?.());
    item.addEventListener("click", (event) => {
      event.stopPropagation();
      if (entry.action && !entry.disabled) {
        CloseMenu();
        entry.action();
      }
    });
    parent.appendChild(item);
  }
}

// A sub-menu that would leave the page opens on the left of its entry, and rises as far as it
// must: the panel's menu opens near the page's right edge.
function KeepInside(sub: HTMLElement): void {
  sub.style.left = "";
  sub.style.right = "";
  sub.style.top = "";
  const box = sub.getBoundingClientRect();
  if (box.right > innerWidth) {
    sub.style.left = "auto";
    sub.style.right = "100%";
  }
  if (box.bottom > innerHeight) {
    sub.style.top = `${-4 - Math.min(box.bottom - innerHeight, box.top)}px`;
  }
}

export function ShowMenu(x: number, y: number, entries: MenuEntry[]): void {
  const menu = root();
  menu.replaceChildren();
  Fill(menu, entries);
  menu.hidden = false;
  // Kept inside the page.
  const width = menu.offsetWidth;
  const height = menu.offsetHeight;
  menu.style.left = `${Math.max(0, Math.min(x, innerWidth - width))}px`;
  menu.style.top = `${Math.max(0, Math.min(y, innerHeight - height))}px`;
}

document.addEventListener("mousedown", (event) => {
  if (!root().contains(event.target as Node)) {
    CloseMenu();
  }
});
document.addEventListener("keydown", (event) => {
  if (event.key === "Escape" && !root().hidden) {
    CloseMenu();
  }
});
