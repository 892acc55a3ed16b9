// The page's tools for looking into the machine: values edited by double-click and undone by F7,
// the "Variabili" list of values by label, and the dark theme with the table's colours.
import { expect, type Page, test } from "@playwright/test";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const table = JSON.parse(readFileSync(join(here, "../../resources/texts/window.json"), "utf8"));
type Theme = Record<string, string>;
const themes = table.themes as { light: Theme; dark: Theme };

async function Ready(page: Page) {
  await page.goto("./");
  await expect(page.locator("body")).toHaveAttribute("data-ready", "true");
}

async function Compile(page: Page, source: string) {
  await page.locator(".cm-content").click();
  await page.keyboard.type(source);
  await page.keyboard.press("F5");
  await expect(page.locator("#TBPlaySingle")).toBeEnabled();
}

// Labels of every kind the list shows: words, a byte, code; a loop that writes CONTA three times
// and then ALTRO once.
const kProgram =
  "        START INIZIO\nCONTA:  WORD 0\nALTRO:  WORD 0\nLETTERA: BYTE 41\n" +
  "INIZIO: LDI 3, R1\n        LDI 7, R2\nCICLO:  ST R1, CONTA\n        DEC R1\n" +
  "        BNZ CICLO\n        ST R2, ALTRO\nFINE:   HALT\n";

const row = (page: Page, address: string) =>
  page.locator(".row", { hasText: new RegExp(`^${address} `) });

// The "Modifica valore" dialog answered with text, by its button.
async function EditBy(page: Page, target: () => Promise<void>, text: string) {
  await target();
  await expect(page.locator("#ValueInput")).toBeVisible();
  await page.locator("#ValueEdit").fill(text);
  await page.locator("#ValueOk").click();
}

test("a register and a byte edited by double-click, undone by F7 before any older step", async ({
  page,
}) => {
  await Ready(page);
  // Nothing to edit before a compile: the run commands are off.
  await page.locator("#LaEx3").dblclick();
  await expect(page.locator("#ValueInput")).toBeHidden();
  await Compile(page, kProgram);
  await page.keyboard.press("F8");  // LDI 3, R1

  await page.locator("#LaEx3").dblclick();
  await expect(page.locator("#ValueTitle")).toHaveText("Modifica valore");
  await expect(page.locator("#ValueLabel")).toHaveText("Nuovo valore per R3 (esadecimale):");
  await expect(page.locator("#ValueOk")).toHaveText("Modifica");
  await expect(page.locator("#ValueCancel")).toHaveText("Annulla");
  // The current value offered, selected: typing replaces it.
  await expect(page.locator("#ValueEdit")).toHaveValue("0000");
  await page.keyboard.type("12ab");
  await page.keyboard.press("Enter");
  await expect(page.locator("#LaEx3")).toHaveText(/^12AB  0001001010101011   4779 /);
  await expect(page.locator("#LaEx3")).toHaveClass(/red/);
  await expect(page.locator("#LaEx1")).toHaveClass(/black/);  // the step's mark is gone

  await EditBy(page, () => row(page, "0004").dblclick(), " 7e ");
  await expect(row(page, "0004")).toHaveText(/^0004  7E  01111110  126  ~/);
  await expect(page.locator("#LaEx3")).toHaveClass(/black/);

  // Cancelled: nothing changes.
  await page.locator("#LaEx3").dblclick();
  await page.locator("#ValueEdit").fill("FFFF");
  await page.locator("#ValueCancel").click();
  await expect(page.locator("#LaEx3")).toHaveText(/^12AB/);

  // A step after the edits, then F7 three times: the step, the byte, the register.
  await page.keyboard.press("F8");  // LDI 7, R2
  await expect(page.locator("#LaEx2")).toHaveText(/^0007/);
  await page.keyboard.press("F7");
  await expect(page.locator("#LaEx2")).toHaveText(/^0000/);
  await expect(row(page, "0004")).toHaveText(/^0004  7E/);
  await page.keyboard.press("F7");
  await expect(row(page, "0004")).toHaveText(/^0004  41/);
  await expect(page.locator("#LaEx3")).toHaveText(/^12AB/);
  await page.keyboard.press("F7");
  await expect(page.locator("#LaEx3")).toHaveText(/^0000/);
  await expect(page.locator("#LaEx1")).toHaveText(/^0003/);  // the first step stays
  await page.keyboard.press("F7");
  await expect(page.locator("#TBStepBack")).toBeDisabled();
});

