// The register and flag panel at the window's own positions: frames, captions and 23 value labels
// whose texts and colours come from the machine's panel rules.
import type { EditKind, Machine, PanelLabel } from "./machine";
import { type MenuEntry, ShowMenu } from "./menu";
import { Texts } from "./texts";

const kCharWidth = 8;
const kRegisterTop = 136;
const kRegisterPitch = 16;
const kValueLeft = 47;

export class RegisterPanel {
  private readonly values: HTMLElement[] = [];
  // A value label double-clicked: PC, SP or a register, to edit.
  onEdit: (kind: EditKind, index: number) => void = () => {};
  // The form's entries after the panel's own in its menu.
  moreMenu: () => MenuEntry[] = () => [];

  constructor(
    private readonly root: HTMLElement,
    private readonly machine: Machine,
  ) {
    const frame = (left: number, top: number, width: number, height: number) => {
      const element = document.createElement("div");
      element.className = "frame";
      Object.assign(element.style, {
        left: `${left}px`,
        top: `${top}px`,
        width: `${width}px`,
        height: `${height}px`,
      });
      root.appendChild(element);
    };
    frame(5, 6, 316, 107);
    frame(5, 118, 316, 278);
    for (let f = 0; f < 4; ++f) {
      frame(61 + 40 * f, 85, 35, 20);
    }
    const captions = Texts.panel as Record<string, string>;
    this.Label("Label85", captions.Label85, 8, 8, 33).classList.add("blue");
    this.Label("Label1", captions.Label1, 8, 24, 3);
    this.Label("Label2", captions.Label2, 8, 44, 3);
    this.Label("Label3", captions.Label3, 8, 64, 3);
    this.Label("Label4", captions.Label4, 8, 88, 6);
    this.Label("Label46", captions.Label46, 8, 120, 39).classList.add("blue");
    for (let i = 0; i < 16; ++i) {
      this.Label(`R${i}Caption`, `R${i}:`, 8, kRegisterTop + kRegisterPitch * i, 4);
    }
    this.values.push(this.Label("LaExPC", "", kValueLeft, 24, 29));
    this.values.push(this.Label("LaExIR", "", kValueLeft, 44, 29));
    this.values.push(this.Label("LaExSP", "", kValueLeft, 64, 29));
    ["LaFZ", "LaFN", "LaFC", "LaFV"].forEach((name, f) =>
      this.values.push(this.Label(name, "", 66 + 40 * f, 88, 3)),
    );
    for (let i = 0; i < 16; ++i) {
      this.values.push(
        this.Label(`LaEx${i}`, "", kValueLeft, kRegisterTop + kRegisterPitch * i, 33),
      );
    }
    type Editable = [HTMLElement, EditKind, number];
    const editable: Editable[] = [
      [this.values[0], "pc", 0],
      [this.values[2], "sp", 0],
      ...this.values.slice(7).map((label, r): Editable => [label, "register", r]),
    ];
    for (const [label, kind, index] of editable) {
      label.addEventListener("dblclick", () => this.onEdit(kind, index));
    }
    // A double-click edits: it selects no word.
    root.addEventListener("mousedown", (event) => {
      if (event.detail > 1) {
        event.preventDefault();
      }
    });
    root.addEventListener("contextmenu", (event) => {
      event.preventDefault();
      this.ShowMenu(event.clientX, event.clientY);
    });
  }

  private signedDecimals = false;

  // The labels as a refresh of the window's panel leaves them.
  Refresh(): void {
    this.Show(this.machine.panel());
  }

  // The panel's menu, as the window's: R0-R15's decimal column signed or not, then the form's.
  private ShowMenu(x: number, y: number): void {
    ShowMenu(x, y, [
      {
        id: "DecimaliConSegno1",
        text: Texts.panelMenu.DecimaliConSegno1,
        checked: this.signedDecimals,
        action: () => {
          this.signedDecimals = !this.signedDecimals;
          this.Show(this.machine.setSignedDecimals(this.signedDecimals));
        },
      },
      ...this.moreMenu(),
    ]);
  }

  private Show(labels: PanelLabel[]): void {
    labels.forEach((label, i) => {
      const element = this.values[i];
      if (element.textContent !== label.text) {
        element.textContent = label.text;
      }
      const colour = label.colour === "text" ? "" : label.colour;
      if (element.dataset.colour !== colour) {
        element.dataset.colour = colour;
        element.className = `label ${colour}`;
      }
    });
  }

  private Label(id: string, text: string, left: number, top: number, chars: number) {
    const element = document.createElement("div");
    element.id = id;
    element.className = "label";
    element.textContent = text;
    Object.assign(element.style, {
      left: `${left}px`,
      top: `${top}px`,
      width: `${chars * kCharWidth + 2}px`,
    });
    this.root.appendChild(element);
    return element;
  }
}
