// The page's main window (MainForm): the same controls, texts, keys and commands as the desktop
// window, over the same machine session compiled to WebAssembly. Handlers are named after their
// control, as in the window, and stay short.
import { CheckPanel } from "./check";
import { SourceEditor } from "./editor";
import { BufferBoxes } from "./buffers";
import { AskAddress, AskString, AskValue, ShowAbout, ShowMessage } from "./dialogs";
import { CharacterName, EncodeSource, FirstBeyondEightBits, Latin1Text, SaveBytes } from "./files";
import { ListingView } from "./listing";
import { CreateMachine, type EditKind, type Machine, type RunStatusName } from "./machine";
import { type MenuEntry, ShowMenu } from "./menu";
import { RegisterPanel } from "./panel";
import { SharedSource, ShareLink } from "./share";
import { Format, Texts } from "./texts";
import { ThemeSetting } from "./theme";
import { LabelValuesView } from "./values";

const kFullSpeedItem = 8;
// Longer than the window's 15 ms: the browser draws a frame between two slices (about 4 ms here),
// which at 15 ms took a fifth of the run; at 30 ms a pause still answers within a blink.
const kFullSpeedSliceMs = 30;
const kStorageKey = "tarvix.source";

type ToolbarState = "NoSource" | "Editing" | "Runnable";

function $(id: string): HTMLElement {
  return document.getElementById(id) as HTMLElement;
}

class MainForm {
  private readonly editor: SourceEditor;
  private readonly listing: ListingView;
  private readonly panel: RegisterPanel;
  private readonly values: LabelValuesView;
  private readonly theme = new ThemeSetting();
  private readonly buttons = new Map<string, HTMLButtonElement>();
  private readonly combo: HTMLSelectElement;
  private readonly buffers: BufferBoxes;
  private timer = 0;
  private tick = 0;
  private running = false;
  // The run goes toward the machine's goal, at full speed.
  private goalRun = false;
  private modified = false;
  private fileName = "";
  private fileHandle: FileSystemFileHandle | null = null;
  private imageFromEditor = false;
  private readonly bookmarks: number[] = [];
  private readonly check = new CheckPanel();
  // The suite the page's address names, on its way.
  private readonly suiteFromAddress: Promise<void>;

  constructor(private readonly machine: Machine) {
    document.title = Texts.title;
    this.combo = this.CreateToolBar();
    $("TabSheet1Tab").textContent = Texts.tabs[0];
    $("TabSheet2Tab").textContent = Texts.tabs[1];
    $("TabSheet1Tab").addEventListener("click", () => this.ShowTab(0));
    $("TabSheet2Tab").addEventListener("click", () => this.ShowTab(1));
    $("TabSheet3Tab").addEventListener("click", () => this.ShowTab(2));
    this.check.onTryTest = (index) => this.TryTest(index);
    this.check.onChooseSuite = () => void this.ScegliProveClick();
    this.check.onCheckAgain = () => void this.TBVerificaClick();
    this.check.onClose = () => this.CloseCheck();
    this.suiteFromAddress = this.check.SuiteFromAddress();
    $("Label49").textContent = Texts.listingHeader;
    $("LBMemo").title = Texts.listingHint;
    $("Label50").textContent = Texts.buffers.Label50;
    $("Label86").textContent = Texts.buffers.Label86;

    this.editor = new SourceEditor($("Memo"), machine);
    this.editor.onChange = () => this.MemoChange();
    this.listing = new ListingView($("LBMemo"), machine);
    this.listing.onContextMenu = (x, y) => this.ShowListingMenu(x, y);
    $("Memo").addEventListener("contextmenu", (event) => {
      event.preventDefault();
      void this.ShowEditorMenu(event.clientX, event.clientY);
    });
    this.listing.onDoubleClick = (row) => void this.LBMemoDoubleClick(row);
    this.panel = new RegisterPanel($("RegisterPanel"), machine);
    this.panel.onEdit = (kind, index) => void this.EditValue(kind, index);
    this.panel.moreMenu = () => [
      { text: "-" },
      this.Variabili1Entry(Texts.panelMenu.Variabili1),
      this.theme.MenuEntry(),
    ];
    this.values = new LabelValuesView($("DockVariabili"), machine);
    this.theme.onChange = (dark) => this.editor.SetDark(dark);
    this.theme.Apply();

    this.buffers = new BufferBoxes(
      machine,
      $("Memo1") as HTMLTextAreaElement,
      $("Memo2") as HTMLTextAreaElement,
    );
    // Keys on the whole page first, as the window's key filter: F5 must never reload the page.
    window.addEventListener("keydown", (event) => this.FormKeyDown(event), true);
    window.addEventListener("beforeunload", (event) => {
      if (this.modified) {
        event.preventDefault();
      }
    });
    $("OpenDialog1").addEventListener("change", () => this.OpenChosenFile());
    document.addEventListener("dragover", (event) => event.preventDefault());
    document.addEventListener("drop", (event) => this.DropFile(event));

    this.SetToolbarState("NoSource");
    this.listing.Reset();
    this.machine.forgetChanges();
    this.RefreshMachineView();
  }