test("a value that is not one for its target says so and changes nothing", async ({ page }) => {
  await Ready(page);
  await Compile(page, kProgram);
  const cases: { target: string; typed: string; name: string; digits: number }[] = [
    { target: "#LaEx3", typed: "12345", name: "R3", digits: 4 },
    { target: "#LaEx3", typed: "1G", name: "R3", digits: 4 },
    { target: "#LaEx3", typed: "", name: "R3", digits: 4 },
    { target: "#LaExSP", typed: "-1", name: "SP", digits: 4 },
    { target: "#LaExPC", typed: "%2 $&", name: "PC", digits: 4 },
    { target: "row 0004", typed: "100", name: "il byte a 0004", digits: 2 },
  ];
  for (const { target, typed, name, digits } of cases) {
    const element = target.startsWith("#") ? page.locator(target) : row(page, "0004");
    const before = await element.textContent();
    await EditBy(page, () => element.dblclick(), typed);
    await expect(page.locator("#LaMsg"), typed).toHaveText(
      `"${typed}" non è un valore per ${name}: scrivere da 1 a ${digits} cifre esadecimali (0-9, A-F).`,
    );
    await page.locator("#BitBtn1").click();
    await expect(element).toHaveText(before!);
  }
  await expect(page.locator("#TBStepBack")).toBeDisabled();  // nothing to undo
  await expect(page.locator("#StatusRun")).toHaveText("In pausa a 0005");
});

test("PC edited moves the listing and the status; a running program is paused first", async ({
  page,
}) => {
  await Ready(page);
  await Compile(page, kProgram);
  await EditBy(page, () => page.locator("#LaExPC").dblclick(), "d");
  await expect(page.locator(".row.selected")).toHaveText(/^000D /);
  await expect(page.locator("#StatusRun")).toHaveText("In pausa a 000D");
  await page.keyboard.press("F8");  // ST R1, CONTA from the new PC
  await expect(page.locator("#LaExPC")).toHaveText(/^0011/);

  await page.keyboard.press("F9");  // at 2 s a step: still running when the dialog opens
  await expect(page.locator("#StatusRun")).toHaveText("In esecuzione");
  await page.locator("#LaEx1").dblclick();
  await expect(page.locator("#ValueInput")).toBeVisible();
  await expect(page.locator("#TBPause")).toBeDisabled();
  await expect(page.locator("#StatusRun")).toHaveText(/^In pausa a /);
  await page.locator("#ValueCancel").click();
});

const valuesTable = (page: Page) => page.getByRole("table", { name: "Variabili" });

// A label's row: its name, address and five values, and which values are marked.
async function ValuesRow(page: Page, label: string) {
  const cells = valuesTable(page)
    .getByRole("row", { name: new RegExp(`^${label} `) })
    .locator("th, td");
  return {
    texts: await cells.allTextContents(),
    marked: await cells.evaluateAll((all) => all.map((cell) => cell.classList.contains("red"))),
  };
}

