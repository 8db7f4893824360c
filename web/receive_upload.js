#!/usr/bin/env node
// A receiving script for pagelift's uploads, for local use and for tests. On
// 127.0.0.1 only it
//   - accepts at the script path (--script, query ignored) a POST of a
//     multipart/form-data body with one part, field "file_img", and stores
//     the file in --root under its file name; the answer is 200 only once the
//     whole file is stored, a refused or broken request stores nothing;
//   - serves the stored files read-only under the result address pagelift
//     shows: the script's folder + "/data/" (or + "/<name>/" for a script
//     path with "User=<name>"), + the file name.
// A file name with a path separator, "." or ".." is refused (403), so nothing
// is written outside --root. With --cert and --key it speaks https.
//
// For tests of clients, a POST whose query holds "redirect=N" (301, 302, 303,
// 307 or 308) stores nothing: its body is read and dropped, and the answer is
// N with Location "to" from the query (visible ASCII, taken as it is), else
// the same address without those two parameters (so a 307 or 308 followed
// with the body stores the file).
//
// Usage: node web/receive_upload.js --root DIR [--port N] [--script PATH]
//                                   [--cert FILE --key FILE]
// Prints "receive upload: http://127.0.0.1:PORT/PATH" once it listens (port 0
// picks a free one).
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const http = require("http");
const https = require("https");
const path = require("path");
const { parseOptions, resolveInside, runProgram } = require("./script_host.js");

const FIELD = "file_img";
const MAX_HEAD = 16 * 1024;
// Writes queue up to this much before the request is paused, so the disk and
// the network work side by side.
const WRITE_BUFFER = 4 * 1024 * 1024;

function parseArgs(argv) {
  const args = parseOptions(argv, { port: 8132, root: null, script: "/Test/upload/up.php", cert: null, key: null });
  if (!args.script.startsWith("/")) args.script = "/" + args.script;
  if (!args.cert !== !args.key) throw new Error("--cert and --key go together");
  return args;
}

// The folder under which the uploaded files are shown, as pagelift composes
// its result address from the script path.
function resultFolder(script) {
  const slash = script.lastIndexOf("/");
  const folder = script.substring(0, slash);
  const name = script.substring(slash + 1);
  const at = name.toLowerCase().indexOf("user=");
  return folder + "/" + (at < 0 ? "data" : name.substring(at + 5)) + "/";
}

// A file name that stays inside the root, or null.
function safeName(name) {
  if (!name || name === "." || name === "..") return null;
  if (/[\/\\\0]/.test(name)) return null;
  return name;
}

// The parameters of a Content-Disposition value: form-data; name="a"; filename="b".
function dispositionParams(value) {
  const params = {};
  const re = /;\s*([A-Za-z0-9_*-]+)\s*=\s*(?:"([^"]*)"|([^;\s]*))/g;
  const kind = value.split(";")[0].trim().toLowerCase();
  let m;
  while ((m = re.exec(value)) !== null) params[m[1].toLowerCase()] = m[2] !== undefined ? m[2] : m[3];
  return { kind, params };
}

function boundaryOf(contentType) {
  const m = /^multipart\/form-data\s*;(?:.*;)?\s*boundary=(?:"([^"]+)"|([^;\s]+))/i.exec(contentType || "");
  return m ? m[1] || m[2] : null;
}

