#include "meshpage/readers_text/ac3d.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <utility>

#include "lib/log_sink/log_sink.h"
#include "lib/messages/message_base.h"
#include "lib/text/strings.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/model/unit_color.h"
#include "meshpage/readers_text/index_face.h"

namespace {

// A number as the readers write them: a sign, then a digit or a point and a digit.
bool IsNumber(std::string_view token) {
  size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  if (i < token.size() && token[i] == '.') ++i;
  return i < token.size() && token[i] >= '0' && token[i] <= '9';
}

// The token with its enclosing quotes removed.
Text Unquoted(std::string_view token) { return StripQuotes(Text(token)); }

// Whether an object's "loc" and "rot" (the last of each in its block) would
// move or turn what they place.
struct Placement {
  bool moves = false;
  bool turns = false;

  // A line of the object's block whose first token is key: a "loc" or a
  // "rot" is taken (true), its numbers after the key.
  bool Take(std::string_view key, std::string_view line) {
    const bool loc = key == "loc";
    if (!loc && key != "rot") return false;
    const std::string_view value = line.substr(static_cast<size_t>(key.data() - line.data()) + key.size());
    if (loc) moves = TransformChanges(TransformValue::kTranslation, value);
    else turns = TransformChanges(TransformValue::kMatrix3x3, value);
    return true;
  }
};

// The objects' hierarchy as the "kids" counts give it, walked as the object
// pass reads the objects (in pre-order, each followed by its kids): a stack
// of the objects still open, each with the kids it has yet to see begin. An
// object is closed when its last kid's objects have all ended, and only
// then is it known whether a part is drawn below it; it tells its parent.
// Every object is pushed and popped once at most; a count larger than the
// objects that follow is a number, never room.
class Hierarchy {
 public:
  // An object begins: the next kid of the innermost object with kids to come.
  void Begin() {
    while (!open_.empty() && open_.back().kidsLeft == 0) Close();
    if (!open_.empty()) --open_.back().kidsLeft;
  }
  // The object begun last ends its block, with its kids count, having given
  // a part (drawn) or not.
  void End(const Placement& placement, uint64_t kids, bool drawn) {
    if (kids > 0) {
      open_.push_back(Open{kids, placement, drawn, false});
      return;
    }
    if (drawn && placement.turns) ++leftOut_.rot;
    if (drawn && !open_.empty()) open_.back().drawnBelow = true;
  }
  // The counts, every object closed.
  Ac3dLeftOut Finish() {
    while (!open_.empty()) Close();
    return leftOut_;
  }

 private:
  struct Open {
    uint64_t kidsLeft;
    Placement placement;
    bool drawn;       // the object gave a part itself
    bool drawnBelow;  // one of the objects below it did
  };

  void Close() {
    const Open done = open_.back();
    open_.pop_back();
    const bool drawn = done.drawn || done.drawnBelow;
    if (done.drawnBelow && done.placement.moves) ++leftOut_.loc;
    if (drawn && done.placement.turns) ++leftOut_.rot;
    if (drawn && !open_.empty()) open_.back().drawnBelow = true;
  }

  std::vector<Open> open_;
  Ac3dLeftOut leftOut_;
};

// The lines of the object pass, with the line that ended a count read held
// back for the block to see.
class LineReader {
 public:
  LineReader(std::string_view text, size_t from)
      : text_(text), cursor_(text), meter_(MakeMeter("AC3D_ToGonsA ...", Kib(text.size()))) {
    std::string_view line;
    for (size_t i = 0; i < from && cursor_.Next(line); ++i) {
    }
  }

  bool Next(std::string_view& line) {
    if (held_) {
      held_ = false;
      line = last_;
      return true;
    }
    if (!cursor_.Next(last_)) return false;
    if (++lines_ % 1024 == 0 && meter_->SetCurrent(Kib(static_cast<size_t>(last_.data() - text_.data()))) &&
        MessageBase::ProgressDue())
      meter_->Print();
    line = last_;
    return true;
  }
  // The last line comes again with the next Next.
  void HoldBack() { held_ = true; }

