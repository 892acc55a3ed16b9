// The memory listing (LBMemo): 65,536 rows of which only those in view exist in the page. One row
// is selected, as in the window's list; breakpoints are drawn from the machine's own list.
import type { Machine } from "./machine";

export const kRowHeight = 15;
const kOverscan = 8;
// The next instructions stay in sight below PC's row.
const kRowsShownAfterPC = 4;

export class ListingView {
  private readonly rows: HTMLElement;
  private shown = new Map<number, HTMLElement>();
  private selected = -1;
  // A scroll asked for while the listing's tab was hidden (nothing scrolls then), done when it
  // shows.
  private pendingScroll: { row: number; scroll: "top" | "visible" } | null = null;
  onContextMenu: (x: number, y: number) => void = () => {};
  onDoubleClick: (row: number) => void = () => {};

  constructor(
    private readonly view: HTMLElement,
    private readonly machine: Machine,
  ) {
    this.rows = view.querySelector("#LBMemoRows") as HTMLElement;
    view.addEventListener("scroll", () => this.Draw());
    new ResizeObserver(() => this.Draw()).observe(view);
    view.addEventListener("mousedown", (event) => {
      const row = this.RowAt(event.clientY);
      if (row >= 0) {
        this.Select(row);
      }
      view.focus();
      if (event.detail > 1) {
        event.preventDefault();  // a double-click edits: it selects no word
      }
    });
    view.addEventListener("dblclick", (event) => {
      const row = this.RowAt(event.clientY);
      if (row >= 0) {
        this.onDoubleClick(row);
      }
    });
    view.addEventListener("contextmenu", (event) => {
      event.preventDefault();
      const row = this.RowAt(event.clientY);
      if (row >= 0) {
        this.Select(row);
      }
      this.onContextMenu(event.clientX, event.clientY);
    });
    view.addEventListener("keydown", (event) => this.Key(event));
  }

  get SelectedRow(): number {
    return this.selected;
  }

  // Every row again: after a load or a close.
  Reset(): void {
    this.rows.style.height = `${this.machine.rowCount() * kRowHeight}px`;
    for (const element of this.shown.values()) {
      element.remove();
    }
    this.shown.clear();
    if (this.selected >= this.machine.rowCount()) {
      this.selected = -1;
    }
    this.Draw();
  }

  // The rows in view that the machine rebuilt since the last refresh.
  Refresh(): void {
    const changed = this.machine.changedRows();
    if (changed.length === 1) {
      this.Reset();
      return;
    }
    if (changed.length === 2) {
      const [first, last] = changed;
      for (const [row, element] of this.shown) {
        if (row >= first && row <= last) {
          this.Fill(element, row);
        }
      }
    }
  }

  // Breakpoint marks changed: the rows in view drawn again.
  Redraw(): void {
    for (const [row, element] of this.shown) {
      this.Fill(element, row);
    }
  }

  Select(row: number, scroll: "none" | "top" | "visible" = "none"): void {
    const previous = this.selected;
    this.selected = row >= 0 && row < this.machine.rowCount() ? row : -1;
    for (const changed of [previous, this.selected]) {
      const element = this.shown.get(changed);
      if (element) {
        this.Fill(element, changed);
      }
    }
    if (this.selected < 0 || scroll === "none") {
      return;
    }
    if (this.view.clientHeight === 0) {
      this.pendingScroll = { row: this.selected, scroll };
      return;
    }
    this.pendingScroll = null;
    if (scroll === "top") {
      this.view.scrollTop = this.selected * kRowHeight;
    } else if (scroll === "visible") {
      this.EnsureVisible(this.selected);
    }
  }

  // PC's row selected with a few rows after it in view.
  SelectPC(pc: number): void {
    if (pc >= this.machine.rowCount()) {
      return;
    }
    if (this.view.clientHeight > 0) {
      this.EnsureVisible(Math.min(pc + kRowsShownAfterPC, this.machine.rowCount() - 1));
    }
    this.Select(pc, "visible");
  }

  private EnsureVisible(row: number): void {
    const top = row * kRowHeight;
    if (top < this.view.scrollTop) {
      this.view.scrollTop = top;
    } else if (top + kRowHeight > this.view.scrollTop + this.view.clientHeight) {
      this.view.scrollTop = top + kRowHeight - this.view.clientHeight;
    }
    this.Draw();
  }

  private RowAt(clientY: number): number {
    const y = clientY - this.rows.getBoundingClientRect().top;
    const row = Math.floor(y / kRowHeight);
    return row >= 0 && row < this.machine.rowCount() ? row : -1;
  }

  private Key(event: KeyboardEvent): void {
    const page = Math.max(1, Math.floor(this.view.clientHeight / kRowHeight) - 1);
    const moves: Record<string, number> = {
      ArrowDown: 1,
      ArrowUp: -1,
      PageDown: page,
      PageUp: -page,
    };
    const last = this.machine.rowCount() - 1;
    let row = this.selected;
    if (event.key in moves) {
      row = Math.min(Math.max(row + moves[event.key], 0), last);
    } else if (event.key === "Home" && event.ctrlKey) {
      row = 0;
    } else if (event.key === "End" && event.ctrlKey) {
      row = last;
    } else {
      return;
    }
    event.preventDefault();
    this.Select(row, "visible");
  }

  private Draw(): void {
    if (this.pendingScroll && this.view.clientHeight > 0) {
      const { row, scroll } = this.pendingScroll;
      this.pendingScroll = null;
      this.Select(row, scroll);
    }
    const count = this.machine.rowCount();
    const first = Math.max(0, Math.floor(this.view.scrollTop / kRowHeight) - kOverscan);
    const last = Math.min(
      count - 1,
      Math.ceil((this.view.scrollTop + this.view.clientHeight) / kRowHeight) + kOverscan,
    );
    for (const [row, element] of this.shown) {
      if (row < first || row > last) {
        element.remove();
        this.shown.delete(row);
      }
    }
    for (let row = first; row <= last; ++row) {
      if (!this.shown.has(row)) {
        const element = document.createElement("div");
        element.className = "row";
        element.setAttribute("role", "option");
        element.style.top = `${row * kRowHeight}px`;
        this.Fill(element, row);
        this.rows.appendChild(element);
        this.shown.set(row, element);
      }
    }
  }

  private Fill(element: HTMLElement, row: number): void {
    element.textContent = this.machine.row(row);
    element.classList.toggle("selected", row === this.selected);
    element.setAttribute("aria-selected", String(row === this.selected));
    element.classList.toggle("marked", this.machine.isBreakpoint(row));
  }
}
