#!/usr/bin/env node
// Writes a small relief-like model for the browser checks: a sphere whose
// surface carries bumps and ridges, as a scanned statue carries its relief,
// with no normals (scans often come without). Without options it is an OBJ
// with no mtllib, which meshpage draws white. With --colour R G B (0..1) an
// MTL beside it gives the whole model that Kd; with --texture RRGGBB the MTL
// gives it a texture of that one colour, an 8 x 8 TGA beside it. With
// --at X Y Z its centre is there in place of the origin.
// Usage: node relief_model.js OUT.obj [--at X Y Z] [--colour R G B | --texture RRGGBB]
"use strict";

const fs = require("fs");
const path = require("path");

function main(argv) {
  const out = argv[2];
  if (!out || !/\.obj$/.test(out)) {
    throw new Error("usage: relief_model.js OUT.obj [--at X Y Z] [--colour R G B | --texture RRGGBB]");
  }
  const base = out.replace(/\.obj$/, "");
  let centre = [0, 0, 0];
  if (argv[3] === "--at") {
    centre = argv.slice(4, 7).map(Number);
    if (centre.length !== 3 || centre.some((v) => !isFinite(v))) throw new Error("--at takes X Y Z");
    argv = argv.slice(0, 3).concat(argv.slice(7));
  }
  let material = null;
  if (argv[3] === "--colour") {
    const colour = argv.slice(4, 7).map(Number);
    if (colour.length !== 3 || colour.some((v) => !(v >= 0 && v <= 1))) throw new Error("--colour takes R G B in 0..1");
    material = "Kd " + colour.join(" ") + "\n";
  } else if (argv[3] === "--texture") {
    if (!/^[0-9a-fA-F]{6}$/.test(argv[4] || "")) throw new Error("--texture takes RRGGBB");
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(argv[4].substr(i, 2), 16));
    // True colour (type 2), 8 x 8 pixels of 24 bits stored as blue, green, red.
    const header = Buffer.from([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 24, 0]);
    const pixels = Buffer.alloc(64 * 3);
    for (let i = 0; i < 64; i++) pixels.set([b, g, r], i * 3);
    fs.writeFileSync(base + ".tga", Buffer.concat([header, pixels]));
    material = "Kd 1 1 1\nmap_Kd " + path.basename(base) + ".tga\n";
  } else if (argv[3] !== undefined) {
    throw new Error("unknown option " + argv[3]);
  }

  // Rings from pole to pole and segments round them; the radius carries
  // bumps (five waves from pole to pole, six round) and sixteen ridges along
  // the meridians.
  const rings = 48, segments = 96;
  const radius = (theta, phi) =>
    1 + 0.06 * Math.sin(5 * theta) * Math.sin(6 * phi) + 0.035 * Math.cos(16 * phi) * Math.sin(theta);
  const lines = [];
  if (material) lines.push("mtllib " + path.basename(base) + ".mtl", "usemtl plain");
  const vertex = (x, y, z) =>
    lines.push("v " + [x + centre[0], y + centre[1], z + centre[2]].map((c) => c.toFixed(5)).join(" "));
  vertex(0, 0, 1);
  for (let i = 1; i < rings; i++) {
    const theta = (Math.PI * i) / rings;
    for (let j = 0; j < segments; j++) {
      const phi = (2 * Math.PI * j) / segments;
      const r = radius(theta, phi);
      const x = r * Math.sin(theta) * Math.cos(phi);
      const y = r * Math.sin(theta) * Math.sin(phi);
      const z = r * Math.cos(theta);
      vertex(x, y, z);
    }
  }
  vertex(0, 0, -1);
  // The texture is of one colour: every corner takes its middle.
  const textured = argv[3] === "--texture";
  const corner = textured ? (n) => n + "/1" : (n) => String(n);
  if (textured) lines.push("vt 0.5 0.5");
  // Vertex numbers: 1 is the top, then ring by ring, the last the bottom.
  const at = (ring, seg) => 2 + (ring - 1) * segments + (seg % segments);
  const bottom = 2 + (rings - 1) * segments;
  const face = (...corners) => lines.push("f " + corners.map(corner).join(" "));
  for (let j = 0; j < segments; j++) face(1, at(1, j), at(1, j + 1));
  for (let i = 1; i < rings - 1; i++) {
    for (let j = 0; j < segments; j++) face(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
  }
  for (let j = 0; j < segments; j++) face(bottom, at(rings - 1, j + 1), at(rings - 1, j));
  fs.writeFileSync(out, lines.join("\n") + "\n");
  if (material) fs.writeFileSync(base + ".mtl", "newmtl plain\n" + material);
}

try {
  main(process.argv);
} catch (e) {
  console.error("relief_model: " + e.message);
  process.exit(2);
}