  // Where a line that Next gave starts in the text.
  size_t Offset(std::string_view line) const { return static_cast<size_t>(line.data() - text_.data()); }
  // The bytes after the line.
  size_t BytesAfter(std::string_view line) const { return text_.size() - Offset(line) - line.size(); }
  // Where the line ends.
  size_t End(std::string_view line) const { return Offset(line) + line.size(); }
  // The lines again from a line start to an end, cut the same way (the end
  // bounds the cursor's searches for line ends, so many short reads cost no
  // more than one long one).
  LineCursor Between(size_t begin, size_t end) const {
    return LineCursor::Slice(text_, LineBlock{begin, end, 0, 0, false});
  }

  // Counted lists that ended before their count (for the debug dump).
  size_t shortLists = 0;
  // What the counts declare and the lines hold: objects (OBJECT lines
  // against the sum of the "kids" counts), vertices, surfaces and corners.
  DeclaredCounts counts;
  uint64_t objects = 0;
  DeclaredCount kids;

 private:
  static uint32_t Kib(size_t bytes) { return static_cast<uint32_t>(std::min<size_t>(bytes / 1024, UINT32_MAX)); }

  std::string_view text_;
  LineCursor cursor_;
  std::unique_ptr<MessageBase> meter_;
  std::string_view last_;
  bool held_ = false;
  size_t lines_ = 0;
};

// A line that ends the block it stands in: the block's own "kids" line, or the
// next block's "OBJECT" line when the "kids" line is missing.
bool EndsBlock(std::string_view first) { return first == "kids" || first == "OBJECT"; }

// The lines of a counted list of `what`: lines of at least three tokens,
// each handed to take, until `count` are read; shorter lines pass (the next
// surface's lines too, for a reference list); the line that ends the block is
// held back. Returns how many were read.
template <class Take>
size_t ReadCounted(LineReader& in, std::string_view what, const DeclaredCount& count, Take take) {
  std::string_view line;
  size_t read = 0;
  auto where = DeclaredCounts::Where::kFileEnd;
  while (count.Exceeds(read) && in.Next(line)) {
    const FirstTokens<3> t(line, kBlankSet);
    if (t.count == 0) continue;
    if (EndsBlock(t[0])) {
      in.HoldBack();
      where = DeclaredCounts::Where::kInside;
      break;
    }
    if (t.count < 3) continue;
    take(line, read);
    ++read;
  }
  if (count.Exceeds(read)) ++in.shortLists;
  in.counts.Add(what, count, read, where);
  return read;
}

// The lines a counted list took, again from the line start of its first
// one: the first n lines of at least three tokens, each handed to take with
// its tokens (no line that ends a block comes before them).
template <class Take>
void ReadAgain(LineCursor lines, size_t n, Take take) {
  std::string_view line;
  for (size_t k = 0; k < n && lines.Next(line);) {
    const FirstTokens<3> t(line, kBlankSet);
    if (t.count < 3) continue;
    take(k++, t);
  }
}

// A block's "texrep" and "texoff" (its last of each): a corner's texture
// coordinate is (u * repeat.u + offset.u, v * repeat.v + offset.v).
struct TexturePlacement {
  Vec2d repeat{1, 1};
  Vec2d offset{0, 0};

  // A "texrep" or "texoff" line: its two numbers, when it has them.
  void Take(const FirstTokens<4>& t) {
    if (t.count >= 3) (t[0] == "texrep" ? repeat : offset) = Vec2d{ReadDouble(t[1]), ReadDouble(t[2])};
  }
  // The coordinates as read, placed; left as they are by the identity.
  void Apply(std::vector<Vec2d>& uvs) const {
    if (repeat == Vec2d{1, 1} && offset == Vec2d{0, 0}) return;
    ParallelFor(uvs.size(), size_t{1} << 16, [&](size_t begin, size_t end) {
      for (size_t k = begin; k < end; ++k)
        uvs[k] = Vec2d{uvs[k].u * repeat.u + offset.u, uvs[k].v * repeat.v + offset.v};
    });
  }
};

// Lines per block of the parallel number passes.
constexpr size_t kLinesPerBlock = 16384;
// Surfaces per block of the parallel reference passes.
constexpr size_t kSurfacesPerBlock = 4096;

// Where the numbers of one block lie, found by the block pass: the vertex
// list as the line start of every kLinesPerBlock-th vertex line, each
// surface's reference lines as the line start of its first one. No line is
// kept: the numbers are read afterwards on several threads straight into the
// object's lists, which get their sizes from the lines counted.
struct BlockLines {
  size_t vertexCount = 0;
  std::vector<size_t> vertexStarts;  // the start of vertex lines 0, kLinesPerBlock, ...
  size_t vertexEnd = 0;              // the end of the last vertex line
  std::vector<size_t> refStarts;     // per surface stored, its first reference line's start
  size_t refEnd = 0;                 // the end of the last stored surface's last reference line
  size_t corners = 0;                // the surfaces' corners

