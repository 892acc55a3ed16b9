// The page as a student uses it: open, compile, step, step back, run, type input, errors, a
// reload that loses nothing, and the keys.
import { chromium, expect, type Page, test } from "@playwright/test";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

const examples = join(here, "../../examples");

async function Ready(page: Page) {
  await page.goto("./");
  await expect(page.locator("body")).toHaveAttribute("data-ready", "true");
}

async function OpenExample(page: Page, name: string) {
  await page.locator("#OpenDialog1").setInputFiles(join(examples, name));
  await expect(page.locator("#StatusText")).toHaveText(` Filename: ${name}`);
}

const status = (page: Page) => page.locator("#StatusRun");
// A run section's text, with the count of instructions that follows it once there are any.
const Run = (text: string) =>
  new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}( dopo \\d+ istruzion[ei])?$`);
const register = (page: Page, name: string) => page.locator(`#${name}`);

test("an example opened, compiled with F5, stepped with F8 and the button, stepped back with F7", async ({
  page,
}) => {
  await Ready(page);
  await OpenExample(page, "eco.axx");
  await expect(page.locator(".cm-content")).toContainText("CICLO:");
  await page.keyboard.press("F5");
  await expect(status(page)).toHaveText(Run("In pausa a 0000"));
  await expect(page.locator("#TabSheet2")).toBeVisible();
  await expect(page.locator(".row.selected")).toContainText("0000");

  await page.locator("#Memo1").fill("A");
  await page.keyboard.press("F8");  // INB R1
  await expect(register(page, "LaEx1")).toHaveText(/^0041/);
  await expect(register(page, "LaEx1")).toHaveClass(/red/);
  await expect(page.locator("#Memo1")).toHaveValue("");
  await page.locator("#TBPlaySingle").click();  // TSTI
  await expect(register(page, "LaEx1")).toHaveClass(/black/);
  const pc = (await page.locator(".row.selected").textContent())!.slice(0, 4);
  await expect(status(page)).toHaveText(`In pausa a ${pc} dopo 2 istruzioni`);
  await expect(register(page, "LaExPC")).toHaveText(new RegExp(`^${pc}`));

  await page.keyboard.press("F7");
  await page.keyboard.press("F7");
  await expect(status(page)).toHaveText(Run("Tornato indietro a 0000"));
  await expect(page.locator("#Memo1")).toHaveValue("A");
  await expect(page.locator("#TBStepBack")).toBeDisabled();
});

