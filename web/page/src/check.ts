// "Verifica con le prove": the teacher's public tests run on the student's program in a worker,
// the results in the third tab. The suite comes from a file the student picks, or from the page's
// address (?suite=URL, relative to the page), so that a teacher can publish a link per exercise.
import type { CheckMessage, CheckRequest } from "./check-worker";
import { Format, Texts } from "./texts";

export interface Suite {
  name: string;
  text: string;
}

const kSuiteKey = "tarvix.suite";

function $(id: string): HTMLElement {
  return document.getElementById(id) as HTMLElement;
}

function Escaped(text: string): string {
  const span = document.createElement("span");
  span.textContent = text;
  return span.innerHTML;
}

export class CheckPanel {
  // A failed test's "Prova nel simulatore": its index in the suite.
  onTryTest: (index: number) => void = () => {};
  onChooseSuite: () => void = () => {};
  onCheckAgain: () => void = () => {};
  onClose: () => void = () => {};

  private worker: Worker | null = null;
  private suite: Suite | null = null;
  // Why the suite the page's address names could not be had: told instead of running another.
  private addressProblem: string | null = null;
  // The suite and source of the results shown, for trying one of their tests.
  private checked: { suite: Suite; source: string } | null = null;

  constructor() {
    $("TabSheet3Tab").textContent = Texts.check.tab;
    $("ScegliProve").textContent = Texts.check.choose;
    $("VerificaAncora").textContent = Texts.check.again;
    $("ChiudiVerifica").textContent = Texts.check.close;
    $("ScegliProve").addEventListener("click", () => this.onChooseSuite());
    $("VerificaAncora").addEventListener("click", () => this.onCheckAgain());
    $("ChiudiVerifica").addEventListener("click", () => this.onClose());
    $("Verifica").addEventListener("keydown", (event) => {
      if (event.key === "Escape") {
        event.preventDefault();
        this.onClose();
      }
    });
    $("Risultati").addEventListener("click", (event) => {
      const link = (event.target as HTMLElement).closest("a");
      const match = /^prova:(\d+)$/.exec(link?.getAttribute("href") ?? "");
      if (match) {
        event.preventDefault();
        this.onTryTest(Number(match[1]));
      }
    });
    try {
      const kept = localStorage.getItem(kSuiteKey);
      this.suite = kept ? (JSON.parse(kept) as Suite) : null;
    } catch {
      this.suite = null;
    }
  }

  get Suite(): Suite | null {
    return this.suite;
  }
  get AddressProblem(): string | null {
    return this.addressProblem;
  }
  get Running(): boolean {
    return this.worker !== null;
  }
  get Checked(): { suite: Suite; source: string } | null {
    return this.checked;
  }

  SetSuite(suite: Suite): void {
    this.suite = suite;
    this.addressProblem = null;
    try {
      localStorage.setItem(kSuiteKey, JSON.stringify(suite));
    } catch {
      // a suite too large for the page's storage is kept for this visit only
    }
  }

  // The suite named by the page's address, if any; its failure is told in the panel.
  async SuiteFromAddress(): Promise<void> {
    const wanted = new URLSearchParams(location.search).get("suite");
    if (!wanted) {
      return;
    }
    try {
      const url = new URL(wanted, location.href);
      const response = await fetch(url);
      if (!response.ok) {
        throw new Error(`${url.href}: ${response.status} ${response.statusText}`);
      }
      const name = decodeURIComponent(url.pathname.split("/").pop() || "prove.toml");
      this.SetSuite({ name, text: await response.text() });
    } catch (error) {
      this.addressProblem = `${wanted}\n${String(error)}`;
    }
  }

  Start(source: string): void {
    const suite = this.suite as Suite;
    this.Stop();
    $("SuiteLabel").textContent = Format(Texts.check.suite, suite.name);
    this.ShowRunning(0, 0);
    const worker = new Worker(new URL("./check-worker.js", import.meta.url), { type: "module" });
    this.worker = worker;
    worker.addEventListener("message", (event: MessageEvent<CheckMessage>) => {
      if (this.worker !== worker) {
        return;
      }
      const message = event.data;
      if (message.kind === "progress") {
        this.ShowRunning(message.done, message.total);
        return;
      }
      this.Stop();
      const answer = message.answer;
      if (answer.html !== undefined) {
        this.checked = { suite, source };
        this.ShowResults(answer.html);
      } else {
        const headings = {
          suite: Texts.check.suiteError,
          assembly: Texts.check.compileError,
          load: Texts.check.loadError,
          broken: Texts.check.broken,
        };
        this.ShowProblem(headings[answer.failed ?? "broken"], answer.message ?? "");
      }
    });
    worker.addEventListener("error", (event) => {
      if (this.worker === worker) {
        this.Stop();
        this.ShowProblem(Texts.check.broken, event.message);
      }
    });
    worker.postMessage({ suite: suite.text, suiteName: suite.name, source } satisfies CheckRequest);
  }

  // Ends a check under way: its worker goes, whatever test it was running.
  Stop(): void {
    this.worker?.terminate();
    this.worker = null;
    ($("CheckProgress") as HTMLProgressElement).hidden = true;
    $("CheckProgressText").textContent = "";
    ($("ScegliProve") as HTMLButtonElement).disabled = false;
    ($("VerificaAncora") as HTMLButtonElement).disabled = false;
  }

  Clear(): void {
    this.Stop();
    this.checked = null;
    $("Risultati").innerHTML = "";
  }

  private ShowRunning(done: number, total: number): void {
    const progress = $("CheckProgress") as HTMLProgressElement;
    progress.hidden = false;
    ($("ScegliProve") as HTMLButtonElement).disabled = true;
    ($("VerificaAncora") as HTMLButtonElement).disabled = true;
    if (total === 0) {
      progress.removeAttribute("value");
      $("CheckProgressText").textContent = Texts.check.starting;
    } else {
      progress.max = total;
      progress.value = done;
      $("CheckProgressText").textContent = Format(
        Texts.check.running,
        String(Math.min(done + 1, total)),
        String(total),
      );
    }
  }

  // The suite library's HTML: every text in it was escaped there.
  private ShowResults(html: string): void {
    $("Risultati").innerHTML = html;
  }

  // The suite the address named was not to be had.
  ShowAddressProblem(): void {
    $("SuiteLabel").textContent = "";
    this.ShowProblem(Texts.check.fetchError, this.addressProblem ?? "");
  }

  ShowProblem(heading: string, detail: string): void {
    this.ShowResults(`<p class="keyword">${Escaped(heading)}</p><pre>${Escaped(detail)}</pre>`);
  }
}