test("the Variabili list: off at first, Ctrl+Shift+L and the menus, a step's changes marked", async ({
  page,
}) => {
  await Ready(page);
  await Compile(page, kProgram);
  await expect(page.locator("#DockVariabili")).toBeHidden();
  await page.keyboard.press("Control+Shift+L");
  await expect(valuesTable(page)).toBeVisible();
  await expect(valuesTable(page).getByRole("columnheader")).toHaveText(table.valuesList.columns);
  await expect(valuesTable(page).getByRole("rowheader")).toHaveText([
    "CONTA",
    "ALTRO",
    "LETTERA",
    "INIZIO",
    "CICLO",
    "FINE",
  ]);
  expect(await ValuesRow(page, "LETTERA")).toEqual({
    texts: ["LETTERA", "0004", "41", "65", "A", "1041", "4161"],
    marked: [false, false, false, false, false, false, false],
  });

  await page.keyboard.press("F8");
  await page.keyboard.press("F8");
  await page.keyboard.press("F8");  // ST R1, CONTA
  expect(await ValuesRow(page, "CONTA")).toEqual({
    texts: ["CONTA", "0000", "03", "3", ".", "0003", "3"],
    marked: [false, false, true, true, true, true, true],
  });
  // ALTRO's word starts after CONTA's: untouched.
  expect((await ValuesRow(page, "ALTRO")).marked).not.toContain(true);
  await page.keyboard.press("F8");  // DEC R1: no memory written
  expect((await ValuesRow(page, "CONTA")).marked).not.toContain(true);

  // An edit of a byte is marked as a step's write.
  await EditBy(page, () => row(page, "0002").dblclick(), "5a");
  expect(await ValuesRow(page, "ALTRO")).toEqual({
    texts: ["ALTRO", "0002", "5A", "90", "Z", "005A", "90"],
    marked: [false, false, true, true, true, true, true],
  });

  // The listing's menu and the panel's toggle the same list.
  await row(page, "0000").click({ button: "right" });
  await expect(page.locator("#Variabili1")).toHaveAttribute("aria-checked", "true");
  await page.locator("#Variabili1").click();
  await expect(page.locator("#DockVariabili")).toBeHidden();
  await page.locator("#LaEx1").click({ button: "right" });
  await expect(page.locator("#Variabili1")).toHaveAttribute("aria-checked", "false");
  await page.locator("#Variabili1").click();
  await expect(valuesTable(page)).toBeVisible();
  // Shown again: nothing marked, what changed while hidden included.
  expect(await ValuesRow(page, "ALTRO")).toMatchObject({
    marked: [false, false, false, false, false, false, false],
  });
});

test("at full speed the list marks what the run's last instruction changed, not the whole run", async ({
  page,
}) => {
  await Ready(page);
  await Compile(page, kProgram);
  await page.keyboard.press("Control+Shift+L");
  // Run to the cursor on FINE: the loop writes CONTA three times, then ST R2, ALTRO is the last.
  await row(page, "0019").click();
  await page.keyboard.press("F4");
  await expect(page.locator("#StatusRun")).toHaveText("In pausa a 0019 dopo 12 istruzioni");
  expect(await ValuesRow(page, "CONTA")).toEqual({
    texts: ["CONTA", "0000", "01", "1", ".", "0001", "1"],
    marked: [false, false, false, false, false, false, false],
  });
  expect(await ValuesRow(page, "ALTRO")).toEqual({
    texts: ["ALTRO", "0002", "07", "7", ".", "0007", "7"],
    marked: [false, false, true, true, true, true, true],
  });
});

// "rgb(r, g, b)" as computed styles give a colour.
function Rgb(hex: string): string {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
}