test("a run at Massima to its halt, and to a breakpoint", async ({ page }) => {
  await Ready(page);
  await OpenExample(page, "eco.axx");
  await page.keyboard.press("F5");
  const input = "Nel mezzo del cammin\ndi nostra vita\n".repeat(200);
  await page.locator("#Memo1").fill(input);
  await page.keyboard.press("F9");
  await expect(page.locator("#ComboBox1")).toBeVisible();
  await page.locator("#ComboBox1").selectOption("Massima");
  await expect(status(page)).toHaveText(/^Terminato dall'HALT a /);
  await expect(page.locator("#Memo2")).toHaveValue(input);
  await expect(page.locator("#ComboBox1")).toBeHidden();

  // Again with a breakpoint on the output instruction: the run stops before it.
  await page.locator("#TBStop").click();
  await page.locator("#Memo2").fill("");
  await page.locator("#Memo1").fill("xy");
  const outb = page.locator(".row", { hasText: "OUTB" }).first();
  await outb.click({ button: "right" });
  await page.locator("#BreakPointToggle1").click();
  await expect(outb).toHaveClass(/marked/);
  const address = (await outb.textContent())!.slice(0, 4);
  await page.keyboard.press("F9");
  await expect(status(page)).toHaveText(Run(`Fermo al breakpoint a ${address}`));
  await expect(page.locator("#Memo2")).toHaveValue("");
  await expect(page.locator("#Memo1")).toHaveValue("y");
});

test("an assembler error: the message, the marks and the failing line selected", async ({ page }) => {
  await Ready(page);
  await page.locator(".cm-content").click();
  await page.keyboard.type("        LDI 1, R1\n        MOVE R1, R2\n        HALT\n");
  await page.keyboard.press("F5");
  const dialog = page.locator("#DlgMsg");
  await expect(dialog).toBeVisible();
  await expect(page.locator("#MsgTitle")).toHaveText("ERRORE!!!");
  await expect(page.locator("#LaMsg")).toContainText("Copilation ERROR");
  await expect(page.locator("#LaMsg")).toContainText("ERROR AT LINE 2");
  await page.locator("#BitBtn1").click();
  await expect(dialog).toBeHidden();
  await expect(page.locator(".cm-errorLine")).toHaveCount(1);
  await expect(page.locator(".error-mark")).toHaveCount(1);
  await expect
    .poll(() => page.evaluate(() => getSelection()?.toString()))
    .toBe("        MOVE R1, R2");
  await expect(page.locator("#TBPlaySingle")).toBeDisabled();
  await expect(page.locator("#StatusRun")).toHaveText("Da compilare (F5)");
});

test("a reload loses nothing: the text not saved is offered back", async ({ page }) => {
  await Ready(page);
  await page.locator(".cm-content").click();
  await page.keyboard.type("; non ancora salvato");
  await page.reload();
  await expect(page.locator("#DlgMsg")).toBeVisible();
  await expect(page.locator("#LaMsg")).toContainText("Recupero il testo non salvato?");
  await page.locator("#BitBtn1").click();
  await expect(page.locator(".cm-content")).toHaveText("; non ancora salvato");
  await expect(page.locator("#TBSave")).toBeEnabled();
});

test("F5 never reloads the page; the tool bar's hints are the window's", async ({ page }) => {
  await Ready(page);
  // Keys sent by the test never reload the page anyway: what counts is that the page stops them.
  await page.evaluate(() => {
    (window as any).prevented = [];
    window.addEventListener("keydown", (e) => {
      if (e.key === "F5") {
        (window as any).prevented.push(e.defaultPrevented);
      }
    });
  });
  await page.keyboard.press("F5");
  await page.keyboard.press("Control+F5");
  expect(await page.evaluate(() => (window as any).prevented)).toEqual([true, true]);
  const table = JSON.parse(
    readFileSync(join(here, "../../resources/texts/window.json"), "utf8"),
  ) as { toolbar: { name?: string; hint?: string }[] };
  for (const entry of table.toolbar.filter((e) => e.name)) {
    await expect(page.locator(`#${entry.name}`)).toHaveAttribute("title", entry.hint!);
  }
});

test("an example from the editor's menu, and a share link that opens the same source", async ({
  page,
  context,
}) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await Ready(page);
  await page.locator(".cm-content").click({ button: "right" });
  await page.locator("#Esempi").hover();
  await page.locator("#Esempio-ciao\\.axx").click();
  await expect(page.locator("#StatusText")).toHaveText(" Filename: ciao.axx");
  const source = readFileSync(join(examples, "ciao.axx"), "latin1").replace(/\r\n/g, "\n");
  expect(await page.evaluate(() => (window as any).MainForm.editor.Text)).toBe(source);

  await page.locator(".cm-content").click({ button: "right" });
  await page.locator("#Condividi").click();
  await expect(page.locator("#LaMsg")).toContainText("#sorgente=");
  const link = await page.evaluate(() => navigator.clipboard.readText());
  expect(link).toContain("#sorgente=");
  await page.locator("#BitBtn1").click();

  // A fresh page (no storage of its own) opened with the link.
  const other = await context.newPage();
  await other.goto(link);
  await expect(other.locator("body")).toHaveAttribute("data-ready", "true");
  expect(await other.evaluate(() => (window as any).MainForm.editor.Text)).toBe(source);
  expect(new URL(other.url()).hash).toBe("");  // a reload does not bring it back
  await other.keyboard.press("F5");
  await expect(other.locator("#StatusRun")).toHaveText(/^In pausa a [0-9A-F]{4}$/);
});

