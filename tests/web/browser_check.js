#!/usr/bin/env node
// Loads a page written by meshpage through the local script host in headless
// Chromium and checks that the viewer drew the model: the viewer reports
// "loaded", and enough pixels of the canvas differ from the background. With
// --colour, most of the model's pixels are of that colour (its hue, lit more
// or less brightly): the model was drawn with its texture of that colour.
// With several colours (--colour RRGGBB,RRGGBB), at least a quarter of them
// are of each: a model of those colours was drawn in every one.
// With --hole, the model is drawn around a hole in its middle (a doorway,
// a window): at the centre of the box of the model's pixels lies none of
// them.
// With --plain, the model is all of that one colour (its material's, or its
// texture's where the texture is of one colour) and must be shaded, not
// washed out: few of its pixels pure white, its brightness spread from its
// shadowed to its lit side, its lit side about as bright as the colour.
// The model's pixels are told from the background by drawing the background
// in a key colour while measuring (the screenshot shows the page as it is).
// Usage: node tests/web/browser_check.js --root DIR --page REL/PATH.html [--screenshot OUT.png]
//          [--colour RRGGBB[,RRGGBB...]] [--plain RRGGBB] [--hole yes]
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { chromium } = require("playwright-core");
const { serve } = require("../../web/script_host.js");

function parseArgs(argv) {
  const args = { root: null, page: null, screenshot: null, colour: null, plain: null, hole: null };
  for (let i = 2; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, "");
    if (!(key in args) || i + 1 >= argv.length) throw new Error("bad argument " + argv[i]);
    args[key] = argv[i + 1];
  }
  if (!args.root || !args.page) throw new Error("--root and --page are required");
  if (args.colour !== null && !/^[0-9a-fA-F]{6}(,[0-9a-fA-F]{6})*$/.test(args.colour)) {
    throw new Error("--colour takes RRGGBB[,RRGGBB...]");
  }
  if (args.plain !== null && !/^[0-9a-fA-F]{6}$/.test(args.plain)) throw new Error("--plain takes RRGGBB");
  return args;
}

const rgbOf = (hex) => (hex === null ? null : [0, 2, 4].map((i) => parseInt(hex.substr(i, 2), 16)));

// Runs in the page before its scripts: while window.twKeyBackground is set,
// every clear of the colour buffer clears to the key colour (magenta), which
// no model of the checks is drawn in.
function keyBackground() {
  const contexts = [window.WebGLRenderingContext, window.WebGL2RenderingContext].filter(Boolean);
  for (const proto of contexts.map((c) => c.prototype)) {
    const clearColor = proto.clearColor;
    const clear = proto.clear;
    proto.clearColor = function (r, g, b, a) {
      this.twClearColor = [r, g, b, a];
      return clearColor.call(this, r, g, b, a);
    };
    proto.clear = function (mask) {
      if (!window.twKeyBackground || !(mask & this.COLOR_BUFFER_BIT)) return clear.call(this, mask);
      clearColor.call(this, 1, 0, 1, 1);
      clear.call(this, mask);
      clearColor.apply(this, this.twClearColor || [0, 0, 0, 0]);
    };
  }
}

// A model of one colour: at most this share of its pixels washed white; its
// brightness spread (90th less 10th percentile) at least this share of the
// colour's brightness (70 of 255 for white); its lit side (the 90th
// percentile) within this band of the colour's brightness.
const MAX_WASHED = 0.1;
const MIN_SPREAD = 70 / 255;
const LIT_BAND = [0.85, 1.1];

// Turns the key background on or off, and waits two frames, so that a frame
// drawn after loading and after the change is on the canvas.
function keyed(page, on) {
  return page.evaluate((on) => {
    window.twKeyBackground = on;
    return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  }, on);
}

// The value of a sorted list below which the given share of its values lies.
const percentile = (sorted, p) =>
  sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] : 0;

