// The page's tests in Debian's chromium (no browser download), against the built page served on
// loopback. TARVIX_WEB_DIR is the built folder (scripts/tarvix.sh web-test sets it).
import { defineConfig } from "@playwright/test";

const dir = process.env.TARVIX_WEB_DIR ?? "../../build/web";
const port = Number(process.env.TARVIX_WEB_TEST_PORT ?? 8093);

export default defineConfig({
  testDir: ".",
  timeout: 60_000,
  fullyParallel: false,
  workers: 1,
  reporter: [["list"]],
  outputDir: process.env.TARVIX_WEB_RESULTS ?? "/tmp/tarvix-web-results",
  use: {
    baseURL: `http://127.0.0.1:${port}/`,
    viewport: { width: 1000, height: 700 },
    launchOptions: {
      executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    },
  },
  webServer: {
    command: `python3 -m http.server ${port} --bind 127.0.0.1 --directory "${dir}"`,
    url: `http://127.0.0.1:${port}/`,
    reuseExistingServer: false,
    stdout: "ignore",
    stderr: "ignore",
  },
});
