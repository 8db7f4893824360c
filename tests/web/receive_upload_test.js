// The receiving script: what it stores, what it refuses, what it serves.
// Run: node --test tests/web/receive_upload_test.js
"use strict";

const assert = require("assert");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const test = require("node:test");
const { serve, resultFolder } = require("../../web/receive_upload.js");

// CTest points TMPDIR into a scratch folder of this test that may not exist yet.
fs.mkdirSync(os.tmpdir(), { recursive: true, mode: 0o700 });

function start(script) {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), "tw-receive-"));
  const root = path.join(base, "root");
  fs.mkdirSync(root);
  const server = serve({ port: 0, root, script, cert: null, key: null });
  return new Promise((resolve) => server.on("listening", () => resolve({ server, base, root })));
}

function request(port, method, target, headers, body) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port, method, path: target, headers }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, body: Buffer.concat(chunks) }));
    });
    req.on("error", reject);
    if (body) req.write(body);
    req.end();
  });
}

function part(boundary, disposition, data) {
  return Buffer.concat([
    Buffer.from("--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n" +
                "Content-Type: application/octet-stream\r\n\r\n"),
    Buffer.from(data),
  ]);
}

function post(port, target, disposition, data, tail) {
  const boundary = "-----Sendrel__120000_abcdefghABCDEFGH";
  const body = Buffer.concat([part(boundary, disposition, data),
                              Buffer.from(tail === undefined ? "\r\n--" + boundary + "--\r\n" : tail)]);
  return request(port, "POST", target, { "Content-Type": "multipart/form-data; boundary=" + boundary,
                                         "Content-Length": body.length }, body);
}

// Every file below the folder, relative.
function listAll(dir) {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    if (e.isDirectory()) out.push(...listAll(path.join(dir, e.name)).map((n) => e.name + "/" + n));
    else out.push(e.name);
  }
  return out.sort();
}

test("result folder as pagelift composes it", () => {
  assert.strictEqual(resultFolder("/Test/upload/up.php"), "/Test/upload/data/");
  assert.strictEqual(resultFolder("/up/send.php?User=kim"), "/up/kim/");
  assert.strictEqual(resultFolder("/up/send.php?user=kim"), "/up/kim/");
});

test("stores a file whole and serves it under the result address", async () => {
  const { server, base, root } = await start("/up/send.php?User=kim");
  const port = server.address().port;
  try {
    assert.strictEqual(server.address().address, "127.0.0.1");
    const data = Buffer.alloc(300000);
    for (let i = 0; i < data.length; i++) data[i] = (i * 7919) & 0xff;
    const r = await post(port, "/up/send.php?User=kim", 'form-data; name="file_img"; filename="写真 1.png"', data);
    assert.strictEqual(r.status, 200);
    assert.deepStrictEqual(fs.readFileSync(path.join(root, "写真 1.png")), data);
    const got = await request(port, "GET", "/up/kim/" + encodeURIComponent("写真 1.png"));
    assert.strictEqual(got.status, 200);
    assert.deepStrictEqual(got.body, data);
    assert.strictEqual((await request(port, "GET", "/up/kim/none.png")).status, 404);
    assert.strictEqual((await request(port, "GET", "/up/kim/../../etc/passwd")).status, 404);
    assert.deepStrictEqual(listAll(root), ["写真 1.png"]);
  } finally {
    server.close();
    fs.rmSync(base, { recursive: true, force: true });
  }
});

test("refuses names that would leave the root and broken requests, storing nothing", async () => {
  const { server, base, root } = await start("/up.php");
  const port = server.address().port;
  const named = (n) => 'form-data; name="file_img"; filename="' + n + '"';
  try {
    const cases = [
      { what: "parent", disposition: named("../escape.txt"), status: 403 },
      { what: "dot dot", disposition: named(".."), status: 403 },
      { what: "dot", disposition: named("."), status: 403 },
      { what: "subfolder", disposition: named("sub/x.txt"), status: 403 },
      { what: "backslash", disposition: named("..\\escape.txt"), status: 403 },
      { what: "absolute", disposition: named("/tmp/escape.txt"), status: 403 },
      { what: "empty", disposition: named(""), status: 403 },
      { what: "no file name", disposition: 'form-data; name="file_img"', status: 403 },
      { what: "other field", disposition: 'form-data; name="other"; filename="x.txt"', status: 400 },
      { what: "cut short", disposition: named("short.txt"), tail: "", status: 400 },
      { what: "second part", disposition: named("two.txt"),
        tail: "\r\n--" + "-----Sendrel__120000_abcdefghABCDEFGH" + "\r\n", status: 400 },
    ];
    for (const c of cases) {
      const r = await post(port, "/up.php", c.disposition, "data", c.tail);
      assert.strictEqual(r.status, c.status, c.what);
    }
    assert.strictEqual((await post(port, "/other.php", named("x.txt"), "d")).status, 404);
    assert.strictEqual((await request(port, "GET", "/up.php")).status, 405);
    const plain = await request(port, "POST", "/up.php", { "Content-Type": "text/plain" }, "x");
    assert.strictEqual(plain.status, 400);
    assert.deepStrictEqual(listAll(root), []);
    assert.deepStrictEqual(listAll(base), []);
  } finally {
    server.close();
    fs.rmSync(base, { recursive: true, force: true });
  }
});