test("a damaged share link says so and leaves the editor as it was", async ({ page }) => {
  await Ready(page);
  await page.goto("./#sorgente=AAAA");
  await expect(page.locator("#LaMsg")).toContainText("non contiene un sorgente leggibile");
  await page.locator("#BitBtn1").click();
  expect(await page.evaluate(() => (window as any).MainForm.editor.Text)).toBe("");
});

// The picture of the manual's chapter on the page: an example compiled and stepped, input typed.
// Written to docs/images when TARVIX_WEB_SCREENSHOTS names that folder.
test("the page as the manual shows it", async ({ page }) => {
  await Ready(page);
  await OpenExample(page, "eco.axx");
  await page.keyboard.press("F5");
  await page.locator("#Memo1").fill("ciao mondo");
  for (let i = 0; i < 12; ++i) {
    await page.keyboard.press("F8");
  }
  await expect(page.locator("#Memo2")).toHaveValue("ci");
  const folder = process.env.TARVIX_WEB_SCREENSHOTS;
  const shot = await page.screenshot({
    path: folder ? join(folder, "browser.png") : test.info().outputPath("browser.png"),
  });
  expect(shot.length).toBeGreaterThan(10_000);
});

test("pause answers at once at Massima; find, go to line, About and the manual", async ({
  page,
  context,
}) => {
  await Ready(page);
  await page.locator(".cm-content").click();
  await page.keyboard.type("CICLO:  INC R1\nBR CICLO\n");
  await page.keyboard.press("F5");
  await page.keyboard.press("F9");
  await page.locator("#ComboBox1").selectOption("Massima");
  await expect(page.locator("#StatusRun")).toHaveText("In esecuzione");
  await page.waitForTimeout(300);  // let it run
  await page.locator("#TBPause").click();
  await expect(page.locator("#StatusRun")).toHaveText(/^In pausa a 000[02] dopo \d+ istruzioni$/);
  const executed = await page.evaluate(() => (window as any).MainForm.machine.executed());
  expect(executed).toBeGreaterThan(100_000);
  await page.waitForTimeout(200);  // nothing runs after a pause
  expect(await page.evaluate(() => (window as any).MainForm.machine.executed())).toBe(executed);

  await page.locator("#TabSheet1Tab").click();
  await page.locator(".cm-content").click();
  await page.keyboard.press("Control+g");
  await page.keyboard.type("2");
  await page.keyboard.press("Enter");
  expect(await page.evaluate(() => {
    const view = (window as any).MainForm.editor.view;
    return view.state.doc.lineAt(view.state.selection.main.head).number;
  })).toBe(2);
  await page.keyboard.press("Control+f");
  await expect(page.locator(".cm-search input[name=search]")).toBeFocused();
  await page.keyboard.press("Escape");

  await page.locator("#ToolButton1").click();
  await expect(page.locator("#About")).toBeVisible();
  await expect(page.locator("#AboutLabel6")).toHaveAttribute("href", "mailto:tarvix@example.org");
  await page.locator("#AboutBitBtn1").click();
  await expect(page.locator("#About")).toBeHidden();

  const manual = context.waitForEvent("page");
  await page.locator("#ToolButton4").click();
  expect((await manual).url()).toMatch(/help\.pdf$/);
});

test("offline after the first visit", async ({ page, context }) => {
  await Ready(page);
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
  });
  await page.reload();  // now under the worker's control
  await expect(page.locator("body")).toHaveAttribute("data-ready", "true");
  await context.setOffline(true);
  await page.reload();
  await expect(page.locator("body")).toHaveAttribute("data-ready", "true");
  await page.locator(".cm-content").click({ button: "right" });
  await page.locator("#Esempi").hover();
  await page.locator("#Esempio-eco\\.axx").click();
  await expect(page.locator("#StatusText")).toHaveText(" Filename: eco.axx");
  await page.keyboard.press("F5");
  await expect(page.locator("#StatusRun")).toHaveText(Run("In pausa a 0000"));
});