  // --- The tool bar ---------------------------------------------------------------------------

  private CreateToolBar(): HTMLSelectElement {
    const bar = $("ToolBar1");
    const handlers: Record<string, () => void> = {
      TBOpen: () => void this.TBOpenClick(),
      TBClose: () => void this.TBCloseClick(),
      TBSave: () => void this.TBSaveClick(),
      TBCompile: () => void this.TBCompileClick(),
      TBVerifica: () => void this.TBVerificaClick(),
      TBPlaySingle: () => this.TBPlaySingleClick(),
      TBStepBack: () => this.TBStepBackClick(),
      TBPlay: () => this.TBPlayClick(),
      TBPause: () => this.TBPauseClick(),
      TBStop: () => this.TBStopClick(),
      TBPC: () => this.TBPCClick(),
      TBSP: () => this.TBSPClick(),
      ToolButton1: () => void this.ToolButton1Click(),
      ToolButton4: () => this.ToolButton4Click(),
    };
    for (const entry of Texts.toolbar) {
      if (entry.gap !== undefined) {
        const gap = document.createElement("span");
        gap.className = "gap";
        gap.style.width = `${entry.gap}px`;
        bar.appendChild(gap);
        continue;
      }
      const name = entry.name as string;
      const button = document.createElement("button");
      button.id = name;
      button.className = "glyph";
      button.title = entry.hint as string;
      button.setAttribute("aria-label", entry.hint as string);
      const glyph = document.createElement("img");
      glyph.src = `glyphs/${entry.glyph}.svg`;
      glyph.alt = "";
      button.appendChild(glyph);
      button.addEventListener("click", handlers[name]);
      bar.appendChild(button);
      this.buttons.set(name, button);
    }
    const label = document.createElement("span");
    label.id = "Label5";
    label.textContent = Texts.speedLabel;
    const combo = document.createElement("select");
    combo.id = "ComboBox1";
    for (const speed of Texts.speeds) {
      combo.add(new Option(speed));
    }
    combo.selectedIndex = 0;
    combo.addEventListener("change", () => this.ComboBox1Change());
    bar.append(label, combo);
    return combo;
  }

  private Button(name: string): HTMLButtonElement {
    return this.buttons.get(name) as HTMLButtonElement;
  }

  private ShowSpeedControls(shown: boolean): void {
    $("Label5").hidden = !shown;
    this.combo.hidden = !shown;
  }

  private SetToolbarState(state: ToolbarState): void {
    if (state === "NoSource") {
      for (const name of ["TBClose", "TBSave", "TBCompile", "TBVerifica"]) {
        this.Button(name).disabled = true;
      }
    }
    for (const name of ["TBPlaySingle", "TBPlay", "TBStop", "TBPC", "TBSP"]) {
      this.Button(name).disabled = state !== "Runnable";
    }
    this.UpdateStepBackButton();
    this.TBPauseClick();
    // With the run buttons off, the run section says why rather than where PC was.
    if (state === "Editing") {
      this.SetRunStatus("notCompiled", 0);
    } else if (state === "NoSource") {
      this.SetRunStatus("none", 0);
    }
  }

  private UpdateStepBackButton(): void {
    this.Button("TBStepBack").disabled =
      this.Button("TBPlaySingle").disabled || !this.machine.canStepBack();
  }

  private ShowTab(index: number): void {
    $("TabSheet1").hidden = index !== 0;
    $("TabSheet2").hidden = index !== 1;
    $("TabSheet3").hidden = index !== 2;
    $("TabSheet1Tab").setAttribute("aria-selected", String(index === 0));
    $("TabSheet2Tab").setAttribute("aria-selected", String(index === 1));
    $("TabSheet3Tab").setAttribute("aria-selected", String(index === 2));
    if (index === 1) {
      this.listing.Reset();
    }
  }

