/*
 * Implements the out-of-line members of Chunk3DS: length recomputation, bounds-checked child
 * access, search by id and the tab-separated text forms. Out-of-range ChildRef and a failed
 * FindChunk give the static empty chunk or a default copy of it, so those callers always get a
 * chunk to read.
 */
#include "meshpage/readers_bin/chunk_tree_3ds.h"

#include <utility>

#include "lib/text/strings.h"

const Chunk3DS& Chunk3DS::Empty() {
  // A function-local static, built on first use and shared by every out-of-range lookup.
  static const Chunk3DS empty;
  return empty;
}

// Children are recomputed first. Example: a chunk with 10 data bytes and one childless child with
// 4 data bytes stores 10 in the child and 6 + 10 + 10 = 26 in itself.
uint32_t Chunk3DS::UpdateLength() {
  uint32_t sum = 0;
  for (Chunk3DS& child : children) sum += child.UpdateLength();
  length = kChunkHeaderSize + static_cast<uint32_t>(data.size()) + sum;
  return length;
}

const Chunk3DS& Chunk3DS::ChildRef(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= children.size()) return Empty();
  return children[static_cast<size_t>(index)];
}

const Chunk3DS* Chunk3DS::Find(uint16_t wanted) const {
  if (id == wanted) return this;
  // Pre-order over references with a stack of levels: no copies, and no
  // recursion however deep a tree built by hand may be.
  std::vector<std::pair<const Chunk3DS*, size_t>> levels{{this, 0}};
  while (!levels.empty()) {
    auto& [chunk, next] = levels.back();
    if (next == chunk->children.size()) {
      levels.pop_back();
      continue;
    }
    // next is advanced before a deeper level is pushed, so when that level pops, the parent
    // resumes at the following sibling; each child is tested before its own children.
    const Chunk3DS& child = chunk->children[next++];
    if (child.id == wanted) return &child;
    if (!child.children.empty()) levels.emplace_back(&child, 0);
  }
  return nullptr;
}

Chunk3DS Chunk3DS::FindChunk(uint16_t wanted) const {
  const Chunk3DS* hit = Find(wanted);
  return hit ? *hit : Chunk3DS();
}

Text Chunk3DS::ToText() const {
  return ToRadixStringPad(id, 16, 4) + "\t" + ::ToText(static_cast<unsigned long>(length));
}

Text Chunk3DS::ValueHex() const { return ToRadixStringPad(static_cast<int32_t>(value), 16, 6); }

Text Chunk3DS::WordText() const { return ToText() + "\t" + ::ToText(static_cast<unsigned>(word)); }

Text Chunk3DS::NameText() const { return ToText() + "\t" + name; }

Text Chunk3DS::ValueText() const { return ToText() + "\t" + ValueHex(); }
