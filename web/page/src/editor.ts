// The source editor (Memo): CodeMirror with line numbers, the window's token colours from the
// assembler's own lexer (compiled into the machine module), error marks in the gutter with their
// messages, the line of PC, find (Ctrl+F) and go to line (Ctrl+G), and the help of an operation or
// directive as the tooltip of its word.
import {
  defaultKeymap,
  history,
  historyKeymap,
  insertNewline,
  insertTab,
} from "@codemirror/commands";
import { gotoLine, highlightSelectionMatches, search, searchKeymap } from "@codemirror/search";
import {
  Compartment,
  EditorSelection,
  EditorState,
  type Extension,
  RangeSetBuilder,
  StateEffect,
  StateField,
} from "@codemirror/state";
import {
  Decoration,
  type DecorationSet,
  EditorView,
  GutterMarker,
  gutter,
  highlightActiveLine,
  hoverTooltip,
  keymap,
  lineNumbers,
  ViewPlugin,
  type ViewUpdate,
} from "@codemirror/view";
import type { AssemblyError, Machine } from "./machine";

const kKinds = ["operation", "directive", "register", "number", "string", "label", "comment"];
const kKindMarks = kKinds.map((kind) => Decoration.mark({ class: `tok-${kind}` }));

// The window's colours for each kind, the theme's from the table (tarvix.css's variables), and
// its weights and slant (editor/source_highlighter.cpp).
const theme = EditorView.theme({
  ".tok-label": { color: "var(--label)", fontWeight: "bold" },
  ".tok-register": { color: "var(--register)" },
  ".tok-string": { color: "var(--string)" },
  ".tok-directive": { color: "var(--directive)", fontWeight: "bold" },
  ".tok-operation": { color: "var(--operation)", fontWeight: "bold" },
  ".tok-number": { color: "var(--number)" },
  ".tok-comment": { color: "var(--comment)", fontStyle: "italic" },
  ".cm-help": { whiteSpace: "pre-line", padding: "4px 8px", maxWidth: "36em" },
});

function Colouring(machine: Machine) {
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = this.Build(view);
      }
      update(update: ViewUpdate) {
        if (update.docChanged || update.viewportChanged) {
          this.decorations = this.Build(update.view);
        }
      }
      Build(view: EditorView): DecorationSet {
        const builder = new RangeSetBuilder<Decoration>();
        for (const { from, to } of view.visibleRanges) {
          for (let pos = from; pos <= to; ) {
            const line = view.state.doc.lineAt(pos);
            const tokens = machine.tokens(line.text);
            for (let i = 0; i + 2 < tokens.length; i += 3) {
              const start = line.from + tokens[i + 1];
              builder.add(start, start + tokens[i + 2], kKindMarks[tokens[i]]);
            }
            pos = line.to + 1;
          }
        }
        return builder.finish();
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
}

class ErrorMarker extends GutterMarker {
  constructor(readonly message: string) {
    super();
  }
  override toDOM() {
    const mark = document.createElement("span");
    mark.textContent = "\u25CF";
    mark.title = this.message;
    mark.className = "error-mark";
    return mark;
  }
}

const setErrors = StateEffect.define<AssemblyError[]>();
const setPCLine = StateEffect.define<number>();

// Marks and the PC's line go with the text they were made for: any edit takes them away, as in
// the window.
const errorField = StateField.define<AssemblyError[]>({
  create: () => [],
  update(errors, transaction) {
    for (const effect of transaction.effects) {
      if (effect.is(setErrors)) {
        return effect.value;
      }
    }
    return transaction.docChanged ? [] : errors;
  },
});

const pcLineField = StateField.define<number>({
  create: () => 0,
  update(line, transaction) {
    for (const effect of transaction.effects) {
      if (effect.is(setPCLine)) {
        return effect.value;
      }
    }
    return transaction.docChanged ? 0 : line;
  },
});

const lineMarks = EditorView.decorations.compute([errorField, pcLineField, "doc"], (state) => {
  const builder = new RangeSetBuilder<Decoration>();
  const marks = new Map<number, string>();
  for (const error of state.field(errorField)) {
    if (error.line >= 1 && error.line <= state.doc.lines) {
      marks.set(error.line, "cm-errorLine");
    }
  }
  const pc = state.field(pcLineField);
  if (pc >= 1 && pc <= state.doc.lines && !marks.has(pc)) {
    marks.set(pc, "cm-pcLine");
  }
  for (const line of [...marks.keys()].sort((a, b) => a - b)) {
    builder.add(
      state.doc.line(line).from,
      state.doc.line(line).from,
      Decoration.line({ class: marks.get(line) }),
    );
  }
  return builder.finish();
});

