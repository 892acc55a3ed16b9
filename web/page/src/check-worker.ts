// The check's worker: the suite's tests run on a machine module of its own, so that a test that
// loops for a billion instructions never stops the page, and closing the panel ends it at once.
import type { CheckAnswer, TarvixModule } from "./machine";

export interface CheckRequest {
  suite: string;
  suiteName: string;
  source: string;
}
export type CheckMessage =
  | { kind: "progress"; done: number; total: number }
  | { kind: "answer"; answer: CheckAnswer };

let module: Promise<TarvixModule> | undefined;

// The worker's own postMessage (the page's types know the window's, which wants an origin).
function Post(message: CheckMessage): void {
  (self as unknown as { postMessage(message: CheckMessage): void }).postMessage(message);
}

function Module(): Promise<TarvixModule> {
  const url = new URL("./tarvix.mjs", import.meta.url).href;
  module ??= import(/* @vite-ignore */ url).then((m) => (m.default as () => Promise<TarvixModule>)());
  return module;
}

// Every request gets an answer, a failure's included, so that the page never waits for ever.
self.addEventListener("message", (event: MessageEvent<CheckRequest>) => {
  const { suite, suiteName, source } = event.data;
  Module()
    .then((tarvix) => {
      const answer = tarvix.runCheck(suite, suiteName, source, (done, total) =>
        Post({ kind: "progress", done, total }),
      );
      Post({ kind: "answer", answer });
    })
    .catch((error: unknown) => {
      Post({ kind: "answer", answer: { failed: "broken", message: String(error) } });
    });
});
