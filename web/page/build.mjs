// Builds the page into one folder that any web server can serve: the script bundled by esbuild,
// the machine module from emscripten, the window's glyphs and font, the examples, the manual, a
// web app manifest and a service worker that keeps all of it for offline use.
//   node page/build.mjs --machine DIR --out DIR [--manual help.pdf]
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import * as esbuild from "esbuild";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const { values } = parseArgs({
  options: {
    machine: { type: "string" },
    out: { type: "string" },
    manual: { type: "string" },
  },
});
if (!values.machine || !values.out) {
  console.error("usage: node page/build.mjs --machine DIR --out DIR [--manual help.pdf]");
  process.exit(2);
}
const out = resolve(values.out);
mkdirSync(join(out, "glyphs"), { recursive: true });
mkdirSync(join(out, "fonts"), { recursive: true });
mkdirSync(join(out, "examples"), { recursive: true });

// The page's script, and the check's worker, which loads a machine module of its own.
for (const [entry, output] of [["src/main.ts", "tarvix.js"], ["src/check-worker.ts", "check-worker.js"]]) {
  await esbuild.build({
    entryPoints: [join(here, entry)],
    bundle: true,
    format: "esm",
    target: "es2022",
    minify: true,
    sourcemap: true,
    outfile: join(out, output),
    logLevel: "warning",
  });
}

const copy = (from, to) => copyFileSync(from, join(out, to));
copy(join(values.machine, "tarvix.mjs"), "tarvix.mjs");
copy(join(values.machine, "tarvix.wasm"), "tarvix.wasm");
copy(join(here, "index.html"), "index.html");
// The themes' colours from the window's table, as variables before the page's own rules: the
// light ones for the page as it opens, the dark ones for html[data-theme="dark"].
const { themes } = JSON.parse(readFileSync(join(root, "resources/texts/window.json"), "utf8"));
const variables = (colours) =>
  Object.entries(colours)
    .map(([name, colour]) => {
      if (!/^#[0-9a-f]{6}$/i.test(colour)) {
        throw new Error(`window.json: the theme's ${name} is not a colour: ${colour}`);
      }
      return `  --${name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}: ${colour};`;
    })
    .join("\n");
writeFileSync(
  join(out, "tarvix.css"),
  `:root {\n${variables(themes.light)}\n}\n` +
    `:root[data-theme="dark"] {\n${variables(themes.dark)}\n}\n` +
    readFileSync(join(here, "tarvix.css"), "utf8"),
);
for (const glyph of readdirSync(join(root, "resources/glyphs"))) {
  copy(join(root, "resources/glyphs", glyph), join("glyphs", glyph));
}
// The window's fixed-pitch face cut to the characters the machine has (Latin-1) and a few marks:
// a twentieth of the whole font (fonttools, from Debian).
execFileSync("pyftsubset", [
  join(root, "resources/fonts/DejaVuSansMono.ttf"),
  "--unicodes=U+0020-007E,U+00A0-00FF,U+2022,U+2026,U+25B8,U+25CF",
  "--layout-features=",
  "--drop-tables+=FFTM",
  "--flavor=woff2",
  `--output-file=${join(out, "fonts/TarvixMono.woff2")}`,
], { stdio: ["ignore", "ignore", "inherit"] });
copy(join(root, "resources/fonts/LICENSE-DejaVu.txt"), "fonts/LICENSE-DejaVu.txt");
const examples = readdirSync(join(root, "examples")).filter((name) => name.endsWith(".axx"));
for (const example of examples) {
  copy(join(root, "examples", example), join("examples", example));
}
writeFileSync(join(out, "examples/index.json"), JSON.stringify(examples.sort()));
const files = [
  "./",
  "index.html",
  "tarvix.css",
  "tarvix.js",
  "check-worker.js",
  "tarvix.mjs",
  "tarvix.wasm",
  "manifest.webmanifest",
  "fonts/TarvixMono.woff2",
  "examples/index.json",
  ...readdirSync(join(out, "glyphs")).map((glyph) => `glyphs/${glyph}`),
  ...examples.map((example) => `examples/${example}`),
];
if (values.manual && existsSync(values.manual)) {
  copyFileSync(values.manual, join(out, "help.pdf"));
  files.push("help.pdf");
}

writeFileSync(
  join(out, "manifest.webmanifest"),
  JSON.stringify(
    {
      name: "Tarvix",
      short_name: "Tarvix",
      lang: "it",
      start_url: "./",
      display: "standalone",
      background_color: themes.light.window,
      theme_color: themes.light.window,
      icons: [{ src: "glyphs/tarvix.svg", sizes: "any", type: "image/svg+xml" }],
    },
    null,
    2,
  ),
);

// The cache's name changes with what it holds, so that a new build replaces the old one.
const version = createHash("sha256");
for (const file of files.filter((f) => f !== "./" && f !== "manifest.webmanifest")) {
  version.update(readFileSync(join(out, file)));
}
const worker = readFileSync(join(here, "sw.js"), "utf8")
  .replace("__CACHE__", `tarvix-${version.digest("hex").slice(0, 12)}`)
  .replace("__FILES__", JSON.stringify(files));
writeFileSync(join(out, "sw.js"), worker);
