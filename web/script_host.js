#!/usr/bin/env node
// A local script host for the pages meshpage writes. It serves, on 127.0.0.1
// only and read-only:
//   /_lib/js/webgl/threejs/r131/...      three.js r131 (the npm package "three")
//   /_lib/js/q_lib/threejs/r131/c_3js_10.js and /_lib/js/q_lib/2021.07/filePath.js
//                                        the viewer scripts in web/
//   everything else                      files below --root (the work folder)
// Usage: node web/script_host.js --root DIR [--port N] [--three DIR]
// Prints "script host: http://127.0.0.1:PORT/" once it listens (port 0 picks a free one).
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");

// "--name value" pairs read into a copy of defaults; only the names defaults
// has are known, and a numeric default makes its value a number.
function parseOptions(argv, defaults) {
  const args = { ...defaults };
  for (let i = 2; i < argv.length; i++) {
    const name = argv[i].startsWith("--") ? argv[i].substring(2) : "";
    if (!Object.prototype.hasOwnProperty.call(defaults, name)) throw new Error("unknown argument " + argv[i]);
    if (i + 1 >= argv.length) throw new Error("missing value for " + argv[i]);
    const value = argv[++i];
    args[name] = typeof defaults[name] === "number" ? Number(value) : value;
  }
  if (!args.root) throw new Error("--root is required");
  return args;
}

function parseArgs(argv) {
  return parseOptions(argv, { port: 8131, root: null, three: path.join(__dirname, "..", "node_modules", "three") });
}

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".htm": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".qmo": "text/plain; charset=utf-8",
  ".obj": "text/plain; charset=utf-8",
  ".mtl": "text/plain; charset=utf-8",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".jpeg": "image/jpeg",
  ".gif": "image/gif",
  ".bmp": "image/bmp",
  ".svg": "image/svg+xml",
  ".tga": "application/octet-stream",
};

// The file a request names inside base, or null when it would leave base
// (through "..", an absolute part or a symbolic link).
function resolveInside(base, relative) {
  let realBase;
  try {
    realBase = fs.realpathSync(base);
  } catch {
    return null;
  }
  const candidate = path.resolve(realBase, "." + path.sep + relative);
  let real;
  try {
    real = fs.realpathSync(candidate);
  } catch {
    return null;
  }
  const rel = path.relative(realBase, real);
  if (rel.startsWith("..") || path.isAbsolute(rel)) return null;
  return real;
}

function route(args, urlPath) {
  const mounts = [
    ["/_lib/js/webgl/threejs/r131/", args.three],
    ["/_lib/js/q_lib/threejs/r131/", __dirname],
    ["/_lib/js/q_lib/2021.07/", __dirname],
  ];
  for (const [prefix, base] of mounts) {
    if (urlPath.startsWith(prefix)) return resolveInside(base, urlPath.substring(prefix.length));
  }
  return resolveInside(args.root, urlPath.substring(1));
}

function serve(args) {
  const server = http.createServer((req, res) => {
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405, { Allow: "GET, HEAD" });
      res.end();
      return;
    }
    let urlPath;
    try {
      urlPath = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch {
      res.writeHead(400);
      res.end();
      return;
    }
    if (urlPath === "/favicon.ico") {
      res.writeHead(204);
      res.end();
      return;
    }
    if (urlPath.includes("\0")) {
      res.writeHead(400);
      res.end();
      return;
    }
    const file = route(args, urlPath);
    let stat = null;
    try {
      stat = file && fs.statSync(file);
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("not found\n");
      return;
    }
    const type = TYPES[path.extname(file).toLowerCase()] || "application/octet-stream";
    res.writeHead(200, { "Content-Type": type, "Content-Length": stat.size, "Cache-Control": "no-store" });
    if (req.method === "HEAD") {
      res.end();
      return;
    }
    fs.createReadStream(file).pipe(res);
  });
  server.listen(args.port, "127.0.0.1", () => {
    console.log("script host: http://127.0.0.1:" + server.address().port + "/");
  });
  return server;
}

// Starts a server script run as a program: a bad command line is reported
// with the script's label and ends it with exit code 2.
function runProgram(label, parse, start) {
  try {
    start(parse(process.argv));
  } catch (e) {
    console.error(label + ": " + e.message);
    process.exit(2);
  }
}

if (require.main === module) runProgram("script host", parseArgs, serve);

module.exports = { serve, resolveInside, runProgram, parseOptions };
