#!/usr/bin/env node
// Opens an index page written by pagelift through the local script host in
// headless Chromium and checks that
//   - no script runs from a file name (no dialog, no element made of a name),
//   - every link to a file and every picture resolves, through the host, to
//     exactly the bytes of its file, and each file of the folder is linked
//     under its own name,
//   - nothing else the page loads fails, except the slide show's scripts,
//     which the local host does not serve,
//   - every slide's alternative text, and the caption the slide show makes
//     of its title (read as markup), is the picture's file name as text.
// Usage: node index_page_check.js --root DIR --folder REL --page REL/PAGE.htm [--screenshot OUT.png]
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const { chromium } = require("playwright-core");
const { serve } = require("../../../../web/script_host.js");

function parseArgs(argv) {
  const args = { root: null, folder: null, page: null, screenshot: null };
  for (let i = 2; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, "");
    if (!(key in args) || i + 1 >= argv.length) throw new Error("bad argument " + argv[i]);
    args[key] = argv[i + 1];
  }
  if (!args.root || !args.folder || !args.page) throw new Error("--root, --folder and --page are required");
  return args;
}

const CHROMIUM_FLAGS = [
  "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-quic",
];

// The slide show's scripts and stylesheet live on a real script server.
const NOT_SERVED_HERE = /\/_lib\/js\/jquery\//;

function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      const parts = [];
      res.on("data", (d) => parts.push(d));
      res.on("end", () => resolve({ status: res.statusCode, body: Buffer.concat(parts) }));
    }).on("error", reject);
  });
}

async function main() {
  const args = parseArgs(process.argv);
  const problems = [];
  const server = serve({ port: 0, root: args.root });
  await new Promise((resolve) => server.on("listening", resolve));
  const origin = "http://127.0.0.1:" + server.address().port;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tw-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 900, height: 700 },
  });
  try {
    const page = await context.newPage();
    page.on("dialog", async (d) => {
      problems.push("a script opened a dialog: " + d.message());
      await d.dismiss();
    });
    page.on("pageerror", (e) => {
      if (!/\$ is not defined/.test(String(e))) problems.push("page error: " + e);
    });
    page.on("response", (r) => {
      if (r.status() >= 400 && !NOT_SERVED_HERE.test(r.url())) problems.push(r.status() + " for " + r.url());
    });
    const url = origin + "/" + args.page.split("/").map(encodeURIComponent).join("/");
    await page.goto(url, { waitUntil: "load" });

    const found = await page.evaluate(() => ({
      anchors: [...document.querySelectorAll("a")].map((a) => ({
        raw: a.getAttribute("href"), href: a.href, text: a.textContent,
      })),
      images: [...document.querySelectorAll("img")].map((i) => ({
        raw: i.getAttribute("src"), src: i.src, loaded: i.complete && i.naturalWidth > 0,
      })),
      // The slide show's caption is its title read as markup: read here in a
      // document of its own, where nothing runs.
      slides: [...document.querySelectorAll(".bxslider img")].map((i) => {
        const span = document.implementation.createHTMLDocument("").createElement("span");
        span.innerHTML = i.getAttribute("title");
        return { raw: i.getAttribute("src"), alt: i.getAttribute("alt"), caption: span.textContent, made: span.children.length };
      }),
      // Elements a name would make if it were read as markup.
      injected: document.querySelectorAll("svg, img[src='x'], a[href^='javascript:' i]").length,
    }));
    if (found.injected) problems.push(found.injected + " element(s) made from file names");

    const folder = path.join(args.root, args.folder);
    const pageName = path.basename(args.page);
    const names = fs.readdirSync(folder).filter((n) => n !== pageName);
    const linkedNames = new Set();
    // Resolves an address of the page to a file below the root and compares bytes.
    const check = async (address, what) => {
      if (!address.startsWith(origin + "/")) {
        problems.push(what + " leaves the host: " + address);
        return null;
      }
      let file;
      try {
        file = path.join(args.root, decodeURIComponent(new URL(address).pathname));
      } catch (e) {
        problems.push(what + " " + address + ": " + e.message);
        return null;
      }
      const res = await get(address);
      if (res.status !== 200) problems.push(what + " " + address + ": status " + res.status);
      else if (!fs.existsSync(file) || !res.body.equals(fs.readFileSync(file))) problems.push(what + " " + address + ": not the file's bytes");
      return file;
    };
    let fileLinks = 0;
    for (const a of found.anchors) {
      if (a.raw === "/") continue;  // the link snippet's links to the site root
      const file = await check(a.href, "link");
      fileLinks++;
      if (file && path.dirname(file) !== folder) problems.push("link outside the folder: " + a.raw);
      if (file && a.text.trim() !== "") {
        if (a.text !== path.basename(file)) problems.push("link text " + JSON.stringify(a.text) + " names another file than " + a.raw);
        linkedNames.add(a.text);
      }
    }
    for (const n of names) if (!linkedNames.has(n)) problems.push("file not linked under its name: " + n);
    let pictures = 0;
    let thumbnails = 0;
    for (const i of found.images) {
      if (i.raw === "/favicon.ico") continue;
      await check(i.src, "picture");
      if (!i.loaded) problems.push("picture not shown: " + i.raw);
      pictures++;
      if (i.raw.includes("/images/")) thumbnails++;
    }
    if (thumbnails === 0) problems.push("no thumbnail shown");
    if (found.slides.length === 0) problems.push("no slide");
    for (const s of found.slides) {
      const name = decodeURIComponent(s.raw);
      if (s.alt !== name) problems.push("slide " + s.raw + ": alternative text " + JSON.stringify(s.alt));
      if (s.caption !== name || s.made) problems.push("slide " + s.raw + ": caption " + JSON.stringify(s.caption) + " (" + s.made + " elements)");
    }
    if (args.screenshot) await page.screenshot({ path: args.screenshot, fullPage: true });
    console.log(names.length + " files, " + fileLinks + " links, " + pictures + " pictures (" + thumbnails + " thumbnails), " +
      found.slides.length + " slides");
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  for (const p of problems) console.log("  " + p);
  console.log(problems.length ? "index page check FAILED" : "index page check passed");
  process.exit(problems.length ? 1 : 0);
}

main().catch((e) => {
  console.error("index page check: " + e.message);
  process.exit(1);
});