// How a model of one colour is shaded, from its pixels' RGB values: the share
// washed white (every channel at least 250), and the 10th, 50th and 90th
// percentiles of the brightness (the mean of the three channels).
function shading(pixels) {
  let washed = 0;
  const brightness = [];
  for (const [r, g, b] of pixels) {
    if (r >= 250 && g >= 250 && b >= 250) washed++;
    brightness.push((r + g + b) / 3);
  }
  brightness.sort((a, b) => a - b);
  return {
    washed: pixels.length ? washed / pixels.length : 1,
    p10: percentile(brightness, 0.1),
    p50: percentile(brightness, 0.5),
    p90: percentile(brightness, 0.9),
  };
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
    await page.addInitScript(keyBackground);
    const url = "http://127.0.0.1:" + port + "/" + args.page.split("/").map(encodeURIComponent).join("/");
    await page.goto(url);
    await page.waitForFunction(() => window.ThreeStart10Status === "loaded" || window.ThreeStart10Status === "error",
      null, { timeout: 60000 });
    const status = await page.evaluate(() => [window.ThreeStart10Status, window.ThreeStart10Error || ""]);
    await keyed(page, true);
    // The model's pixels, as R, G, B in a row, and the canvas's pixel count.
    const [flat, total, centre] = await page.evaluate(() => {
      const canvas = document.querySelector("canvas");
      if (!canvas) return [[], 0];
      const copy = document.createElement("canvas");
      copy.width = canvas.width;
      copy.height = canvas.height;
      const g = copy.getContext("2d");
      g.drawImage(canvas, 0, 0);
      const data = g.getImageData(0, 0, copy.width, copy.height).data;
      const isModel = (i) => data[i] < 247 || data[i + 1] > 8 || data[i + 2] < 247;
      const model = [];
      const box = { left: copy.width, right: -1, top: copy.height, bottom: -1 };
      for (let i = 0; i < data.length; i += 4) {
        if (!isModel(i)) continue;
        model.push(data[i], data[i + 1], data[i + 2]);
        const x = (i / 4) % copy.width, y = Math.floor(i / 4 / copy.width);
        box.left = Math.min(box.left, x), box.right = Math.max(box.right, x);
        box.top = Math.min(box.top, y), box.bottom = Math.max(box.bottom, y);
      }
      // The model's pixels in a window of 15 x 15 at the centre of their box.
      const cx = Math.round((box.left + box.right) / 2), cy = Math.round((box.top + box.bottom) / 2);
      let centre = 0;
      for (let y = cy - 7; y <= cy + 7; y++)
        for (let x = cx - 7; x <= cx + 7; x++)
          if (x >= 0 && y >= 0 && x < copy.width && y < copy.height && isModel(4 * (y * copy.width + x))) centre++;
      return [model, copy.width * copy.height, centre];
    });
    await keyed(page, false);
    if (args.screenshot) await page.screenshot({ path: args.screenshot });

    const pixels = [];
    for (let i = 0; i + 2 < flat.length; i += 3) pixels.push([flat[i], flat[i + 1], flat[i + 2]]);
    const drawn = total ? pixels.length / total : 0;
    console.log("viewer status: " + status[0] + (status[1] ? " (" + status[1] + ")" : ""));
    console.log("model pixels: " + (drawn * 100).toFixed(1) + "%");
    ok = status[0] === "loaded" && drawn > 0.01;

    const colours = args.colour === null ? [] : args.colour.split(",");
    for (const hex of colours) {
      const expected = rgbOf(hex);
      // A pixel of the expected colour points the same way in RGB space
      // (the light scales it), and is not too dark to tell.
      const length = (r, g, b) => Math.sqrt(r * r + g * g + b * b);
      const sameHue = ([r, g, b]) => {
        if (Math.max(r, g, b) < 32) return false;
        const dot = r * expected[0] + g * expected[1] + b * expected[2];
        return dot / (length(r, g, b) * length(expected[0], expected[1], expected[2])) >= 0.97;
      };
      const coloured = pixels.length ? pixels.filter(sameHue).length / pixels.length : 0;
      const least = colours.length > 1 ? 0.25 : 0.5;
      console.log("model pixels of #" + hex + ": " + (coloured * 100).toFixed(1) + "% (at least " + least * 100 + "%)");
      ok = ok && coloured >= least;
    }

    if (args.hole) {
      console.log("model pixels at the centre of their box: " + centre + " of 225 (none where a hole must be)");
      ok = ok && centre === 0;
    }

    const plain = rgbOf(args.plain);
    if (plain) {
      const s = shading(pixels);
      const colour = (plain[0] + plain[1] + plain[2]) / 3;
      console.log("washed white: " + (s.washed * 100).toFixed(1) + "% (at most " + MAX_WASHED * 100 + "%)");
      console.log("brightness 10th/50th/90th percentile: " + [s.p10, s.p50, s.p90].map((v) => v.toFixed(0)).join("/") +
        " of the colour's " + colour.toFixed(0));
      const spread = s.p90 - s.p10;
      console.log("spread: " + spread.toFixed(0) + " (at least " + (MIN_SPREAD * colour).toFixed(0) + ")");
      const lit = s.p90 / colour;
      const band = LIT_BAND.map((v) => Math.round(v * 100)).join(" to ");
      console.log("lit side: " + (lit * 100).toFixed(0) + "% of the colour (" + band + "%)");
      ok = ok && s.washed <= MAX_WASHED && spread >= MIN_SPREAD * colour && lit >= LIT_BAND[0] && lit <= LIT_BAND[1];
    }
    if (errors.length) console.log("page errors:\n  " + errors.join("\n  "));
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