  // Runs on several threads. With sharedUvs, a file whose corners all give
  // the same texture coordinate text gets one entry for them all. The
  // texture coordinates are then repeated and offset as the block says.
  void ReadNumbers(const LineReader& in, Ac3dObject& object, bool sharedUvs, const TexturePlacement& placement) {
    object.vertices.resize(vertexCount);
    ParallelFor(vertexStarts.size(), 1, [&](size_t b, size_t) {
      Vec3d* out = object.vertices.data() + b * kLinesPerBlock;
      const size_t end = b + 1 < vertexStarts.size() ? vertexStarts[b + 1] : vertexEnd;
      ReadAgain(in.Between(vertexStarts[b], end), std::min(kLinesPerBlock, vertexCount - b * kLinesPerBlock),
                [&](size_t k, const FirstTokens<3>& t) {
                  out[k] = Vec3d(ReadCoordinate(t[0]), ReadCoordinate(t[1]), ReadCoordinate(t[2]));
                });
    });
    const std::vector<Ac3dSurface>& surfaces = object.surfaces;
    // A surface's lines end where the next one's begin.
    auto refLines = [&](size_t s) {
      return in.Between(refStarts[s], s + 1 < surfaces.size() ? refStarts[s + 1] : refEnd);
    };
    // Calls take(corner, tokens) for each corner of the surfaces, in blocks.
    auto eachCorner = [&](auto take) {
      ParallelFor(surfaces.size(), kSurfacesPerBlock, [&](size_t begin, size_t end) {
        for (size_t s = begin; s < end; ++s)
          ReadAgain(refLines(s), surfaces[s].count,
                    [&](size_t k, const FirstTokens<3>& t) { take(surfaces[s].first + k, t); });
      });
    };
    object.indices.resize(corners);
    object.uvs.clear();
    // Read for the conversion, the texture coordinates are first only
    // compared with the first corner's text, and read when one differs.
    const bool compare = sharedUvs && corners > 0;
    std::string_view u0, v0;
    if (compare) ReadAgain(refLines(0), 1, [&](size_t, const FirstTokens<3>& t) { u0 = t[1], v0 = t[2]; });
    else object.uvs.resize(corners);
    std::atomic<bool> mixed = false;
    eachCorner([&](size_t c, const FirstTokens<3>& t) {
      object.indices[c] = ReadInt32(t[0]);
      if (!compare) object.uvs[c] = Vec2d{ReadDouble(t[1]), ReadDouble(t[2])};
      else if (!mixed.load(std::memory_order_relaxed) && (t[1] != u0 || t[2] != v0))
        mixed.store(true, std::memory_order_relaxed);
    });
    object.sharedUv = compare && !mixed;
    if (object.sharedUv) {
      object.uvs.push_back(Vec2d{ReadDouble(u0), ReadDouble(v0)});
    } else if (compare) {
      object.uvs.resize(corners);
      eachCorner(
          [&](size_t c, const FirstTokens<3>& t) { object.uvs[c] = Vec2d{ReadDouble(t[1]), ReadDouble(t[2])}; });
    }
    placement.Apply(object.uvs);
    *this = BlockLines();
  }
};

// "numvert n": the vertex lines.
void ReadVertices(LineReader& in, const DeclaredCount& count, BlockLines& lines) {
  lines.vertexStarts.clear();
  lines.vertexCount = ReadCounted(in, "vertices", count, [&](std::string_view line, size_t k) {
    if (k % kLinesPerBlock == 0) lines.vertexStarts.push_back(in.Offset(line));
    lines.vertexEnd = in.End(line);
  });
}

// "refs k": (index, u, v) lines, which replace the surface's corners (the
// last ones of the object's).
void ReadRefs(LineReader& in, const DeclaredCount& count, size_t& start, size_t& end, Ac3dSurface& surface) {
  surface.count = static_cast<uint32_t>(ReadCounted(in, "corners", count, [&](std::string_view line, size_t k) {
    if (k == 0) start = in.Offset(line);
    end = in.End(line);
  }));
}

// "numsurf n": surfaces until n are stored. A surface is stored at the next
// "SURF" or at the block's end when it has a corner; one still open when n
// are stored or the lines end is dropped, with its corners. The line that
// ends the block is held back for the block. The surfaces the lines hold are
// those ended by a "SURF" line or the block's end, stored or of no corner.
void ReadSurfaces(LineReader& in, std::string_view numsurf, const DeclaredCount& count, Ac3dObject& object,
                  BlockLines& lines) {
  std::vector<Ac3dSurface>& out = object.surfaces;
  out.clear();
  lines.refStarts.clear();
  // Room for the count, but no more than the bytes left could hold (a stored
  // surface takes a "refs" line and a line of three tokens: 12 bytes at least).
  const size_t room = std::min<uint64_t>(count.value, in.BytesAfter(numsurf) / 12 + 1);
  out.reserve(room);
  lines.refStarts.reserve(room);
  Ac3dSurface current;
  size_t start = 0, end = 0;
  bool begun = false;  // a line of the current surface was read
  size_t held = 0;
  auto store = [&] {
    held += begun;
    begun = false;
    if (current.count > 0) {
      out.push_back(current);
      lines.refStarts.push_back(start);
      lines.refEnd = end;
    }
    const uint32_t first = current.first + current.count;
    current = Ac3dSurface();
    current.first = first;
  };
  std::string_view line;
  auto where = DeclaredCounts::Where::kFileEnd;
  while (count.Exceeds(out.size()) && in.Next(line)) {
    const FirstTokens<2> t(line, kBlankSet);
    if (t.count == 0) continue;
    const std::string_view key = t[0];
    if (key == "SURF") {
      store();
      current.type = ReadHexInt32(t[1]) & 0xF;
      begun = true;
    } else if (key == "mat") {
      current.material = ReadInt32(t[1]);
      begun = true;
    } else if (key == "refs") {
      ReadRefs(in, ReadDeclaredCount(t[1]), start, end, current);
      begun = true;
    } else if (EndsBlock(key)) {
      store();
      in.HoldBack();
      where = DeclaredCounts::Where::kInside;
      break;
    }
  }
  lines.corners = current.first;
  if (count.Exceeds(out.size())) ++in.shortLists;
  in.counts.Add("surfaces", count, held, where);
}

// How a block ended: its placement and its "kids" count (0 for a block cut
// short).
struct BlockEnd {
  Placement placement;
  DeclaredCount kids;
};

// One "OBJECT poly" block, from the line after its OBJECT line to its end.
Ac3dObject ReadBlock(LineReader& in, bool sharedUvs, BlockEnd& end) {
  Ac3dObject object;
  BlockLines lines;
  Vec3d location;
  TexturePlacement texturePlacement;
  bool textured = false;  // a "texture" line was read
  std::string_view line;
  while (in.Next(line)) {
    const FirstTokens<4> t(line, kBlankSet);
    if (t.count == 0) continue;
    const std::string_view key = t[0];
    if (key == "kids") {
      end.kids = ReadDeclaredCount(t[1]);
      in.kids += end.kids;
      break;
    }
    if (key == "OBJECT") {  // a block cut short: the next one begins here
      in.HoldBack();
      break;
    }
    if (key == "name") {
      object.name = Unquoted(t[1]);
    } else if (key == "texture") {
      // The first line is the texture; a later one names a layer not drawn.
      const Text name = Unquoted(t[1]);
      if (!textured) object.texture = name == kAc3dNoTexture ? Text() : name;
      else if (!name.empty() && name != kAc3dNoTexture) ++object.laterTextures;
      textured = true;
    } else if (key == "texrep" || key == "texoff") {
      texturePlacement.Take(t);
    } else if (key == "loc") {
      end.placement.Take(key, line);
      if (t.count >= 4) location = Vec3d(ReadDouble(t[1]), ReadDouble(t[2]), ReadDouble(t[3]));
    } else if (key == "rot") {
      end.placement.Take(key, line);
    } else if (key == "numvert") {
      ReadVertices(in, ReadDeclaredCount(t[1]), lines);
    } else if (key == "numsurf") {
      ReadSurfaces(in, line, ReadDeclaredCount(t[1]), object, lines);
    }
  }
  lines.ReadNumbers(in, object, sharedUvs, texturePlacement);
  if (location != Vec3d(0, 0, 0))
    for (Vec3d& v : object.vertices) v = v + location;
  return object;
}

// What the object pass found of the file's counts, and the placements it
// left out.
struct ObjectPass {
  size_t shortLists = 0;  // counted lists that ended before their count
  DeclaredCounts counts;
  Ac3dLeftOut leftOut;
};

// Every polygon block from the header's object line on, handed to the sink
// as it is read; the sink says whether the object gave a part. The objects
// the file declares are the world's kids and those of every object after
// it; every OBJECT line but the world's is one. The blocks of other objects
// (group, light, a world after the header) are passed over but for their
// placement and their kids.
template <class Sink>
ObjectPass ForEachObject(std::string_view text, const Ac3dHeader& header, bool sharedUvs, Sink sink) {
  LineReader in(text, header.objectLine);
  for (const char* what : {"objects", "vertices", "surfaces", "corners"}) in.counts.Add(what, 0, 0);
  in.kids = header.kids;
  Hierarchy tree;
  if (header.kids.value > 0) {
    tree.Begin();
    tree.End(Placement{header.worldMoves, header.worldTurns}, header.kids.value, false);
  }
  bool open = false;  // a block passed over is open
  Placement placement;
  std::string_view line;
  while (in.Next(line)) {
    const FirstTokens<2> t(line, kBlankSet);
    const std::string_view key = t[0];
    if (key == "kids") {
      const DeclaredCount kids = ReadDeclaredCount(t[1]);
      in.kids += kids;
      if (open) tree.End(placement, kids.value, false);
      open = false;
      continue;
    }
    if (key != "OBJECT") {
      if (open) placement.Take(key, line);
      continue;
    }
    // A block cut short ends here.
    if (open) tree.End(placement, 0, false);
    tree.Begin();
    open = t[1] != "poly";
    placement = Placement();
    if (t[1] != "world") ++in.objects;
    if (!open) {
      BlockEnd end;
      Ac3dObject object = ReadBlock(in, sharedUvs, end);
      const bool drawn = sink(std::move(object));
      tree.End(end.placement, end.kids.value, drawn);
    }
  }
  if (open) tree.End(placement, 0, false);
  // Objects missing are missing at the end.
  in.counts.Add("objects", in.kids, in.objects);
  return ObjectPass{in.shortLists, std::move(in.counts), tree.Finish()};
}

// What a file's objects hold that their parts do not show, for the debug dump.
struct LeftOut {
  size_t shortLists = 0;    // counted lists that ended before their count
  size_t strayCorners = 0;  // corners that name no vertex of their object

