// The machine session compiled to WebAssembly (web/machine/web_machine.cpp), as the page calls it.

export type LabelColour = "text" | "black" | "blue" | "red";
export interface PanelLabel {
  text: string;
  colour: LabelColour;
}
export interface AssemblyError {
  line: number;
  message: string;
}
export interface Compiled {
  ok: boolean;
  report: string;
  errors: AssemblyError[];
  loaded?: boolean;
}
export interface BufferChanges {
  input?: string;
  inputTaken: number;
  inputCaret?: number;
  output?: string;
  outputAppended: string;
}
export type SliceEnd = "go" | "halted" | "breakpoint" | "goal";
export type RunStatusName =
  | "none"
  | "running"
  | "paused"
  | "breakpoint"
  | "halted"
  | "back"
  | "notCompiled";

// What a student may change by hand: a register (index 0-15), PC, SP or a byte (index its
// address).
export type EditKind = "register" | "pc" | "sp" | "byte";
export interface ValueToEdit {
  // "R3", "PC", "SP" or "il byte a 0010"
  name: string;
  // The value as the dialog offers it, in hexadecimal.
  value: string;
  digits: number;
}
export interface ProgramLabel {
  name: string;
  address: number;
}

export interface Machine {
  compile(source: string): Compiled;
  loadImage(image: string): { ok: boolean; message: string; line: number };
  // A test of the suite started in the machine on the source assembled again: registers, memory
  // and input as the test gives them, PC ready to step.
  tryTest(suite: string, suiteName: string, source: string, index: number): { ok: boolean; message: string };
  step(): void;
  stepBack(): boolean;
  canStepBack(): boolean;
  runSlice(milliseconds: number): SliceEnd;
  halted(): boolean;
  // The goal of the runs that follow; false (and no goal) for "over" elsewhere than on a CALL.
  setGoal(kind: "none" | "over" | "out" | "address", address: number): boolean;
  atGoal(): boolean;
  // The first address assembled from a source line (1-based), -1 for none.
  addressOfLine(line: number): number;
  resetToStart(): void;
  close(): void;
  executed(): number;
  setStatus(status: RunStatusName, address: number): void;
  statusText(): string;
  pc(): number;
  sp(): number;
  panel(): PanelLabel[];
  forgetChanges(): void;
  // R0-R15's decimal column signed or not: the labels as now shown.
  setSignedDecimals(on: boolean): PanelLabel[];
  // Null for a target that does not exist.
  valueToEdit(kind: EditKind, index: number): ValueToEdit | null;
  // The typed value set and recorded for step back; false, and nothing changed, for a text that
  // is not a value for the target.
  editValue(kind: EditKind, index: number, text: string): boolean;
  // The program's labels in address order, read from the image at its load.
  programLabels(): ProgramLabel[];
  // Per label: byte hex, byte dec, char, word hex, word dec, then for each of the five whether
  // it changed since the values were last taken (always false unmarked). Takes them.
  labelValues(markChanges: boolean): (string | boolean)[][];
  rowCount(): number;
  row(address: number): string;
  // [first, last] rebuilt since the last call, [-1] when all rows were replaced, [] for none.
  changedRows(): number[];
  toggleBreakpoint(address: number): void;
  isBreakpoint(address: number): boolean;
  setTypedInput(lines: string, caret: number): void;
  setTypedOutput(lines: string): void;
  takeBufferChanges(): BufferChanges;
  // The source line of the instruction at PC after a compile, 1-based; 0 for none.
  executionLine(): number;
  // The coloured pieces of a source line: kind, start, length, kind, ...
  tokens(line: string): number[];
  // The help of the operation or directive at a column of a source line, as the window's
  // tooltip; "" elsewhere.
  helpAt(line: string, column: number): string;
  // A string as the byte directives "Inserisci stringa come byte" inserts, lines ending in "\n".
  byteDirectives(text: string, terminator: boolean): string;
  // An address as the window reads one typed in "Posiziona all'indirizzo": -1 with its message.
  parseAddress(text: string): { address: number; message?: string };
}

// The check's answer: the results' HTML, or the stage that failed and its message.
export interface CheckAnswer {
  html?: string;
  failed?: "suite" | "assembly" | "load" | "broken";
  message?: string;
}

export interface TarvixModule {
  Machine: new () => Machine;
  runCheck(
    suite: string,
    suiteName: string,
    source: string,
    progress: (done: number, total: number) => void,
  ): CheckAnswer;
}

export async function CreateMachine(): Promise<Machine> {
  // Built beside the page by emscripten; fetched with tarvix.wasm next to it.
  const url = new URL("./tarvix.mjs", import.meta.url).href;
  const factory = (await import(/* @vite-ignore */ url)).default as () => Promise<TarvixModule>;
  const module = await factory();
  return new module.Machine();
}
