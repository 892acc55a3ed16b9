// A source packed into the page's address (deflate, then base64url, in the fragment, which the
// browser never sends to the server): a teacher's link in an exercise sheet opens that source.
const kKey = "sorgente=";

// A source larger than any a student writes: a link that inflates beyond it is refused, so that
// a few bytes of address cannot fill the tab's memory.
const kMaxSource = 1 << 20;

async function Pipe(bytes: Uint8Array<ArrayBuffer>, stream: CompressionStream | DecompressionStream) {
  const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) {
      break;
    }
    size += value.length;
    if (size > kMaxSource) {
      await reader.cancel();
      throw new RangeError("source too large");
    }
    chunks.push(value);
  }
  const joined = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    joined.set(chunk, at);
    at += chunk.length;
  }
  return joined;
}

function ToBase64Url(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 8192) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 8192));
  }
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function FromBase64Url(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) {
    bytes[i] = binary.charCodeAt(i);
  }
  return bytes;
}

export async function ShareLink(source: string, base: string): Promise<string> {
  const packed = await Pipe(new TextEncoder().encode(source), new CompressionStream("deflate-raw"));
  return `${base.split("#")[0]}#${kKey}${ToBase64Url(packed)}`;
}

// The source in an address's fragment; null when there is none, or it is damaged.
export async function SharedSource(hash: string): Promise<string | null> {
  const at = hash.indexOf(kKey);
  if (at < 0) {
    return null;
  }
  try {
    const bytes = await Pipe(
      FromBase64Url(hash.slice(at + kKey.length)),
      new DecompressionStream("deflate-raw"),
    );
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}
