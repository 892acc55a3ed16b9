// The "Variabili" list: each label of the program with its address and the byte and word there,
// in hexadecimal, in decimal and as a character. A value that changed since the last refresh is
// drawn in the panel's colour for a change, so that a step shows what it wrote. Off as the page
// opens, so that the window's layout stays as it is.
import type { Machine } from "./machine";
import { Texts } from "./texts";

const kValueColumns = 5;

export class LabelValuesView {
  private readonly body: HTMLTableSectionElement;
  // Per row, its five value cells.
  private cells: HTMLTableCellElement[][] = [];
  onShownChange: (shown: boolean) => void = () => {};

  constructor(
    private readonly dock: HTMLElement,
    private readonly machine: Machine,
  ) {
    const title = dock.querySelector(".dock-title") as HTMLElement;
    title.textContent = Texts.valuesList.title;
    const table = dock.querySelector("table") as HTMLTableElement;
    const header = table.tHead!.rows[0];
    for (const text of Texts.valuesList.columns) {
      const cell = document.createElement("th");
      cell.scope = "col";
      cell.textContent = text;
      header.appendChild(cell);
    }
    this.body = table.tBodies[0];
  }

  get Shown(): boolean {
    return !this.dock.hidden;
  }

  // Shown with the values as they are, nothing marked; hidden it no longer follows the machine.
  SetShown(shown: boolean): void {
    if (shown === this.Shown) {
      return;
    }
    this.dock.hidden = !shown;
    if (shown) {
      this.SetLabels();
    }
    this.onShownChange(shown);
  }

  // The rows for the program loaded now (none without one), nothing marked.
  SetLabels(): void {
    if (!this.Shown) {
      return;
    }
    const rows = this.machine.programLabels().map(({ name, address }) => {
      const row = document.createElement("tr");
      const label = document.createElement("th");
      label.scope = "row";
      label.textContent = name;
      const at = document.createElement("td");
      at.textContent = address.toString(16).toUpperCase().padStart(4, "0");
      row.append(label, at);
      return row;
    });
    this.cells = rows.map((row) =>
      Array.from({ length: kValueColumns }, () => row.insertCell()),
    );
    this.body.replaceChildren(...rows);
    this.Show(false);
  }

  // The values again, those that changed marked.
  Refresh(): void {
    this.Show(true);
  }

  // The values again, none marked: after a command that is not a step of the program.
  RefreshUnmarked(): void {
    this.Show(false);
  }

  private Show(markChanges: boolean): void {
    if (!this.Shown) {
      return;
    }
    this.machine.labelValues(markChanges).forEach((values, row) => {
      this.cells[row]?.forEach((cell, column) => {
        const text = values[column] as string;
        if (cell.textContent !== text) {
          cell.textContent = text;
        }
        cell.classList.toggle("red", values[kValueColumns + column] as boolean);
      });
    });
  }
}
