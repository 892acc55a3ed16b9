// The window's texts, from the one table both front ends are held to.
import table from "../../../resources/texts/window.json";

export interface ToolbarEntry {
  gap?: number;
  name?: string;
  hint?: string;
  glyph?: string;
}

export const Texts = table as typeof table & { toolbar: ToolbarEntry[] };
