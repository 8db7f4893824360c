// Address helpers for the viewer: a model address split into the folder part
// (ending in "/", or empty) and the file name, so loaders can resolve the
// textures that a material names relative to the model.
"use strict";

function FilePathFolder(address) {
  const clean = String(address).split(/[?#]/)[0];
  const cut = Math.max(clean.lastIndexOf("/"), clean.lastIndexOf("\\"));
  return cut < 0 ? "" : clean.substring(0, cut + 1).replace(/\\/g, "/");
}

function FilePathName(address) {
  const clean = String(address).split(/[?#]/)[0];
  const cut = Math.max(clean.lastIndexOf("/"), clean.lastIndexOf("\\"));
  return clean.substring(cut + 1);
}
