// Sources as the window keeps them: 8-bit text (Latin-1), lines ending in CR LF on disk.
import { Texts } from "./texts";

// A character as the window's messages name it: itself and its code point.
export function CharacterName(character: string): string {
  const code = (character.codePointAt(0) ?? 0).toString(16).toUpperCase().padStart(4, "0");
  return Texts.messages.characterName.replace("%1", character).replace("%2", code);
}

// The first character of text without a byte in Latin-1, if any.
export function FirstBeyondEightBits(text: string): string | null {
  for (const character of text) {
    if ((character.codePointAt(0) ?? 0) > 0xff) {
      return character;
    }
  }
  return null;
}

// Bytes to text one byte a character (TextDecoder's "latin1" is windows-1252, which would turn
// 0x80-0x9F into other characters).
export function Latin1Text(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode(...bytes.subarray(i, i + 8192));
  }
  return text.replace(/\r\n?/g, "\n");
}

export interface Encoded {
  bytes?: Uint8Array<ArrayBuffer>;
  message?: string;
}

// The editor's text as the file's bytes, or why it cannot be saved: a character without a byte
// in Latin-1 is named with its line, and nothing is written.
export function EncodeSource(text: string): Encoded {
  const lines = text.split("\n");
  for (let l = 0; l < lines.length; ++l) {
    const bad = FirstBeyondEightBits(lines[l]);
    if (bad !== null) {
      return {
        message: Texts.messages.sourceNotEightBit
          .replace("%1", CharacterName(bad))
          .replace("%2", String(l + 1)),
      };
    }
  }
  const crlf = lines.join("\r\n");
  const bytes = new Uint8Array(crlf.length);
  for (let i = 0; i < crlf.length; ++i) {
    bytes[i] = crlf.charCodeAt(i);
  }
  return { bytes };
}

interface SaveFilePicker {
  showSaveFilePicker?: (options: object) => Promise<FileSystemFileHandle>;
}

// Saves where the browser lets a page write a file the student chose, else as a download.
// Returns the name written, or null when the student cancelled.
export async function SaveBytes(
  bytes: Uint8Array<ArrayBuffer>,
  name: string,
  handle: FileSystemFileHandle | null,
): Promise<{ name: string; handle: FileSystemFileHandle | null } | null> {
  const picker = (window as unknown as SaveFilePicker).showSaveFilePicker;
  if (picker) {
    try {
      const target =
        handle ??
        (await picker({
          suggestedName: name,
          types: [
            {
              description: "File Sorgenti Assembler",
              accept: { "text/plain": [".axx"] },
            },
          ],
        }));
      const writable = await target.createWritable();
      await writable.write(bytes);
      await writable.close();
      return { name: target.name, handle: target };
    } catch (error) {
      if ((error as DOMException).name === "AbortError") {
        return null;
      }
      throw error;
    }
  }
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10_000);
  return { name, handle: null };
}