// Reads one multipart body from the request into a temporary file and
// reports { status, text } through done once the request has ended.
function receive(req, root, done) {
  const boundary = boundaryOf(req.headers["content-type"]);
  if (!boundary) return done({ status: 400, text: "not multipart/form-data\n" });

  const opening = Buffer.from("--" + boundary + "\r\n");
  const delimiter = Buffer.from("\r\n--" + boundary);
  let state = "opening";
  let pending = Buffer.alloc(0);
  let out = null;
  let temp = null;
  let name = null;
  let failure = null;
  let finished = false;

  const fail = (status, text) => {
    if (!failure) failure = { status, text };
    state = "failed";
    pending = Buffer.alloc(0);
  };
  // Drops the partial file, then calls then. The file is removed once its
  // stream has closed: a stream still opening creates the file after an
  // earlier removal.
  const discard = (then) => {
    const remove = () => (temp ? fs.rm(temp, { force: true }, () => then()) : then());
    if (out && !out.closed) {
      out.once("close", remove);
      out.destroy();
    } else {
      remove();
    }
  };

  const write = (bytes) => {
    if (bytes.length && !out.write(bytes)) {
      req.pause();
      out.once("drain", () => req.resume());
    }
  };

  const step = () => {
    for (;;) {
      if (state === "opening") {
        if (pending.length < opening.length) return;
        if (!pending.subarray(0, opening.length).equals(opening)) return fail(400, "no opening boundary\n");
        pending = pending.subarray(opening.length);
        state = "head";
      } else if (state === "head") {
        const end = pending.indexOf("\r\n\r\n");
        if (end < 0) {
          if (pending.length > MAX_HEAD) fail(400, "part head too long\n");
          return;
        }
        const lines = pending.subarray(0, end).toString("utf8").split("\r\n");
        pending = pending.subarray(end + 4);
        let disposition = null;
        for (const line of lines) {
          const colon = line.indexOf(":");
          if (colon > 0 && line.substring(0, colon).trim().toLowerCase() === "content-disposition")
            disposition = dispositionParams(line.substring(colon + 1));
        }
        if (!disposition || disposition.kind !== "form-data" || disposition.params.name !== FIELD)
          return fail(400, "no " + FIELD + " part\n");
        name = safeName(disposition.params.filename);
        if (!name) return fail(403, "file name refused\n");
        temp = path.join(root, ".receive-" + crypto.randomBytes(8).toString("hex") + ".part");
        out = fs.createWriteStream(temp, { flags: "wx", highWaterMark: WRITE_BUFFER });
        out.on("error", (e) => fail(500, "cannot store: " + e.code + "\n"));
        state = "data";
      } else if (state === "data") {
        const at = pending.indexOf(delimiter);
        if (at < 0) {
          // Keep what could be the start of the delimiter.
          const keep = Math.min(pending.length, delimiter.length - 1);
          write(pending.subarray(0, pending.length - keep));
          pending = Buffer.from(pending.subarray(pending.length - keep));
          return;
        }
        write(pending.subarray(0, at));
        pending = pending.subarray(at + delimiter.length);
        state = "after";
      } else if (state === "after") {
        if (pending.length < 2) return;
        const two = pending.subarray(0, 2).toString("latin1");
        if (two !== "--") return fail(400, two === "\r\n" ? "one file per request\n" : "broken delimiter\n");
        state = "closed";
      } else {
        return;  // closed (the epilogue is ignored) or failed
      }
    }
  };

  req.on("data", (chunk) => {
    if (state === "closed" || state === "failed") return;
    if (state === "data" && pending.length && chunk.length >= delimiter.length - 1) {
      // The kept bytes are data unless a delimiter starts in them: then the
      // chunk need not be copied behind them.
      const joint = Buffer.concat([pending, chunk.subarray(0, delimiter.length - 1)]);
      const at = joint.indexOf(delimiter);
      if (at < 0 || at >= pending.length) {
        write(pending);
        pending = Buffer.alloc(0);
      }
    }
    pending = pending.length ? Buffer.concat([pending, chunk]) : chunk;
    step();
  });
  req.on("end", () => {
    finished = true;
    if (state !== "closed") {
      if (!failure) fail(400, "body ends before its closing boundary\n");
      return discard(() => done(failure));
    }
    out.end(() => {
      if (failure) return discard(() => done(failure));
      fs.rename(temp, path.join(root, name), (e) => {
        if (e) return discard(() => done({ status: 500, text: "cannot store: " + e.code + "\n" }));
        done({ status: 200, text: "stored " + name + "\n" });
      });
    });
  });
  req.on("close", () => {
    if (!finished) discard(() => {});
  });
}

const REDIRECTS = new Set([301, 302, 303, 307, 308]);

// The redirect a request asks for: { status, location }, null when it asks
// for none, { status: 0 } when it asks for one that is not offered.
function requestedRedirect(reqUrl) {
  const url = new URL(reqUrl, "http://127.0.0.1");
  if (!url.searchParams.has("redirect")) return null;
  const status = Number(url.searchParams.get("redirect"));
  if (!REDIRECTS.has(status)) return { status: 0 };
  let location = url.searchParams.get("to");
  if (location === null) {
    url.searchParams.delete("redirect");
    url.searchParams.delete("to");
    location = url.pathname + url.search;
  }
  return { status, location };
}

function serve(args) {
  const folder = resultFolder(args.script);
  const scriptPath = args.script.split("?")[0];
  const handler = (req, res) => {
    const answer = (status, text) => {
      res.writeHead(status, { "Content-Type": "text/plain; charset=utf-8" });
      res.end(text);
    };
    let urlPath;
    try {
      urlPath = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch {
      return answer(400, "bad address\n");
    }
    if (urlPath === scriptPath) {
      if (req.method !== "POST") return answer(405, "POST only\n");
      const redirect = requestedRedirect(req.url);
      if (redirect) {
        req.resume();
        return req.on("end", () => {
          if (!redirect.status || !/^[\x21-\x7e]+$/.test(redirect.location)) return answer(400, "no such redirect\n");
          res.writeHead(redirect.status, { Location: redirect.location, "Content-Type": "text/plain" });
          res.end("redirected\n");
        });
      }
      return receive(req, args.root, ({ status, text }) => answer(status, text));
    }
    if (urlPath.startsWith(folder) && (req.method === "GET" || req.method === "HEAD")) {
      const file = urlPath.includes("\0") ? null : resolveInside(args.root, urlPath.substring(folder.length));
      let stat = null;
      try {
        stat = file && fs.statSync(file);
      } catch {
        stat = null;
      }
      if (!stat || !stat.isFile()) return answer(404, "not found\n");
      res.writeHead(200, { "Content-Length": stat.size, "Cache-Control": "no-store" });
      if (req.method === "HEAD") return res.end();
      return fs.createReadStream(file).pipe(res);
    }
    answer(404, "not found\n");
  };
  const server = args.cert
    ? https.createServer({ cert: fs.readFileSync(args.cert), key: fs.readFileSync(args.key) }, handler)
    : http.createServer(handler);
  server.listen(args.port, "127.0.0.1", () => {
    const scheme = args.cert ? "https" : "http";
    console.log("receive upload: " + scheme + "://127.0.0.1:" + server.address().port + args.script);
  });
  return server;
}

if (require.main === module) runProgram("receive upload", parseArgs, serve);

module.exports = { serve, parseArgs, resultFolder, safeName, boundaryOf, requestedRedirect };