// WCAG 2's contrast ratio of two computed colours.
function Contrast(a: string, b: string): number {
  const luminance = (rgb: string) => {
    const [r, g, bl] = rgb
      .match(/\d+(\.\d+)?/g)!
      .slice(0, 3)
      .map((c) => {
        const s = Number(c) / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

const kKinds = ["label", "register", "string", "directive", "operation", "number", "comment"];

// The colours the page shows now, as computed: each token's, the editor's background, the
// window's, a register marked by a step, one not marked, the listing's selected row.
async function Shown(page: Page) {
  return page.evaluate((kinds) => {
    const colour = (selector: string, property: "color" | "backgroundColor") =>
      getComputedStyle(document.querySelector(selector)!)[property];
    return {
      tokens: Object.fromEntries(kinds.map((k) => [k, colour(`.cm-content .tok-${k}`, "color")])),
      editor: colour("#Memo", "backgroundColor"),
      window: colour("body", "backgroundColor"),
      text: colour("#LaEx2", "color"),
      red: colour("#LaEx1", "color"),
      selected: colour(".row.selected", "backgroundColor"),
    };
  }, kKinds);
}

function Expected(theme: Theme) {
  return {
    tokens: Object.fromEntries(kKinds.map((k) => [k, Rgb(theme[k])])),
    editor: Rgb(theme.base),
    window: Rgb(theme.window),
    text: Rgb(theme.text),
    red: Rgb(theme.red),
    selected: Rgb(theme.highlight),
  };
}

// Every kind of token in the editor, a step marking R1, the listing's PC row selected.
async function Showing(page: Page) {
  await Compile(page, 'CICLO:  LDI 1, R1 ; commento\nMSG:    STRING "x"\n        WORD 12\n');
  await page.keyboard.press("F8");
  await page.locator("#TabSheet1Tab").click();
}

test("the dark theme from the system, the table's colours, each token readable", async ({ page }) => {
  await page.emulateMedia({ colorScheme: "dark" });
  await Ready(page);
  await Showing(page);
  await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
  const dark = await Shown(page);
  expect(dark).toEqual(Expected(themes.dark));
  // The system turns light under the open page: the page follows.
  await page.emulateMedia({ colorScheme: "light" });
  await expect(page.locator("html")).toHaveAttribute("data-theme", "light");
  const light = await Shown(page);
  expect(light).toEqual(Expected(themes.light));
  for (const [name, shown] of [
    ["dark", dark],
    ["light", light],
  ] as const) {
    for (const kind of kKinds) {
      expect(
        Contrast(shown.tokens[kind], shown.editor),
        `${name} ${kind} ${shown.tokens[kind]} on ${shown.editor}`,
      ).toBeGreaterThanOrEqual(4.5);
    }
  }
});

test("the theme chosen in the panel's menu wins over the system's, and is kept", async ({
  page,
}) => {
  await page.emulateMedia({ colorScheme: "light" });
  await Ready(page);
  const choose = async (id: string) => {
    await page.locator("#LaEx0").click({ button: "right" });
    await page.locator("#Tema1").hover();
    await page.locator(`#${id}`).click();
  };
  await page.locator("#LaEx0").click({ button: "right" });
  await page.locator("#Tema1").hover();
  await expect(page.locator("#TemaSistema1")).toHaveAttribute("aria-checked", "true");
  await expect(page.locator("#Tema1 [role=menuitemradio]")).toHaveText([
    /Come il sistema/,
    /Chiaro/,
    /Scuro/,
  ]);
  await page.keyboard.press("Escape");

  await choose("TemaScuro1");
  await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
  await page.reload();
  await expect(page.locator("body")).toHaveAttribute("data-ready", "true");
  await Showing(page);
  expect(await Shown(page)).toEqual(Expected(themes.dark));

  await page.emulateMedia({ colorScheme: "dark" });
  await choose("TemaChiaro1");
  await expect(page.locator("html")).toHaveAttribute("data-theme", "light");
  expect(await Shown(page)).toEqual(Expected(themes.light));
  await choose("TemaSistema1");
  await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
  await page.reload();
  await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
  await page.emulateMedia({ colorScheme: "light" });
  await expect(page.locator("html")).toHaveAttribute("data-theme", "light");
});

// The picture of the manual's section on these tools: the dark theme, a value just edited, the
// list of values after a step. Written to docs/images when TARVIX_WEB_SCREENSHOTS names that
// folder.
test("the dark theme and the Variabili list as the manual shows them", async ({ page }) => {
  await page.emulateMedia({ colorScheme: "dark" });
  await Ready(page);
  await Compile(page, kProgram);
  await page.keyboard.press("Control+Shift+L");
  for (let i = 0; i < 3; ++i) {
    await page.keyboard.press("F8");
  }
  await EditBy(page, () => page.locator("#LaEx2").dblclick(), "FFFF");
  await expect(page.locator("#LaEx2")).toHaveText(/^FFFF/);
  const folder = process.env.TARVIX_WEB_SCREENSHOTS;
  const shot = await page.screenshot({
    path: folder ? join(folder, "browser-dark.png") : test.info().outputPath("browser-dark.png"),
  });
  expect(shot.length).toBeGreaterThan(10_000);
});