  void Add(const Ac3dObject& object) {
    for (const Ac3dSurface& surface : object.surfaces)
      for (uint32_t c = surface.first; c < surface.first + surface.count; ++c) {
        const int32_t i = object.indices[c];
        if (i < 0 || static_cast<size_t>(i) >= object.vertices.size()) ++strayCorners;
      }
  }
  void Dump(const Text& path) const {
    if (shortLists > 0 || strayCorners > 0)
      DumpLine("AC3D_ToGonsA   " + ToRadixDigits(shortLists, 10) + " counted lists ended early, " +
               ToRadixDigits(strayCorners, 10) + " corners name no vertex of their object   " + path);
  }
};

// The polyline of a line surface: its corners' vertices (as vertexOf gives
// them), a closed line ending on its first one again; a line of one corner
// is that point (from it to itself), as the model text draws a point.
template <class VertexOf>
Polyline SurfaceLine(const Ac3dObject& object, const Ac3dSurface& surface, VertexOf vertexOf) {
  Polyline line(surface.count);
  for (uint32_t c = 0; c < surface.count; ++c) line[c] = vertexOf(object.indices[surface.first + c]);
  if (surface.type == kAc3dClosedLine || line.size() == 1) line.push_back(line.front());
  return line;
}

// The faces of one surface, each corner naming its vertex as vertexOf gives
// it and its own texture coordinate (from `first` on in the part's), or with
// a shared one all the part's first: a polygon is one face; a strip's
// triangle k takes corners k, k + 1, k + 2, every odd one with its first two
// swapped so that all face the way the strip does. A strip too short for a
// triangle is one face of its corners, which the conversion leaves out and
// says.
template <class VertexOf>
void AddSurfaceFaces(const Ac3dObject& object, const Ac3dSurface& surface, int32_t first, Gons& part,
                     VertexOf vertexOf) {
  const int32_t* indices = object.indices.data() + surface.first;
  const int32_t step = object.sharedUv ? 0 : 1;
  auto corner = [&](size_t c) {
    return CornerIdx{vertexOf(indices[c]), -1, first + step * static_cast<int32_t>(c)};
  };
  const size_t corners = surface.count;
  if (surface.type != kAc3dStrip || corners < 3) {
    Face& face = part.faces.emplace_back(corners);
    for (size_t c = 0; c < corners; ++c) face[c] = corner(c);
    return;
  }
  for (size_t k = 0; k + 2 < corners; ++k) {
    const bool odd = k % 2 == 1;
    part.faces.push_back(Face{corner(odd ? k + 1 : k), corner(odd ? k : k + 1), corner(k + 2)});
  }
}

// A surface's colour: its material's, the default for a material none of the file's.
int32_t SurfaceColor(const Ac3dSurface& surface, const std::vector<int32_t>& colors) {
  return HasMaterial(surface.material, colors.size()) ? colors[static_cast<size_t>(surface.material)]
                                                      : kAc3dDefaultColor;
}

// The colour of every surface of the object (the default for an object of
// none); false when two differ.
bool OneColor(const Ac3dObject& object, const std::vector<int32_t>& colors, int32_t& color) {
  color = kAc3dDefaultColor;
  if (object.surfaces.empty()) return true;
  const int32_t material = object.surfaces.front().material;
  color = SurfaceColor(object.surfaces.front(), colors);
  for (const Ac3dSurface& surface : object.surfaces)
    if (surface.material != material && SurfaceColor(surface, colors) != color) return false;
  return true;
}

// The part's last touches: colour, name, texture (a part of lines only takes
// none) and normals.
void FinishPart(Gons& part, int32_t color, const Text& name, const Text& texturePath, bool normalsRedone) {
  part.SetColor(color);
  part.SetName(name);
  if (!texturePath.empty() && !part.faces.empty()) part.SetTexture(texturePath);
  if (!normalsRedone) CalcNormal(part, 30);
}

// An object of one colour: one part, into which its lists move.
Gons WholePart(Ac3dObject&& object, int32_t color, const Text& texturePath, bool normalsRedone) {
  Gons part;
  part.vertices = std::move(object.vertices);
  const bool anyLine = std::any_of(object.surfaces.begin(), object.surfaces.end(), IsAc3dLine);
  if (object.sharedUv) {
    // One entry for every face corner, none without a face.
    if (!std::all_of(object.surfaces.begin(), object.surfaces.end(), IsAc3dLine))
      part.texCoords = std::move(object.uvs);
  } else if (!anyLine) {
    // Without line surfaces every corner keeps its texture coordinate where it is.
    part.texCoords = std::move(object.uvs);
  }
  part.faces.reserve(object.surfaces.size());
  const auto same = [](int32_t i) { return i; };
  for (const Ac3dSurface& surface : object.surfaces) {
    if (IsAc3dLine(surface)) {
      part.lines.push_back(SurfaceLine(object, surface, same));
      continue;
    }
    int32_t first = object.sharedUv ? 0 : static_cast<int32_t>(surface.first);
    if (anyLine && !object.sharedUv) {
      first = static_cast<int32_t>(part.texCoords.size());
      const auto from = object.uvs.begin() + static_cast<std::ptrdiff_t>(surface.first);
      part.texCoords.insert(part.texCoords.end(), from, from + static_cast<std::ptrdiff_t>(surface.count));
    }
    AddSurfaceFaces(object, surface, first, part, same);
  }
  FinishPart(part, color, object.name, texturePath, normalsRedone);
  return part;
}

// An object of several colours: a part per colour, in the order of their
// first surfaces, each with its surfaces in file order and the vertices they
// name. The surfaces are sorted into their parts by counting, and one map
// from the object's vertices to a part's, cleared after each part, serves
// them all: the work is linear in the object's size, however many colours.
std::vector<Gons> PartsByColor(const Ac3dObject& object, const std::vector<int32_t>& colors,
                               const Text& texturePath, bool normalsRedone) {
  const std::vector<Ac3dSurface>& surfaces = object.surfaces;
  std::vector<uint32_t> partOf(surfaces.size());
  std::vector<int32_t> partColors;
  std::unordered_map<int32_t, uint32_t> byColor;
  // Runs of one material are the rule: the colour is looked up where the material changes.
  int32_t material = 0;
  uint32_t part = 0;
  for (size_t s = 0; s < surfaces.size(); ++s) {
    if (s == 0 || surfaces[s].material != material) {
      material = surfaces[s].material;
      const int32_t color = SurfaceColor(surfaces[s], colors);
      const auto [it, added] = byColor.try_emplace(color, static_cast<uint32_t>(partColors.size()));
      if (added) partColors.push_back(color);
      part = it->second;
    }
    partOf[s] = part;
  }
  // The surfaces of part p are order[begin[p]] to order[begin[p + 1] - 1].
  std::vector<uint32_t> begin(partColors.size() + 1, 0), order(surfaces.size());
  for (uint32_t p : partOf) ++begin[p + 1];
  for (size_t p = 1; p < begin.size(); ++p) begin[p] += begin[p - 1];
  std::vector<uint32_t> next(begin.begin(), begin.end() - 1);
  for (size_t s = 0; s < surfaces.size(); ++s) order[next[partOf[s]]++] = static_cast<uint32_t>(s);

  const size_t vertexCount = object.vertices.size();
  std::vector<int32_t> local(vertexCount, -1);
  std::vector<int32_t> used;
  std::vector<Gons> parts(partColors.size());
  for (size_t p = 0; p < parts.size(); ++p) {
    Gons& out = parts[p];
    // An index that names no vertex of the object names none of the part's either.
    const auto vertexOf = [&](int32_t i) {
      if (!NamesEntry(i, vertexCount)) return i;
      int32_t& mapped = local[static_cast<size_t>(i)];
      if (mapped < 0) {
        mapped = static_cast<int32_t>(out.vertices.size());
        out.vertices.push_back(object.vertices[static_cast<size_t>(i)]);
        used.push_back(i);
      }
      return mapped;
    };
    for (uint32_t k = begin[p]; k < begin[p + 1]; ++k) {
      const Ac3dSurface& surface = surfaces[order[k]];
      if (IsAc3dLine(surface)) {
        out.lines.push_back(SurfaceLine(object, surface, vertexOf));
        continue;
      }
      int32_t first = 0;
      if (!object.sharedUv) {
        first = static_cast<int32_t>(out.texCoords.size());
        const auto from = object.uvs.begin() + static_cast<std::ptrdiff_t>(surface.first);
        out.texCoords.insert(out.texCoords.end(), from, from + static_cast<std::ptrdiff_t>(surface.count));
      } else if (out.texCoords.empty()) {
        out.texCoords = object.uvs;
      }
      AddSurfaceFaces(object, surface, first, out, vertexOf);
    }
    for (int32_t v : used) local[static_cast<size_t>(v)] = -1;
    used.clear();
    FinishPart(out, partColors[p], object.name, texturePath, normalsRedone);
  }
  return parts;
}

}  // namespace

