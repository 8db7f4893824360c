#!/usr/bin/env node
// Loads a page written by meshpage through the local script host in headless
// Chromium and checks that the viewer drew the model: the viewer reports
// "loaded", and enough pixels of the canvas differ from the background. With
// --colour, most of the model's pixels are of that colour (its hue, lit more
// or less brightly): the model was drawn with its texture of that colour.
// Usage: node tests/web/browser_check.js --root DIR --page REL/PATH.html [--screenshot OUT.png] [--colour RRGGBB]
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { chromium } = require("playwright-core");
const { serve } = require("../../web/script_host.js");

function parseArgs(argv) {
  const args = { root: null, page: null, screenshot: null, colour: null };
  for (let i = 2; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, "");
    if (!(key in args) || i + 1 >= argv.length) throw new Error("bad argument " + argv[i]);
    args[key] = argv[i + 1];
  }
  if (!args.root || !args.page) throw new Error("--root and --page are required");
  if (args.colour !== null && !/^[0-9a-fA-F]{6}$/.test(args.colour)) throw new Error("--colour takes RRGGBB");
  return args;
}

const CHROMIUM_FLAGS = [
  "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--disable-quic", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
];

async function main() {
  const args = parseArgs(process.argv);
  const server = serve({ port: 0, root: args.root, three: path.join(__dirname, "..", "..", "node_modules", "three") });
  await new Promise((resolve) => server.on("listening", resolve));
  const port = server.address().port;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tw-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 640, height: 480 },
  });
  let ok = false;
  try {
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    const url = "http://127.0.0.1:" + port + "/" + args.page.split("/").map(encodeURIComponent).join("/");
    await page.goto(url);
    await page.waitForFunction(() => window.ThreeStart10Status === "loaded" || window.ThreeStart10Status === "error",
      null, { timeout: 60000 });
    const status = await page.evaluate(() => [window.ThreeStart10Status, window.ThreeStart10Error || ""]);
    // Two frames so the first render after loading has happened.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const expected = args.colour === null ? null : [0, 2, 4].map((i) => parseInt(args.colour.substr(i, 2), 16));
    const [drawn, coloured] = await page.evaluate((expected) => {
      const canvas = document.querySelector("canvas");
      if (!canvas) return [-1, 0];
      const copy = document.createElement("canvas");
      copy.width = canvas.width;
      copy.height = canvas.height;
      const g = copy.getContext("2d");
      g.drawImage(canvas, 0, 0);
      const data = g.getImageData(0, 0, copy.width, copy.height).data;
      // A pixel of the expected colour points the same way in RGB space
      // (the light scales it), and is not too dark to tell.
      const length = (r, g, b) => Math.sqrt(r * r + g * g + b * b);
      const sameHue = (r, g, b) => {
        if (!expected || Math.max(r, g, b) < 32) return false;
        const dot = r * expected[0] + g * expected[1] + b * expected[2];
        return dot / (length(r, g, b) * length(expected[0], expected[1], expected[2])) >= 0.97;
      };
      let n = 0, hue = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (Math.abs(data[i] - 0x40) > 8 || Math.abs(data[i + 1] - 0x40) > 8 || Math.abs(data[i + 2] - 0x40) > 8) {
          n++;
          if (sameHue(data[i], data[i + 1], data[i + 2])) hue++;
        }
      }
      return [n / (copy.width * copy.height), n ? hue / n : 0];
    }, expected);
    if (args.screenshot) await page.screenshot({ path: args.screenshot });
    console.log("viewer status: " + status[0] + (status[1] ? " (" + status[1] + ")" : ""));
    console.log("model pixels: " + (drawn * 100).toFixed(1) + "%");
    if (expected) console.log("model pixels of #" + args.colour + ": " + (coloured * 100).toFixed(1) + "%");
    if (errors.length) console.log("page errors:\n  " + errors.join("\n  "));
    ok = status[0] === "loaded" && drawn > 0.01 && (!expected || coloured >= 0.5);
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(ok ? "browser check passed" : "browser check FAILED");
  process.exit(ok ? 0 : 1);
}

main().catch((e) => {
  console.error("browser check: " + e.message);
  process.exit(1);
});