  // --- Keys -----------------------------------------------------------------------------------

  private FormKeyDown(event: KeyboardEvent): void {
    if (document.querySelector("dialog[open]")) {
      // The browser's own function keys (F5 reloads, F7 caret browsing) are off here too.
      if (/^F\d+$/.test(event.key)) {
        event.preventDefault();
      }
      return;
    }
    const control = event.ctrlKey || event.metaKey;
    const click = (name: string) => {
      event.preventDefault();
      this.Button(name).click();  // nothing while the button is off
    };
    if (event.key === "F5") {
      event.preventDefault();  // never a reload
      if (!control && !event.shiftKey && !event.altKey) {
        click("TBCompile");
      }
    } else if (event.key === "F7") {
      event.preventDefault();
      this.TBStepBackClick();
    } else if (event.key === "F8") {
      event.preventDefault();
      this.TBPlaySingleClick();
    } else if (event.key === "F9") {
      event.preventDefault();
      this.TBPlayClick();
    } else if (event.key === "F10" && !control && !event.altKey) {
      event.preventDefault();
      if (event.shiftKey) {
        this.StepOutClick();
      } else {
        this.StepOverClick();
      }
    } else if (event.key === "F4" && !control && !event.shiftKey && !event.altKey) {
      event.preventDefault();
      this.RunToCursorClick();
    } else if (control && event.shiftKey && event.key.toLowerCase() === "s") {
      event.preventDefault();
      void this.Salvaconnome1Click();
    } else if (control && event.shiftKey && !event.altKey && event.key.toLowerCase() === "l") {
      event.preventDefault();
      event.stopPropagation();  // not the editor's own Ctrl+Shift+L
      this.Variabili1Click();
    } else if (control && !event.shiftKey && !event.altKey) {
      const key = event.key.toLowerCase();
      if (key === "o") {
        click("TBOpen");
      } else if (key === "s") {
        click("TBSave");
      } else if (key === "w" || key === "n") {
        click("TBClose");
      } else if (key === "t") {
        // Where the browser lets a page have it (not in a Chrome tab, which opens a new one).
        click("TBVerifica");
      }
    }
  }

  // --- The source -----------------------------------------------------------------------------

  private MemoChange(): void {
    this.imageFromEditor = false;
    this.editor.SetExecutionLine(0);
    this.SetModified(true);
    this.Button("TBClose").disabled = false;
    this.Button("TBCompile").disabled = false;
    this.Button("TBVerifica").disabled = false;
    this.SetToolbarState("Editing");
  }

  private SetModified(modified: boolean): void {
    this.modified = modified;
    this.Button("TBSave").disabled = !modified;
    this.KeepText();
  }

  // The text and its state in the browser's storage, so that a reload or a crash loses nothing.
  private KeepText(): void {
    try {
      localStorage.setItem(
        kStorageKey,
        JSON.stringify({ text: this.editor.Text, name: this.fileName, modified: this.modified }),
      );
    } catch {
      // Storage full or refused: the text is still in the editor.
    }
  }

  async OfferRecovery(): Promise<void> {
    let kept: { text: string; name: string; modified: boolean } | null = null;
    try {
      kept = JSON.parse(localStorage.getItem(kStorageKey) ?? "null");
    } catch {
      kept = null;
    }
    if (!kept || typeof kept.text !== "string" || kept.text === "") {
      return;
    }
    if (kept.modified) {
      const what = kept.name ? `al file ${kept.name}` : "a un testo mai salvato";
      const question =
        `Tarvix si è chiuso senza salvare le modifiche ${what}.\n\nRecupero il testo non salvato?`;
      if (!(await ShowMessage("warning", Texts.messages.warning, question, true))) {
        localStorage.removeItem(kStorageKey);
        return;
      }
    }
    this.LoadText(kept.text, kept.name, null);
    this.SetModified(kept.modified);
  }

  private LoadText(text: string, name: string, handle: FileSystemFileHandle | null): void {
    // The last check's results are another program's.
    this.CloseCheck();
    this.editor.SetText(text);
    this.fileName = name;
    this.fileHandle = handle;
    this.ShowFileName();
    this.MemoChange();
    this.SetModified(false);
    this.ShowTab(0);
  }