test("a string inserted as bytes before the selection, and one the machine cannot hold", async ({
  page,
}) => {
  await Ready(page);
  await page.locator(".cm-content").click();
  await page.keyboard.type("X:\nHALT");
  // "HALT" selected: the block goes before it, and it stays.
  await page.evaluate(() =>
    (window as any).MainForm.editor.view.dispatch({ selection: { anchor: 3, head: 7 } }),
  );
  await page.locator(".cm-content").click({ button: "right" });
  await page.locator("#Inseriscistringacomebyte1").click();
  await expect(page.locator("#InputStringa")).toBeVisible();
  await page.locator("#StringEdit1").fill("Aè");
  await page.locator("#CheckBox1").check();
  await page.locator("#StringOk").click();
  // The insertion follows the dialog's closing.
  await expect
    .poll(() => page.evaluate(() => (window as any).MainForm.editor.Text))
    .toBe("X:\n\t\tBYTE\t041\n\t\tBYTE\t0E8\n\t\tBYTE\t00\nHALT");

  await page.locator(".cm-content").click({ button: "right" });
  await page.locator("#Inseriscistringacomebyte1").click();
  await page.locator("#StringEdit1").fill("5€");
  await page.locator("#StringOk").click();
  await expect(page.locator("#LaMsg")).toHaveText(
    'Il carattere "€" (U+20AC) non ha un codice a 8 bit: la stringa non è stata inserita.',
  );
});

test("Ctrl+S saves the file as the window writes it, and a reload keeps the saved text", async ({
  page,
}) => {
  // Where the browser has no file system access (Firefox, Safari), saving is a download.
  await page.addInitScript(() => delete (window as any).showSaveFilePicker);
  await Ready(page);
  await page.locator(".cm-content").click();
  await page.keyboard.type("; però\nHALT");
  const download = page.waitForEvent("download");
  await page.keyboard.press("Control+s");
  const file = await download;
  expect(file.suggestedFilename()).toBe("programma.axx");
  const bytes = readFileSync(await file.path());
  expect([...bytes]).toEqual([...Buffer.from("; per\xF2\r\nHALT", "latin1")]);
  await expect(page.locator("#TBSave")).toBeDisabled();
  await expect(page.locator("#StatusText")).toHaveText(" Filename: programma.axx");

  await page.reload();
  await expect(page.locator("body")).toHaveAttribute("data-ready", "true");
  await expect(page.locator("#DlgMsg")).toBeHidden();  // saved: nothing to offer back
  expect(await page.evaluate(() => (window as any).MainForm.editor.Text)).toBe("; però\nHALT");
  await expect(page.locator("#StatusText")).toHaveText(" Filename: programma.axx");
});

test("installable as an app", async ({ baseURL }, testInfo) => {
  // Installing is refused in the throwaway profiles tests use: a profile of its own.
  const context = await chromium.launchPersistentContext(testInfo.outputPath("profile"), {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
  });
  try {
    const page = await context.newPage();
    await page.goto(baseURL!);
    await expect(page.locator("body")).toHaveAttribute("data-ready", "true");
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    expect(installabilityErrors).toEqual([]);
  } finally {
    await context.close();
  }
});

test("Posiziona all'indirizzo reads the address as the window does", async ({ page }) => {
  await Ready(page);
  await OpenExample(page, "eco.axx");
  await page.keyboard.press("F5");
  const goTo = async (typed: string) => {
    await page.locator(".row").first().click({ button: "right" });
    await page.locator("#Vaiallindirizzo1").click();
    await page.locator("#AddrEdit").fill(typed);
    await page.locator("#AddrOk").click();
  };
  await goTo("1G");
  await expect(page.locator("#LaMsg")).toHaveText("'$1G' is not a valid integer value");
  await page.locator("#BitBtn1").click();
  await goTo("fff0");
  await expect(page.locator(".row.selected")).toHaveText(/^FFF0 /);
  await expect(page.locator("#TBPC")).toBeEnabled();
  await page.locator("#TBPC").click();
  await expect(page.locator(".row.selected")).toHaveText(/^0000 /);
});

