// The session's two character buffers in the page's text boxes, as the window's BufferBoxes: the
// boxes are written once per refresh with what changed, and what the student typed (or a caret
// moved) is handed to the session before the machine next runs.
import type { Machine } from "./machine";

export class BufferBoxes {
  // What the boxes hold at the start is the student's.
  private inputTyped = true;
  private outputTyped = true;

  constructor(
    private readonly machine: Machine,
    private readonly input: HTMLTextAreaElement,
    private readonly output: HTMLTextAreaElement,
  ) {
    for (const event of ["input", "select", "click", "keyup"]) {
      input.addEventListener(event, () => (this.inputTyped = true));
    }
    output.addEventListener("input", () => (this.outputTyped = true));
  }

  // Hands what the student changed in the boxes to the session.
  TakeTyped(): void {
    if (this.inputTyped) {
      this.machine.setTypedInput(this.input.value, this.input.selectionStart ?? 0);
    }
    if (this.outputTyped) {
      this.machine.setTypedOutput(this.output.value);
    }
    this.inputTyped = this.outputTyped = false;
  }

  // Writes what changed in the session's buffers into the boxes.
  Show(): void {
    const changes = this.machine.takeBufferChanges();
    if (changes.input !== undefined) {
      this.input.value = changes.input;
    } else if (changes.inputTaken > 0) {
      this.input.value = this.input.value.slice(changes.inputTaken);
    }
    if (changes.inputCaret !== undefined) {
      this.input.setSelectionRange(changes.inputCaret, changes.inputCaret);
    }
    if (changes.output !== undefined) {
      this.output.value = changes.output;
    } else if (changes.outputAppended) {
      // Output at the end stays in view, as a terminal's does.
      const atEnd =
        this.output.scrollTop + this.output.clientHeight >= this.output.scrollHeight - 2;
      this.output.value += changes.outputAppended;
      if (atEnd) {
        this.output.scrollTop = this.output.scrollHeight;
      }
    }
  }

  // Both boxes emptied, as the close command leaves them.
  Clear(): void {
    this.input.value = "";
    this.output.value = "";
    this.inputTyped = this.outputTyped = true;
  }
}