  private ShowFileName(): void {
    $("StatusText").textContent = this.fileName ? ` Filename: ${this.fileName}` : "";
  }

  // Changes not saved to a file: opening asks to save them first, closing to throw them away,
  // as the window does.
  private async MaybeSave(handling: "save" | "discard" = "discard"): Promise<boolean> {
    if (!this.modified) {
      return true;
    }
    if (handling === "discard") {
      return ShowMessage("warning", Texts.messages.warning, Texts.messages.discardQuestion, true);
    }
    return (
      (await ShowMessage("warning", Texts.messages.warning, Texts.messages.saveQuestion, true)) &&
      (await this.Save(false))
    );
  }

  async TBOpenClick(): Promise<void> {
    if (!(await this.MaybeSave("save"))) {
      return;
    }
    const chooser = $("OpenDialog1") as HTMLInputElement;
    chooser.value = "";
    chooser.click();
  }

  private async OpenChosenFile(): Promise<void> {
    const file = ($("OpenDialog1") as HTMLInputElement).files?.[0];
    if (file) {
      this.OpenFile(file);
    }
  }

  private async DropFile(event: DragEvent): Promise<void> {
    event.preventDefault();
    const file = event.dataTransfer?.files?.[0];
    if (file && (await this.MaybeSave("save"))) {
      this.OpenFile(file);
    }
  }

  private async OpenFile(file: File): Promise<void> {
    const bytes = new Uint8Array(await file.arrayBuffer());
    this.TBPauseClick();
    this.LoadText(Latin1Text(bytes), file.name, null);
  }

  async TBSaveClick(): Promise<boolean> {
    return this.Save(false);
  }

  async Salvaconnome1Click(): Promise<boolean> {
    return this.Save(true);
  }

  private async Save(asNew: boolean): Promise<boolean> {
    const encoded = EncodeSource(this.editor.Text);
    if (!encoded.bytes) {
      await this.ShowError(encoded.message as string);
      return false;
    }
    try {
      const saved = await SaveBytes(
        encoded.bytes,
        this.fileName || "programma.axx",
        asNew ? null : this.fileHandle,
      );
      if (!saved) {
        return false;
      }
      this.fileName = saved.name;
      this.fileHandle = saved.handle;
      this.ShowFileName();
      this.SetModified(false);
      return true;
    } catch (error) {
      await this.ShowError(Texts.page.notSaved.replace("%1", String(error)));
      return false;
    }
  }

  async TBCloseClick(): Promise<void> {
    if (!(await this.MaybeSave())) {
      return;
    }
    this.TBPauseClick();
    this.CloseCheck();
    this.machine.close();
    this.fileName = "";
    this.fileHandle = null;
    this.ShowFileName();
    this.editor.SetText("");
    this.SetToolbarState("NoSource");
    this.ClearBreakpointsAndBookmarks();
    this.SetModified(false);
    this.buffers.Clear();
    this.machine.forgetChanges();
    this.values.SetLabels();
    this.RefreshMachineView();
    this.listing.Reset();
    this.ShowTab(0);
  }

  async TBCompileClick(): Promise<void> {
    // A character the source file could not hold is not assembled as '?': the window refuses to
    // save it, and so to compile it.
    const encoded = EncodeSource(this.editor.Text);
    if (!encoded.bytes) {
      this.TBPauseClick();
      this.ShowTab(0);
      this.SetToolbarState("Editing");
      await this.ShowError(encoded.message as string);
      return;
    }
    const result = this.machine.compile(this.editor.Text);
    if (result.ok && result.loaded) {
      this.editor.SetErrorMarks([]);
      this.LoadCompiledImage();
      this.imageFromEditor = true;
      this.ShowExecutionLine();
      return;
    }
    this.TBPauseClick();
    this.ShowTab(0);
    this.editor.SetErrorMarks(result.errors);
    this.SetToolbarState("Editing");
    await this.ShowError(`${Texts.messages.compileError}\n\n${result.report}`);
    if (result.errors.length > 0) {
      this.editor.SelectLine(result.errors[0].line);
    }
  }

  // --- The check -----------------------------------------------------------------------------