int32_t AC3D_MaterialColor(std::string_view line) {
  const size_t at = line.find("rgb");
  if (at == std::string_view::npos) return kAc3dDefaultColor;
  const FirstTokens<5> t(line.substr(at), kBlankSet);
  if (t.count <= 4 || !IsNumber(t[1]) || !IsNumber(t[2]) || !IsNumber(t[3])) return kAc3dDefaultColor;
  return ColorFromUnit255(Vec3d(ReadDouble(t[1]), ReadDouble(t[2]), ReadDouble(t[3])));
}

Ac3dHeader AC3D_ReadHeader(std::string_view text) {
  Ac3dHeader header;
  bool world = false;
  // Of the block the lines stand in: the kids line that ends the pass takes
  // it (the world's, unless the world's block is cut short).
  Placement placement;
  size_t i = 0;
  std::string_view line;
  for (LineCursor c(text); c.Next(line); ++i) {
    const FirstTokens<2> t(line, kBlankSet);
    if (t.count == 0) continue;
    if (t[0] == "OBJECT") {
      placement = Placement();
      if (t[1] != "world") continue;
      world = true;
      header.objectLine = i;
    } else if (t[0] == "MATERIAL") {
      header.colors.push_back(AC3D_MaterialColor(line));
    } else if (world && t[0] == "kids") {
      header.objectLine = i + 1;
      header.kids = ReadDeclaredCount(t[1]);
      header.worldMoves = placement.moves;
      header.worldTurns = placement.turns;
      break;
    } else if (world) {
      placement.Take(t[0], line);
    }
  }
  return header;
}

