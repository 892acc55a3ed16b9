// The window's texts, from the one table both front ends are held to.
import table from "../../../resources/texts/window.json";

export interface ToolbarEntry {
  gap?: number;
  name?: string;
  hint?: string;
  glyph?: string;
}

export const Texts = table as typeof table & { toolbar: ToolbarEntry[] };

// A text of the table with its %1, %2, ... filled in one pass, as Qt's arg() does: what is put in
// is never read again for markers.
export function Format(text: string, ...args: string[]): string {
  return text.replace(/%(\d)/g, (marker, n: string) => args[Number(n) - 1] ?? marker);
}