const errorGutter = gutter({
  class: "cm-error-gutter",
  lineMarker(view, line) {
    const number = view.state.doc.lineAt(line.from).number;
    const found = view.state.field(errorField).filter((error) => error.line === number);
    return found.length > 0 ? new ErrorMarker(found.map((e) => e.message).join("\n")) : null;
  },
  lineMarkerChange: (update) =>
    update.startState.field(errorField) !== update.state.field(errorField),
});

// The window's tooltip over the text: the help of an operation or directive from the machine's
// table, or on a line the assembler refused, its message.
function Help(machine: Machine) {
  return hoverTooltip((view, pos, side) => {
    const line = view.state.doc.lineAt(pos);
    // The character under the mouse, on whichever side of pos it lies.
    const column = pos - line.from - (side < 0 ? 1 : 0);
    if (column < 0 || column >= line.length) {
      return null;
    }
    const errors = view.state.field(errorField).filter((error) => error.line === line.number);
    const text =
      errors.length > 0
        ? errors.map((error) => error.message).join("\n")
        : machine.helpAt(line.text, column);
    if (text === "") {
      return null;
    }
    return {
      pos: line.from + column,
      end: line.from + column + 1,
      above: true,
      create() {
        const dom = document.createElement("div");
        dom.className = "cm-help";
        dom.textContent = text;
        return { dom };
      },
    };
  });
}

export class SourceEditor {
  readonly view: EditorView;
  onChange: () => void = () => {};

  private readonly extensions: Extension[];
  // CodeMirror's own parts (gutters, tooltips, search) in their light or dark variant.
  private readonly darkness = new Compartment();
  private dark = false;

  constructor(parent: HTMLElement, machine: Machine) {
    this.extensions = [
      lineNumbers(),
      errorGutter,
      history(),
      search({ top: true }),
      highlightSelectionMatches(),
      highlightActiveLine(),
      errorField,
      pcLineField,
      lineMarks,
      Colouring(machine),
      Help(machine),
      theme,
      // Enter breaks the line and nothing more, and Tab types a tab, as in the window's
      // editor (Escape then Tab still leaves it, for keyboard users).
      keymap.of([
        { key: "Enter", run: insertNewline },
        { key: "Tab", run: insertTab },
        { key: "Mod-g", run: gotoLine },
        ...searchKeymap,
        ...historyKeymap,
        ...defaultKeymap,
      ]),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) {
          this.onChange();
        }
      }),
    ];
    this.view = new EditorView({ parent, extensions: this.Extensions() });
  }

  private Extensions(): Extension[] {
    return [...this.extensions, this.darkness.of(EditorView.darkTheme.of(this.dark))];
  }

  SetDark(dark: boolean): void {
    if (dark !== this.dark) {
      this.dark = dark;
      this.view.dispatch({ effects: this.darkness.reconfigure(EditorView.darkTheme.of(dark)) });
    }
  }

  get Text(): string {
    return this.view.state.doc.toString();
  }

  // The caret's line, 1-based.
  get CaretLine(): number {
    return this.view.state.doc.lineAt(this.view.state.selection.main.head).number;
  }

  // A new text, as opening a file gives it: no undo back into the previous one.
  SetText(text: string): void {
    this.view.setState(EditorState.create({ doc: text, extensions: this.Extensions() }));
    this.onChange();
  }

  // Text put at from with nothing replaced, the caret after it, as one edit to undo.
  InsertAt(from: number, text: string): void {
    const at = Math.min(Math.max(from, 0), this.view.state.doc.length);
    this.view.dispatch({
      changes: { from: at, insert: text },
      selection: EditorSelection.cursor(at + text.length),
      scrollIntoView: true,
    });
    this.view.focus();
  }

  SetErrorMarks(errors: AssemblyError[]): void {
    this.view.dispatch({ effects: setErrors.of(errors) });
  }

  SetExecutionLine(line: number): void {
    if (this.view.state.field(pcLineField) !== line) {
      this.view.dispatch({ effects: setPCLine.of(line) });
    }
  }

  // The line selected, as the window selects the first failing line.
  SelectLine(number: number): void {
    const doc = this.view.state.doc;
    if (number < 1 || number > doc.lines) {
      return;
    }
    const line = doc.line(number);
    this.view.dispatch({
      selection: EditorSelection.single(line.from, line.to),
      scrollIntoView: true,
    });
    this.view.focus();
  }
}
