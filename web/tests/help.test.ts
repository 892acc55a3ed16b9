// The help where the student writes: resting the mouse on an operation or a directive shows its
// forms, effect, flags and example, the same texts as the window's tooltips; nothing elsewhere,
// and a line the assembler refused shows its message instead.
import { expect, type Page, test } from "@playwright/test";

async function Ready(page: Page) {
  await page.goto("./");
  await expect(page.locator("body")).toHaveAttribute("data-ready", "true");
}

async function Type(page: Page, text: string) {
  await page.locator(".cm-content").click();
  await page.keyboard.type(text);
}

const tooltip = (page: Page) => page.locator(".cm-tooltip-hover");

// The mouse away from the text first, so that each hover starts with no tooltip.
async function Hover(page: Page, kind: string, text: RegExp) {
  await page.mouse.move(0, 0);
  await expect(tooltip(page)).toHaveCount(0);
  await page.locator(`.cm-content .tok-${kind}`, { hasText: text }).first().hover();
}

test("an operation's or a directive's help where the mouse rests, and nothing elsewhere", async ({
  page,
}) => {
  await Ready(page);
  await Type(
    page,
    'CICLO:  LDB     (R1), R2        ; LDB letto\nMSG:    STRING  "HALT"\n        ld      CONTA, r1\n',
  );

  await Hover(page, "operation", /^ld$/);
  await expect(tooltip(page)).toBeVisible();
  // Both forms of LD, in the table's order, with their flags and examples.
  await expect(tooltip(page)).toContainText(
    "LD indirizzo, Ra\nmette in Ra la parola all'indirizzo; Z e N\n" +
      "Flag: Z e N secondo il risultato; C e V invariati\n" +
      "Esempio: LD CONTA, R1 ; R1 := la parola in CONTA\n\nLD (Rb), Ra\n",
    { useInnerText: true },
  );

  await Hover(page, "operation", /^LDB$/);
  await expect(tooltip(page)).toContainText("LDB (Rb), Ra");
  await expect(tooltip(page)).toContainText("Flag: Z secondo il risultato; N, C e V invariati");

  await Hover(page, "directive", /^STRING$/);
  await expect(tooltip(page)).toContainText('STRING "testo"');
  await expect(tooltip(page)).toContainText('Esempio: STRING "Ciao"');

  for (const [kind, text] of [
    ["label", /^CICLO:$/],
    ["comment", /LDB letto/], // a mnemonic in a comment
    ["string", /HALT/], // a mnemonic in a string
    ["register", /^R2$/],
  ] as const) {
    await Hover(page, kind, text);
    // No event says that no tooltip will come: wait longer than the hover's delay (300 ms),
    // by when one would be up.
    await page.waitForTimeout(800);
    await expect(tooltip(page), `${kind} ${text}`).toHaveCount(0);
  }
});

test("on a line the assembler refused, its message instead of the help", async ({ page }) => {
  await Ready(page);
  await Type(page, "        LDI     R1, 5\n        HALT\n");
  await page.keyboard.press("F5");
  await page.locator("#BitBtn1").click();
  await expect(page.locator(".error-mark")).toHaveCount(1);

  await Hover(page, "operation", /^LDI$/);
  await expect(tooltip(page)).toContainText("atteso un valore");
  await expect(tooltip(page)).not.toContainText("Esempio:");

  await Hover(page, "operation", /^HALT$/);
  await expect(tooltip(page)).toContainText("Esempio: HALT ; fine del programma");
});