  // "Verifica con le prove": compiles as F5 does, then runs the suite's tests that are not hidden
  // in a worker; the suite is asked for once (or given by the page's address) and kept.
  async TBVerificaClick(): Promise<void> {
    if (this.check.Running || this.Button("TBVerifica").disabled) {
      return;
    }
    await this.TBCompileClick();
    if (!this.imageFromEditor) {
      return;
    }
    // The text compiled, whatever is typed while the suite is on its way.
    const source = this.editor.Text;
    await this.suiteFromAddress;
    if (this.check.AddressProblem !== null) {
      this.ShowCheck();
      this.check.ShowAddressProblem();
      return;
    }
    if (!this.check.Suite && !(await this.AskSuite())) {
      return;
    }
    this.ShowCheck();
    this.check.Start(source);
  }

  private async ScegliProveClick(): Promise<void> {
    if (!this.check.Running && (await this.AskSuite())) {
      await this.TBVerificaClick();
    }
  }

  // The suite's file, picked by the student; false when the choice was cancelled.
  private AskSuite(): Promise<boolean> {
    const chooser = $("ProveDialog") as HTMLInputElement;
    chooser.value = "";
    return new Promise((resolve) => {
      const chosen = async (): Promise<void> => {
        chooser.removeEventListener("cancel", cancelled);
        const file = chooser.files?.[0];
        if (!file) {
          resolve(false);
          return;
        }
        this.check.SetSuite({ name: file.name, text: await file.text() });
        resolve(true);
      };
      const cancelled = (): void => {
        chooser.removeEventListener("change", chosen);
        resolve(false);
      };
      chooser.addEventListener("change", chosen, { once: true });
      chooser.addEventListener("cancel", cancelled, { once: true });
      chooser.click();
    });
  }

  private ShowCheck(): void {
    $("TabSheet3Tab").hidden = false;
    this.ShowTab(2);
  }

  private CloseCheck(): void {
    this.check.Clear();
    $("TabSheet3Tab").hidden = true;
    if (!$("TabSheet3").hidden) {
      this.ShowTab(this.machine.rowCount() > 0 ? 1 : 0);
    }
  }

  private TryTest(index: number): void {
    const checked = this.check.Checked;
    if (!checked) {
      return;
    }
    // The results are of the text checked: another one would be watched failing for old reasons.
    if (this.editor.Text !== checked.source) {
      void this.ShowError(Texts.check.changed);
      return;
    }
    this.TBPauseClick();
    const answer = this.machine.tryTest(checked.suite.text, checked.suite.name, checked.source, index);
    if (!answer.ok) {
      void this.ShowError(answer.message);
      return;
    }
    // Shown as a compile's program is, from the text in the editor.
    this.LoadCompiledImage();
    this.imageFromEditor = true;
    this.ShowExecutionLine();
    $("LBMemo").focus();
  }

  private LoadCompiledImage(): void {
    this.imageFromEditor = false;
    this.ClearBreakpointsAndBookmarks();
    this.listing.Reset();
    this.machine.forgetChanges();
    this.values.SetLabels();
    this.RefreshMachineView();
    this.GoToAddress(this.machine.pc());
    this.ShowTab(1);
    this.SetToolbarState("Runnable");
    this.SetRunStatus("paused", this.machine.pc());
  }

  private ShowExecutionLine(): void {
    this.editor.SetExecutionLine(this.imageFromEditor ? this.machine.executionLine() : 0);
  }

  private ShowError(body: string): Promise<boolean> {
    return ShowMessage("stop", Texts.messages.error, body, false);
  }

  // --- Running --------------------------------------------------------------------------------

  private RefreshMachineView(): void {
    this.panel.Refresh();
    this.values.Refresh();
    this.listing.Refresh();
    this.buffers.Show();
    this.ShowRunStatus();
    this.ShowExecutionLine();
  }

  private SetRunStatus(status: RunStatusName, address: number): void {
    this.machine.setStatus(status, address);
    this.ShowRunStatus();
  }

  private ShowRunStatus(): void {
    $("StatusRun").textContent = this.machine.statusText();
  }

  private ExecuteStep(): void {
    this.buffers.TakeTyped();
    this.machine.step();
    if (this.machine.halted()) {
      this.TBPauseClick();
    }
    this.RefreshMachineView();
    this.listing.SelectPC(this.machine.pc());
    this.UpdateStepBackButton();
  }

