// "Verifica con le prove" in the page: the suite from a file or from the page's address, the
// results in the third tab, a failed test tried in the machine, a broken suite's message.
import { expect, type Page, test } from "@playwright/test";

// Echoes the input; then R3 := R1 + R2, its low byte at 2100. A "!" read makes it loop for ever.
const kProgram =
  "CICLO:  INB R4\n        TSTI\n        BNZ SOMMA\n        LDIB #33, R5\n" +
  "        MOV R4, R6\n        SUB R5, R6\n        BZ GIRA\n        OUTB R4\n" +
  "        BR CICLO\nGIRA:   BR GIRA\nSOMMA:  MOV R1, R3\n        ADD R2, R3\n" +
  "        STB R3, 2100\n        HALT\n";

const kSuite = `title = "Eco e somma"

[[test]]
name = "eco"
input = "ciao\\n"
output = "ciao\\n"

[[test]]
name = "eco con prefisso"
input = "ciao\\n"
output = "Risultato: ciao\\n"

[[test]]
name = "somma"
registers = { R1 = 2, R2 = 3 }
memory = { "2100" = [0xAA] }
expect_registers = { R3 = 6 }
expect_memory = { "2100" = [6] }
expect_flags = { Z = 1 }

[[test]]
name = "ciclo"
input = "!"
max_steps = 5000
output = ""

[[test]]
name = "nascosta"
input = "segreto\\n"
output = "segreto\\n"
hidden = true
`;

async function Ready(page: Page, address = "./") {
  await page.goto(address);
  await expect(page.locator("body")).toHaveAttribute("data-ready", "true");
  await page.locator(".cm-content").click();
  await page.keyboard.type(kProgram);
}

// The check's button, answering the suite's file chooser with text.
async function CheckWithFile(page: Page, name: string, text: string) {
  const chooser = page.waitForEvent("filechooser");
  await page.locator("#TBVerifica").click();
  await (await chooser).setFiles({ name, mimeType: "text/plain", buffer: Buffer.from(text) });
}

const results = (page: Page) => page.locator("#Risultati");

test("a suite from a file: a pass, each kind of failure, the hidden test kept out", async ({
  page,
}) => {
  await Ready(page);
  await expect(page.locator("#TBVerifica")).toHaveAttribute("title", "Verifica con le prove");
  await expect(page.locator("#TabSheet3Tab")).toBeHidden();
  await CheckWithFile(page, "prove.toml", kSuite);
  await expect(page.locator("#TabSheet3Tab")).toBeVisible();
  await expect(page.locator("#TabSheet3Tab")).toHaveText("Verifica");
  await expect(results(page)).toContainText("Prove superate: 1 su 4 — punti: 1 su 4");
  for (const part of [
    "Una prova nascosta non è eseguita qui",
    "eco: superata, 1 su 1 punto",
    "eco con prefisso: uscita diversa",
    "uscita, riga 1: attesa «Risultato: ciao», ottenuta «ciao»",
    "R3: atteso 0006 (6), ottenuto 0005 (5)",
    "memoria 2100: atteso 06 (6), ottenuto 05 (5)",
    "flag Z: atteso 1, ottenuto 0",
    "ciclo: limite di passi",
  ]) {
    await expect(results(page)).toContainText(part);
  }
  await expect(results(page)).not.toContainText("segreto");
  // The first differing line, marked on both sides from where the two part.
  await expect(results(page).locator("tr.first-difference .diff")).toHaveCount(2);
  await expect(page.locator("#SuiteLabel")).toHaveText("Prove: prove.toml");

  // The suite is kept: the check again asks nothing.
  let asked = false;
  page.on("filechooser", () => (asked = true));
  await page.locator("#VerificaAncora").click();
  await expect(results(page)).toContainText("Prove superate: 1 su 4");
  expect(asked).toBe(false);

  // Esc closes the panel.
  await results(page).locator(".total").click();
  await page.keyboard.press("Escape");
  await expect(page.locator("#TabSheet3Tab")).toBeHidden();
  await expect(page.locator("#TabSheet3")).toBeHidden();
});

test("a failed test tried in the simulator starts with its registers, memory and input", async ({
  page,
}) => {
  await Ready(page);
  await CheckWithFile(page, "prove.toml", kSuite);
  await expect(results(page)).toContainText("Prove superate");
  await page.locator("#Memo1").fill("altro");
  await results(page).locator(".test", { hasText: "somma" }).getByText("Prova nel simulatore").click();
  await expect(page.locator("#TabSheet2")).toBeVisible();
  await expect(page.locator("#LaEx1")).toHaveText(/^0002/);
  await expect(page.locator("#LaEx2")).toHaveText(/^0003/);
  await expect(page.locator("#Memo1")).toHaveValue("");
  await expect(page.locator("#TBPlaySingle")).toBeEnabled();
  await page.keyboard.press("F9");
  await page.locator("#ComboBox1").selectOption("Massima");
  await expect(page.locator("#StatusRun")).toContainText("HALT");
  await expect(page.locator("#LaEx3")).toHaveText(/^0005/);  // what the check said

  await page.locator("#TabSheet3Tab").click();
  await results(page).locator(".test", { hasText: "eco con prefisso" }).getByText("Prova nel simulatore").click();
  await expect(page.locator("#Memo1")).toHaveValue("ciao\n");
  await page.keyboard.press("F9");  // still at Massima
  await expect(page.locator("#Memo2")).toHaveValue("ciao\n");
});