Text Ac3dLeftOut::Line() const {
  const LeftOutCount counts[] = {{loc, "loc"},
                                 {rot, "rot"},
                                 {textures, "texture line after an object's first",
                                  "texture lines after an object's first"}};
  TextList why;
  if (loc > 0 || rot > 0) why.push_back("rot and the loc of an object with children are not applied");
  if (textures > 0) why.push_back("only an object's first texture is drawn");
  return LeftOutLine(Join(why, ", "), counts);
}

std::vector<Ac3dObject> AC3D_ReadObjects(std::string_view text, size_t fromLine) {
  std::vector<Ac3dObject> objects;
  Ac3dHeader from;
  from.objectLine = fromLine;
  // No parts are made: whether an object gives one is not known here.
  ForEachObject(text, from, false, [&](Ac3dObject&& object) {
    objects.push_back(std::move(object));
    return false;
  });
  return objects;
}

std::vector<Gons> AC3D_MakeParts(Ac3dObject&& object, const std::vector<int32_t>& colors, const Text& texturePath,
                                 bool normalsRedone) {
  std::vector<Gons> parts;
  int32_t color;
  if (OneColor(object, colors, color)) parts.push_back(WholePart(std::move(object), color, texturePath, normalsRedone));
  else parts = PartsByColor(object, colors, texturePath, normalsRedone);
  return parts;
}

