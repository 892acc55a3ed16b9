// The page's figures in Debian's chromium (bench/README.md, "The page in the browser"):
// "Massima" against native tarvix-run on the same program, one step with its redraw, load to
// ready with a cold cache, and the bytes fetched at load, compressed.
//   node bench/page_bench.mjs --page build/web --native build/bin/tarvix-run --data bench/data
import { spawn, spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { gzipSync } from "node:zlib";
import { chromium } from "@playwright/test";

const { values } = parseArgs({
  options: {
    page: { type: "string" },
    native: { type: "string" },
    data: { type: "string" },
    port: { type: "string", default: "8095" },
    runs: { type: "string", default: "5" },
  },
});
if (!values.page || !values.native || !values.data) {
  console.error("usage: node bench/page_bench.mjs --page DIR --native tarvix-run --data DIR");
  process.exit(2);
}
const runs = Number(values.runs);
const base = `http://127.0.0.1:${values.port}/`;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const spread = (list) => `${Math.min(...list).toFixed(1)}-${Math.max(...list).toFixed(1)}`;

const server = spawn(
  "python3",
  ["-m", "http.server", values.port, "--bind", "127.0.0.1", "--directory", resolve(values.page)],
  { stdio: "ignore" },
);
await new Promise((done) => setTimeout(done, 700));

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run",
    "--disable-component-update", "--disable-sync"],
});

try {
  // Load to ready, each time in a new context (a cold cache), and what the load fetched.
  const loads = [];
  let fetched = 0;
  let files = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext({ serviceWorkers: "block" });
    const page = await context.newPage();
    const bodies = [];
    page.on("response", (response) => bodies.push(response));
    await page.goto(base);
    await page.waitForSelector("body[data-ready]");
    loads.push(Number(await page.locator("body").getAttribute("data-ready-ms")));
    if (i === 0) {
      await page.waitForLoadState("networkidle");
      for (const response of bodies) {
        const body = await response.body().catch(() => Buffer.alloc(0));
        const packed = gzipSync(body, { level: 9 }).length;
        fetched += packed;
        files.push(`${new URL(response.url()).pathname} ${packed}`);
      }
    }
    await context.close();
  }
  console.log(`load to ready, cold cache: median ${median(loads)} ms (${spread(loads)}), ${runs} loads`);
  console.log(`fetched at load: ${(fetched / 1024).toFixed(1)} KB gzip -9 in ${files.length} files`);
  for (const file of files) {
    console.log(`  ${file}`);
  }

  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(base);
  await page.waitForSelector("body[data-ready]");

  // One step with its redraw: the key handled, then the page's style and layout brought up to
  // date (what the next frame paints); frames themselves come at the display's rate.
  const steps = await page.evaluate(async () => {
    const form = window.MainForm;
    form.machine.compile("CICLO: INC R1\n       INC R2\n       BR CICLO\n");
    form.LoadCompiledImage();
    const times = [];
    for (let i = 0; i < 300; ++i) {
      await new Promise((frame) => requestAnimationFrame(() => setTimeout(frame, 0)));
      const start = performance.now();
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "F8", bubbles: true }));
      document.body.getBoundingClientRect();
      void document.getElementById("LBMemo").scrollTop;
      times.push(performance.now() - start);
    }
    return times;
  });
  steps.sort((a, b) => a - b);
  console.log(`one step with its redraw, 300 steps: median ${steps[150].toFixed(2)} ms, ` +
    `95th percentile ${steps[285].toFixed(2)} ms`);

  // "Massima" to the HALT, refresh included, against native tarvix-run on the same image.
  for (const name of ["register_loop.exx", "memory_loop.exx"]) {
    const image = readFileSync(join(values.data, name), "latin1");
    const browserMs = [];
    let executed = 0;
    for (let i = 0; i < runs; ++i) {
      const result = await page.evaluate(async (text) => {
        const form = window.MainForm;
        form.machine.loadImage(text);
        form.LoadCompiledImage();
        form.combo.selectedIndex = 8;
        const start = performance.now();
        form.TBPlayClick();
        while (form.running) {
          await new Promise((tick) => setTimeout(tick, 5));
        }
        return { ms: performance.now() - start, executed: form.machine.executed() };
      }, image);
      browserMs.push(result.ms);
      executed = result.executed;
    }
    const nativeMs = [];
    for (let i = 0; i < runs; ++i) {
      const start = process.hrtime.bigint();
      spawnSync(values.native, ["-n", "100000000", join(values.data, name)], { stdio: "ignore" });
      nativeMs.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    const page_ = median(browserMs);
    const native = median(nativeMs);
    console.log(`${name} at "Massima", ${executed} instructions: page ${page_.toFixed(0)} ms ` +
      `(${spread(browserMs)}), native tarvix-run ${native.toFixed(0)} ms (${spread(nativeMs)}): ` +
      `${((100 * native) / page_).toFixed(0)}% of native`);
  }
} finally {
  await browser.close();
  server.kill();
}