  // The keys act whatever the buttons' state, as in the window.
  TBPlaySingleClick(): void {
    this.ExecuteStep();
    if (!this.machine.halted() && !this.running) {
      this.SetRunStatus("paused", this.machine.pc());
    }
  }

  TBStepBackClick(): void {
    if (!this.machine.canStepBack()) {
      return;
    }
    this.TBPauseClick();
    this.buffers.TakeTyped();
    this.machine.stepBack();
    this.RefreshMachineView();
    this.listing.SelectPC(this.machine.pc());
    this.UpdateStepBackButton();
  }

  TBPlayClick(): void {
    this.machine.setGoal("none", 0);
    this.goalRun = false;
    this.ExecuteStep();
    if (this.machine.halted()) {
      return;
    }
    this.Button("TBPause").disabled = false;
    this.ShowSpeedControls(true);
    this.running = true;
    this.SetRunStatus("running", this.machine.pc());
    this.Schedule();
  }

  TBPauseClick(): void {
    const wasRunning = this.running;
    this.running = false;
    this.goalRun = false;
    this.machine.setGoal("none", 0);
    clearTimeout(this.timer);
    ++this.tick;
    this.Button("TBPause").disabled = true;
    this.ShowSpeedControls(false);
    if (wasRunning && !this.machine.halted()) {
      this.SetRunStatus("paused", this.machine.pc());
    }
  }

  TBStopClick(): void {
    this.TBPauseClick();
    this.machine.resetToStart();
    this.GoToAddress(this.machine.pc());
    this.RefreshMachineView();
    this.SetRunStatus("paused", this.machine.pc());
  }

  // F10, Shift+F10 and F4, as in the window: toward the goal at full speed, whatever the speed.
  StepOverClick(): void {
    this.RunTowardGoal("over", 0);
  }

  StepOutClick(): void {
    this.RunTowardGoal("out", 0);
  }

  // From the key: the editor's line when the editor has the focus, else the listing's row.
  RunToCursorClick(where?: "editor" | "listing"): void {
    const inEditor = where ? where === "editor" : $("Memo").contains(document.activeElement);
    const address = inEditor
      ? this.imageFromEditor
        ? this.machine.addressOfLine(this.editor.CaretLine)
        : -1
      : this.listing.SelectedRow;
    if (address >= 0 && address < this.machine.rowCount()) {
      this.RunTowardGoal("address", address);
    }
  }

  private RunTowardGoal(kind: "over" | "out" | "address", address: number): void {
    if (this.Button("TBPlaySingle").disabled) {
      return;
    }
    this.TBPauseClick();
    const goal = this.machine.setGoal(kind, address);
    this.ExecuteStep();  // the first step, as every run takes
    if (!goal || this.machine.halted() || this.machine.atGoal()) {
      this.machine.setGoal("none", 0);
      if (!this.machine.halted()) {
        this.SetRunStatus("paused", this.machine.pc());
      }
      return;
    }
    this.goalRun = true;
    this.running = true;
    this.Button("TBPause").disabled = false;
    this.SetRunStatus("running", this.machine.pc());
    this.Schedule();
  }

  private ComboBox1Change(): void {
    if (this.running && !this.goalRun) {
      this.Schedule();  // the new speed applies at once
    }
  }

  // The next tick of a run: the chosen period at a timed speed; at "Massima" at once, through a
  // message so that the page draws and answers keys between slices.
  private Schedule(): void {
    if (!this.running) {
      return;
    }
    // One tick pending at a time, as the window's one timer: a tick scheduled before a pause, a
    // new run or a new speed finds its number out of date and does nothing.
    const tick = ++this.tick;
    clearTimeout(this.timer);
    if (this.goalRun || this.combo.selectedIndex === kFullSpeedItem) {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => this.Timer1Timer(tick);
      channel.port2.postMessage(null);
      return;
    }
    this.timer = window.setTimeout(
      () => this.Timer1Timer(tick),
      Texts.speedIntervals[this.combo.selectedIndex],
    );
  }

  private Timer1Timer(tick: number): void {
    if (!this.running || tick !== this.tick) {
      return;
    }
    if (this.goalRun || this.combo.selectedIndex === kFullSpeedItem) {
      this.RunFullSpeedSlice();
    } else {
      const selected = this.listing.SelectedRow;
      if (selected >= 0 && this.machine.isBreakpoint(selected)) {
        this.TBPauseClick();
        this.SetRunStatus("breakpoint", selected);
        return;
      }
      this.ExecuteStep();
    }
    this.Schedule();
  }

