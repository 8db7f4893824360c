// The OBJ reader's part building: the faces and polylines between two part
// breaks, gathered from one or more blocks of lines, become one part that
// holds only the values they use (each value list of the file is shared by
// every part).
//
//   obj::Pending pending;
//   pending.Add({&block.faces, 0, block.faces.Runs(), &block.lines, 0, block.lines.Runs(), true});
//   obj::PartBuilder builder;
//   Gons part = builder.Build(lists.vertices, lists.normals, lists.texCoords, counts, pending, name, lean);
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/model/gons.h"

namespace obj {

// Runs of items in one list (the corners of faces, the points of
// polylines), with the start of every run.
template <class T>
struct RunList {
  std::vector<T> items;
  std::vector<uint32_t> starts;

  size_t Runs() const { return starts.size(); }
  size_t End(size_t run) const { return run + 1 < starts.size() ? starts[run + 1] : items.size(); }
  void GiveBack() {
    std::vector<T>().swap(items);
    std::vector<uint32_t>().swap(starts);
  }
};

// The faces and polylines since the last part break: pieces of the lists of
// one or more blocks of lines, in file order.
struct Pending {
  struct Piece {
    RunList<CornerIdx>* faces;
    size_t faceBegin, faceEnd;
    RunList<int32_t>* lines;
    size_t lineBegin, lineEnd;
    // The block's last piece: its lists go back once the part is built. (An
    // empty piece is left out, and a block's lists then go at the end.)
    bool last;
  };
  std::vector<Piece> pieces;
  size_t faces = 0;
  size_t lines = 0;

  bool Empty() const { return faces == 0 && lines == 0; }
  void Add(const Piece& piece) {
    if (piece.faceEnd == piece.faceBegin && piece.lineEnd == piece.lineBegin) return;
    pieces.push_back(piece);
    faces += piece.faceEnd - piece.faceBegin;
    lines += piece.lineEnd - piece.lineBegin;
  }
  void Clear() {
    pieces.clear();
    faces = lines = 0;
  }
};

// The value lists of the whole file, and how many of each a part break sees.
struct ValueLists {
  std::vector<Vec3d> vertices;
  std::vector<Vec3d> normals;
  std::vector<Vec2d> texCoords;
};
struct ValueCounts {
  size_t vertices = 0;
  size_t normals = 0;
  size_t texCoords = 0;
};

class PartBuilder {
 public:
  PartBuilder();
  ~PartBuilder();
  PartBuilder(const PartBuilder&) = delete;
  PartBuilder& operator=(const PartBuilder&) = delete;

  // The part of the pending faces and polylines, named name, from the first
  // counts values of each list; the pieces marked last give their block's
  // lists back. Its normals are computed (30 degree crease) when the file
  // has none, and it is packed. lean: the caller packs the model and
  // computes its normals afresh, so the part is left unpacked and without
  // normals, unless its faces would keep no vertex (then the caller's normal
  // calculation would keep this one's).
  Gons Build(const std::vector<Vec3d>& vertices, const std::vector<Vec3d>& normals,
             const std::vector<Vec2d>& texCoords, const ValueCounts& counts, Pending& pending, const Text& name,
             bool lean);

 private:
  struct Shares;
  std::unique_ptr<Shares> shares_;  // kept from part to part: their tables grow once
};

}  // namespace obj