test("a file name that cannot be stored answers 500 and leaves no temporary file", async () => {
  const { server, base, root } = await start("/up.php");
  const port = server.address().port;
  try {
    fs.mkdirSync(path.join(root, "taken.bin"));
    const r = await post(port, "/up.php", 'form-data; name="file_img"; filename="taken.bin"', "data");
    assert.strictEqual(r.status, 500);
    assert.deepStrictEqual(fs.readdirSync(root), ["taken.bin"]);
  } finally {
    server.close();
    fs.rmSync(base, { recursive: true, force: true });
  }
});

// The body arrives in pieces of every size; data that holds beginnings of the
// delimiter is stored as it is.
test("bodies split anywhere are stored whole", async () => {
  const { server, base, root } = await start("/up.php");
  const port = server.address().port;
  const boundary = "-----Sendrel__120000_abcdefghABCDEFGH";
  const data = Buffer.from("a\r\n--" + boundary.slice(0, -1) + "x\r\n-\r\n--" + boundary.slice(0, 10) + "\r\n\r\n--");
  const body = Buffer.concat([part(boundary, 'form-data; name="file_img"; filename="split.bin"', data),
                              Buffer.from("\r\n--" + boundary + "--\r\n")]);
  try {
    for (const size of [1, 2, 5, 13, 47, body.length]) {
      fs.rmSync(path.join(root, "split.bin"), { force: true });
      const status = await new Promise((resolve, reject) => {
        const req = http.request({ host: "127.0.0.1", port, method: "POST", path: "/up.php",
                                   headers: { "Content-Type": "multipart/form-data; boundary=" + boundary,
                                              "Content-Length": body.length } },
                                 (res) => { res.resume(); res.on("end", () => resolve(res.statusCode)); });
        req.on("error", reject);
        (async () => {
          for (let at = 0; at < body.length; at += size) {
            req.write(body.subarray(at, at + size));
            await new Promise((r) => setTimeout(r, 1));
          }
          req.end();
        })();
      });
      assert.strictEqual(status, 200, "pieces of " + size);
      assert.deepStrictEqual(fs.readFileSync(path.join(root, "split.bin")), data, "pieces of " + size);
    }
  } finally {
    server.close();
    fs.rmSync(base, { recursive: true, force: true });
  }
});

// On request a POST is answered with a redirect and nothing is stored; without
// "to" the redirect points at the same address less the two parameters, where
// the same POST stores the file.
test("answers a redirect on request, storing nothing", async () => {
  const { server, base, root } = await start("/up.php");
  const port = server.address().port;
  const named = 'form-data; name="file_img"; filename="r.txt"';
  const ask = async (target) => {
    const boundary = "-----Sendrel__120000_abcdefghABCDEFGH";
    const body = Buffer.concat([part(boundary, named, "data"), Buffer.from("\r\n--" + boundary + "--\r\n")]);
    return new Promise((resolve, reject) => {
      const req = http.request({ host: "127.0.0.1", port, method: "POST", path: target,
                                 headers: { "Content-Type": "multipart/form-data; boundary=" + boundary,
                                            "Content-Length": body.length } },
                               (res) => { res.resume(); res.on("end", () => resolve(res)); });
      req.on("error", reject);
      req.end(body);
    });
  };
  try {
    const cases = [
      { target: "/up.php?redirect=307", status: 307, location: "/up.php" },
      { target: "/up.php?User=kim&redirect=308", status: 308, location: "/up.php?User=kim" },
      { target: "/up.php?redirect=302&to=/data/signin.htm", status: 302, location: "/data/signin.htm" },
      { target: "/up.php?redirect=303&to=" + encodeURIComponent("http://localhost:1/up.php?a=%41"), status: 303,
        location: "http://localhost:1/up.php?a=%41" },
      { target: "/up.php?redirect=301&to=/x", status: 301, location: "/x" },
      { target: "/up.php?redirect=300&to=/x", status: 400 },
      { target: "/up.php?redirect=abc", status: 400 },
      { target: "/up.php?redirect=302&to=" + encodeURIComponent("/a\r\nSet-Cookie: x=1"), status: 400 },
    ];
    for (const c of cases) {
      const res = await ask(c.target);
      assert.strictEqual(res.statusCode, c.status, c.target);
      assert.strictEqual(res.headers.location, c.location, c.target);
      assert.deepStrictEqual(listAll(root), [], c.target);
    }
    // Where the 307 pointed, the same POST stores the file.
    assert.strictEqual((await ask("/up.php")).statusCode, 200);
    assert.deepStrictEqual(listAll(root), ["r.txt"]);
  } finally {
    server.close();
    fs.rmSync(base, { recursive: true, force: true });
  }
});