  private RunFullSpeedSlice(): void {
    this.buffers.TakeTyped();
    const end = this.machine.runSlice(kFullSpeedSliceMs);
    if (end === "halted") {
      this.TBPauseClick();
    } else if (end === "breakpoint") {
      this.TBPauseClick();
      this.SetRunStatus("breakpoint", this.machine.pc());
    } else if (end === "goal") {
      this.TBPauseClick();
      this.SetRunStatus("paused", this.machine.pc());
    }
    this.RefreshMachineView();
    this.listing.SelectPC(this.machine.pc());
    this.UpdateStepBackButton();
  }

  // --- The listing ----------------------------------------------------------------------------

  TBPCClick(): void {
    this.GoToAddress(this.machine.pc());
  }

  TBSPClick(): void {
    this.GoToAddress(this.machine.sp());
  }

  private GoToAddress(address: number): void {
    this.listing.Select(address, "top");
  }

  private ClearBreakpointsAndBookmarks(): void {
    this.bookmarks.length = 0;
    this.listing.Redraw();
  }

  private ShowListingMenu(x: number, y: number): void {
    const names = Texts.listingMenu;
    const bookmarks: MenuEntry[] = this.bookmarks.map((address, i) => ({
      id: `Bookmark${i}`,
      text: (address >>> 0).toString(16).toUpperCase().padStart(4, "0"),
      // Pointing at the bookmark is its action: the listing moves.
      hover: () => this.GoToAddress(address),
      sub: [{ text: "Delete", action: () => this.bookmarks.splice(i, 1) }],
    }));
    ShowMenu(x, y, [
      {
        id: "AggiungiSegnalibro1",
        text: names.AggiungiSegnalibro1,
        action: () => this.bookmarks.push(this.listing.SelectedRow),
      },
      { id: "VaialSegnalibro1", text: names.VaialSegnalibro1, sub: bookmarks },
      {
        id: "Vaiallindirizzo1",
        text: names.Vaiallindirizzo1,
        action: () => void this.Vaiallindirizzo1Click(),
      },
      {
        id: "BreakPointToggle1",
        text: names.BreakPointToggle1,
        action: () => this.BreakPointToggle1Click(),
      },
      { text: "-" },
      {
        id: "Eseguifinoalcursore1",
        text: names.Eseguifinoalcursore1,
        keys: "F4",
        action: () => this.RunToCursorClick("listing"),
      },
      { text: "-" },
      this.Variabili1Entry(names.Variabili1),
    ]);
  }

  // --- Edits by hand and the list of values ---------------------------------------------------

  private Variabili1Entry(text: string): MenuEntry {
    return {
      id: "Variabili1",
      text,
      keys: "Ctrl+Shift+L",
      checked: this.values.Shown,
      action: () => this.Variabili1Click(),
    };
  }

  Variabili1Click(): void {
    this.values.SetShown(!this.values.Shown);
  }

  LBMemoDoubleClick(row: number): Promise<void> {
    return this.EditValue("byte", row);
  }

  // A register, PC, SP or a byte changed by hand, as the window's "Modifica valore": only with
  // the run commands (a value changed under a run, or with nothing loaded, could not be stepped
  // back), the run paused first.
  async EditValue(kind: EditKind, index: number): Promise<void> {
    if (this.Button("TBPlaySingle").disabled) {
      return;
    }
    this.TBPauseClick();
    this.buffers.TakeTyped();
    const target = this.machine.valueToEdit(kind, index);
    if (!target) {
      return;
    }
    const answer = await AskValue(target.name, target.value, target.digits);
    if (answer === null) {
      return;
    }
    if (!this.machine.editValue(kind, index, answer)) {
      await this.ShowError(
        Format(Texts.messages.badValue, answer, target.name, String(target.digits)),
      );
      return;
    }
    this.RefreshMachineView();
    if (kind === "pc") {
      this.listing.SelectPC(this.machine.pc());
    }
    this.UpdateStepBackButton();
  }

  BreakPointToggle1Click(): void {
    this.machine.toggleBreakpoint(this.listing.SelectedRow);
    this.listing.Redraw();
  }