GonsA AC3D_TextToGonsA(std::string_view text, const Text& path, const ReadOptions& options, Ac3dLeftOut* leftOut) {
  const Ac3dHeader header = AC3D_ReadHeader(text);
  // Each texture name is looked up once: a search of the model's folder tree
  // per part would make many small objects slow.
  std::unordered_map<Text, Text> found;
  auto lookUp = [&](const Text& name) -> const Text& {
    auto it = found.find(name);
    if (it == found.end()) it = found.emplace(name, FindReferencedFile(path, name)).first;
    return it->second;
  };
  GonsA model;
  LeftOut dumped;
  uint64_t laterTextures = 0;
  // The conversion packs the model: corners that all give the same texture
  // coordinate may share one entry.
  const ObjectPass pass = ForEachObject(text, header, options.normalsRedone, [&](Ac3dObject&& object) {
    dumped.Add(object);
    // Lines take no texture: an object of lines only keeps its colour.
    const bool faces = !std::all_of(object.surfaces.begin(), object.surfaces.end(), IsAc3dLine);
    if (faces) laterTextures = AddCounts(laterTextures, object.laterTextures);
    const Text texture = object.texture.empty() || !faces ? Text() : lookUp(object.texture);
    bool kept = false;
    for (Gons& part : AC3D_MakeParts(std::move(object), header.colors, texture, options.normalsRedone))
      kept = KeepPart(model, std::move(part)) || kept;
    return kept;
  });
  if (leftOut) {
    *leftOut = pass.leftOut;
    leftOut->textures = laterTextures;
  }
  dumped.shortLists = pass.shortLists;
  dumped.Dump(path);
  pass.counts.Tell(path);
  model = TurnYUpToZUp(std::move(model));
  NameAfterPath(model, path);
  return model;
}

GonsA AC3D_ToGonsA(const ReadContext& context) {
  Ac3dLeftOut leftOut;
  // Only the text is read from here on: the bytes' memory goes back.
  GonsA model = AC3D_TextToGonsA(context.Source().KeepTextOnly(), context.Path(), context.Options(), &leftOut);
  // A placement not applied takes nothing away: never why nothing is drawn.
  TellLeftOut(leftOut.Line(), Text(), context, !model.empty());
  return model;
}