test("F10, Shift+F10 and F4 run toward their goal, and F7 steps back through them", async ({
  page,
}) => {
  await Ready(page);
  await page.locator(".cm-content").click();
  await page.keyboard.type(
    "LDI 3, R1\nCALL SOMMA\nDOPO: INC R5\nHALT\nSOMMA: INC R2\nDEC R1\nBNZ SOMMA\nRET\n",
  );
  await page.keyboard.press("F5");
  const pc = page.locator("#LaExPC");
  await page.keyboard.press("F10");  // LDI: a plain step
  await expect(pc).toHaveText(/^0004/);
  await page.keyboard.press("F10");  // the CALL and three rounds of its loop
  await expect(page.locator("#StatusRun")).toHaveText(Run("In pausa a 0008"));
  await expect(page.locator("#LaEx2")).toHaveText(/^0003/);
  for (let i = 0; i < 3; ++i) {
    await page.keyboard.press("F7");  // RET, BNZ, DEC undone
  }
  await expect(pc).toHaveText(/^000E/);
  await page.keyboard.press("Shift+F10");
  await expect(page.locator("#StatusRun")).toHaveText(Run("In pausa a 0008"));

  await page.locator("#TBStop").click();
  await page.locator("#TabSheet1Tab").click();
  await page.locator(".cm-line", { hasText: "HALT" }).click();
  await page.keyboard.press("F4");
  await expect(page.locator("#StatusRun")).toHaveText(Run("In pausa a 000A"));
  await expect(page.locator("#LaEx5")).toHaveText(/^0001/);
});

test("the panel's menu shows R0-R15 signed", async ({ page }) => {
  await Ready(page);
  await page.locator(".cm-content").click();
  await page.keyboard.type("LDI 0FFFF, R1\nHALT\n");
  await page.keyboard.press("F5");
  await page.keyboard.press("F8");
  await expect(page.locator("#LaEx1")).toHaveText("FFFF  1111111111111111  65535 . .");
  await page.locator("#LaEx1").click({ button: "right" });
  await page.locator("#DecimaliConSegno1").click();
  await expect(page.locator("#LaEx1")).toHaveText("FFFF  1111111111111111     -1 . .");
  await expect(page.locator("#LaEx1")).toHaveClass(/red/);
});

test("the editor as the window's: Tab types a tab, an opened file cannot be undone into the previous one, a character beyond 8 bits stops the compile", async ({
  page,
}) => {
  await Ready(page);
  await page.locator(".cm-content").click();
  await page.keyboard.type("X:");
  await page.keyboard.press("Tab");
  await page.keyboard.type("HALT");
  const text = () => page.evaluate(() => (window as any).MainForm.editor.Text);
  expect(await text()).toBe("X:\tHALT");
  await page.locator("#TBSave").isEnabled();
  page.once("dialog", () => {});
  await page.evaluate(() => ((window as any).MainForm.modified = false));
  await OpenExample(page, "ciao.axx");
  await page.locator(".cm-content").click();
  await page.keyboard.press("Control+z");
  expect(await text()).not.toContain("X:\tHALT");

  await page.keyboard.press("Control+End");
  await page.keyboard.type("\n; 5€");
  await page.keyboard.press("F5");
  await expect(page.locator("#LaMsg")).toContainText("non esiste nel codice a 8 bit");
  await page.locator("#BitBtn1").click();
  await expect(page.locator("#TBPlaySingle")).toBeDisabled();
});

test("a run far from the listing's top shows PC's row when the listing's tab appears", async ({
  page,
}) => {
  await Ready(page);
  await page.locator(".cm-content").click();
  await page.keyboard.type(`        START INIZIO\nDATI:   STRING "${"x".repeat(300)}"\nINIZIO: HALT\n`);
  await page.keyboard.press("F5");
  const row = page.locator(".row.selected");
  await expect(row).toHaveText(/^012C /);
  const view = (await page.locator("#LBMemo").boundingBox())!;
  const box = (await row.boundingBox())!;
  expect(box.y).toBeGreaterThanOrEqual(view.y);
  expect(box.y + box.height).toBeLessThanOrEqual(view.y + view.height);
});