  // The editor's menu: the window's entries, with the page's examples and share link before its
  // last one.
  private async ShowEditorMenu(x: number, y: number): Promise<void> {
    let examples: string[] = [];
    try {
      examples = await (await fetch("examples/index.json")).json();
    } catch {
      examples = [];
    }
    ShowMenu(x, y, [
      {
        id: "Inseriscistringacomebyte1",
        text: Texts.editorMenu.Inseriscistringacomebyte1,
        action: () => void this.Inseriscistringacomebyte1Click(),
      },
      {
        id: "Salvaconnome1",
        text: Texts.editorMenu.Salvaconnome1,
        keys: "Ctrl+Shift+S",
        action: () => void this.Salvaconnome1Click(),
      },
      { text: "-" },
      {
        id: "Esempi",
        text: Texts.page.examples,
        sub: examples.map((name) => ({
          id: `Esempio-${name}`,
          text: name,
          action: () => void this.OpenExample(name),
        })),
      },
      { id: "Condividi", text: Texts.page.share, action: () => void this.CopyShareLink() },
      { text: "-" },
      {
        id: "Eseguifinoalcursore2",
        text: Texts.editorMenu.Eseguifinoalcursore2,
        keys: "F4",
        action: () => this.RunToCursorClick("editor"),
      },
    ]);
  }

  // The string as one byte directive a character, put before the selection (which stays).
  async Inseriscistringacomebyte1Click(): Promise<void> {
    const start = this.editor.view.state.selection.main.from;
    const request = await AskString();
    if (!request) {
      return;
    }
    const bad = FirstBeyondEightBits(request.text);
    if (bad !== null) {
      await this.ShowError(Texts.messages.stringNotEightBit.replace("%1", CharacterName(bad)));
      return;
    }
    this.editor.InsertAt(start, this.machine.byteDirectives(request.text, request.terminator));
  }

  private async OpenExample(name: string): Promise<void> {
    if (!(await this.MaybeSave())) {
      return;
    }
    const response = await fetch(`examples/${encodeURIComponent(name)}`);
    if (!response.ok) {
      await this.ShowError(`${name}: ${response.status} ${response.statusText}`);
      return;
    }
    this.TBPauseClick();
    this.LoadText(Latin1Text(new Uint8Array(await response.arrayBuffer())), name, null);
  }

  private async CopyShareLink(): Promise<void> {
    const link = await ShareLink(this.editor.Text, location.href);
    let copied = true;
    try {
      await navigator.clipboard.writeText(link);
    } catch {
      copied = false;
    }
    const text = copied ? Texts.page.shareCopied : Texts.page.shareShown;
    await ShowMessage("warning", Texts.messages.warning, text.replace("%1", link), false);
  }

  // A source in the page's address, as a share link brings it: loaded as a new text, and the
  // address cleared so that a reload does not bring it back over the student's edits.
  async OpenSharedSource(): Promise<void> {
    if (!location.hash) {
      return;
    }
    // The address is cleared first, so that a link that fails in any way is not met again on a
    // reload.
    const hash = location.hash;
    history.replaceState(null, "", location.pathname + location.search);
    const source = await SharedSource(hash);
    if (source === null) {
      await this.ShowError(Texts.page.shareBroken);
      return;
    }
    if (!(await this.MaybeSave())) {
      return;
    }
    this.LoadText(source, "", null);
    this.SetModified(true);
  }

  private async Vaiallindirizzo1Click(): Promise<void> {
    const answer = await AskAddress();
    if (answer === null) {
      return;
    }
    const parsed = this.machine.parseAddress(answer);
    if (parsed.message !== undefined) {
      await this.ShowError(parsed.message);
      return;
    }
    this.GoToAddress(parsed.address);
  }

  // --- About and help -------------------------------------------------------------------------

  async ToolButton1Click(): Promise<void> {
    await ShowAbout();
  }

  ToolButton4Click(): void {
    window.open("help.pdf", "_blank", "noopener");
  }
}

async function Start(): Promise<void> {
  const machine = await CreateMachine();
  const form = new MainForm(machine);
  (window as unknown as { MainForm: MainForm }).MainForm = form;
  await form.OfferRecovery();
  await form.OpenSharedSource();
  window.addEventListener("hashchange", () => void form.OpenSharedSource());
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }
  // From the start of the navigation, for the benchmark.
  document.body.dataset.readyMs = String(Math.round(performance.now()));
  document.body.dataset.ready = "true";
}

void Start();