test("a suite from the page's address, ready for the check", async ({ page }) => {
  await page.route("**/esercizi/eco.toml", (route) => route.fulfill({ body: kSuite }));
  await Ready(page, "./?suite=esercizi/eco.toml");
  let asked = false;
  page.on("filechooser", () => (asked = true));
  await page.locator("#TBVerifica").click();
  await expect(results(page)).toContainText("Prove superate: 1 su 4");
  expect(asked).toBe(false);
  await expect(page.locator("#SuiteLabel")).toHaveText("Prove: eco.toml");
});

test("a broken suite from the page's address gets the grader's message", async ({ page }) => {
  await page.route("**/esercizi/rotta.toml", (route) =>
    route.fulfill({ body: '[[test]]\nname = "x"\ninput = 3\noutput = ""\n' }),
  );
  await Ready(page, "./?suite=esercizi/rotta.toml");
  await page.locator("#TBVerifica").click();
  await expect(results(page)).toContainText("Il file delle prove non si può usare:");
  await expect(results(page)).toContainText("rotta.toml:3: campo test[1].input: deve essere un testo");
  // Another suite chosen from the panel runs at once.
  const chooser = page.waitForEvent("filechooser");
  await page.locator("#ScegliProve").click();
  await (await chooser).setFiles({
    name: "altre.toml",
    mimeType: "text/plain",
    buffer: Buffer.from('[[test]]\nname = "eco"\ninput = "a"\noutput = "a"\n'),
  });
  await expect(results(page)).toContainText("Prove superate: 1 su 1");
});

test("a long check leaves the page answering, and closing the panel ends it", async ({ page }) => {
  await Ready(page);
  await CheckWithFile(
    page,
    "lunga.toml",
    '[[test]]\nname = "ciclo"\ninput = "!"\noutput = ""\nmax_steps = 1000000000\n',
  );
  await expect(page.locator("#CheckProgress")).toBeVisible();
  // The page steps the program while the worker runs the test.
  await page.locator("#TabSheet2Tab").click();
  await page.locator("#LBMemo").focus();
  await page.keyboard.press("F8");
  await expect(page.locator("#StatusRun")).toContainText("dopo 1 istruzione");
  await page.locator("#TabSheet3Tab").click();
  await page.locator("#ChiudiVerifica").click();
  await expect(page.locator("#TabSheet3Tab")).toBeHidden();
  await expect(page.locator("#CheckProgress")).toBeHidden();
});

test("a pattern too costly for the page's matcher fails its line instead of hanging", async ({
  page,
}) => {
  await Ready(page);
  await CheckWithFile(
    page,
    "regex.toml",
    `[[test]]\nname = "parole"\ncompare = "regex"\ninput = "${"parola ".repeat(12)}"\n` +
      `output = '(\\w+\\s?)+\\.'\n`,
  );
  await expect(results(page)).toContainText("parole: uscita diversa");
  await expect(page.locator("#CheckProgress")).toBeHidden();
});

test("a suite the address names but the server has not is told, not replaced", async ({ page }) => {
  await Ready(page);
  await CheckWithFile(page, "prove.toml", kSuite);  // kept by the page for later visits
  await expect(results(page)).toContainText("Prove superate");
  await page.evaluate(() => localStorage.removeItem("tarvix.source"));
  await page.route("**/esercizi/manca.toml", (route) => route.fulfill({ status: 404, body: "" }));
  await page.goto("./?suite=esercizi/manca.toml");
  await expect(page.locator("body")).toHaveAttribute("data-ready", "true");
  await page.locator(".cm-content").click();
  await page.keyboard.type(kProgram);
  await page.locator("#TBVerifica").click();
  await expect(results(page)).toContainText("Il file delle prove non si può scaricare:");
  await expect(results(page)).toContainText("404");
  await expect(results(page)).not.toContainText("Prove superate");
});

test("a test tried after an edit is refused: the results are of the text checked", async ({
  page,
}) => {
  await Ready(page);
  await CheckWithFile(page, "prove.toml", kSuite);
  await expect(results(page)).toContainText("Prove superate");
  await page.locator("#TabSheet1Tab").click();
  await page.locator(".cm-content").click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type("; nota\n");
  await page.locator("#TabSheet3Tab").click();
  await results(page).locator(".test", { hasText: "somma" }).getByText("Prova nel simulatore").click();
  await expect(page.locator("#LaMsg")).toContainText("cambiato dopo la verifica");
});
