#include "meshpage/readers_text/obj.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "lib/files/paths.h"
#include "lib/messages/message_base.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/model/unit_color.h"

namespace {

constexpr size_t kHeadBytes = 16384;
// The text is read in blocks of lines of about this size, on several threads.
constexpr size_t kBlockBytes = size_t{1} << 18;
constexpr std::string_view kHeadMarkers[] = {
    "1.00.2012.",
    "Created with Kaydara FBX",
    "Created with Autodesk FBX SDK",
};

// ---- Small view helpers ----

std::string_view TrimLeftView(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  return s.substr(i);
}

std::string_view TrimView(std::string_view s) {
  s = TrimLeftView(s);
  size_t n = s.size();
  while (n > 0 && IsSpace(s[n - 1])) --n;
  return s.substr(0, n);
}

// The text from character `from` on (0-based); empty when the text is shorter.
std::string_view From(std::string_view s, size_t from) { return from < s.size() ? s.substr(from) : std::string_view(); }

// A 1-based file index (negative: counted back from the end of a list of
// count values) as a 0-based index; 0 (missing) gives -1.
int32_t ResolveIndex(int32_t x, size_t count) {
  int64_t v = x;
  if (v < 0) v += static_cast<int64_t>(count) + 1;
  v -= 1;
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// A line source over a list of lines, shaped like LineCursor.
template <class List>
class ListLines {
 public:
  explicit ListLines(const List& lines) : lines_(lines) {}
  bool Next(std::string_view& line) {
    if (i_ >= lines_.size()) return false;
    line = lines_[i_++];
    return true;
  }

 private:
  const List& lines_;
  size_t i_ = 0;
};

// The name after the first "mtllib" statement; empty without one.
template <class Lines>
Text FindLibraryName(Lines lines) {
  std::string_view line;
  while (lines.Next(line)) {
    const std::string_view t = TrimLeftView(line);
    if (t.empty() || t[0] != 'm') continue;
    std::string_view rest = t, key;
    if (NextToken(rest, kBlankSet, key) && key == "mtllib") return Text(TrimView(From(t, 6)));
  }
  return Text();
}

template <class Lines>
std::vector<GonsMtl> ParseMaterials(Lines lines) {
  std::vector<GonsMtl> out;
  GonsMtl m;
  std::string_view line;
  while (lines.Next(line)) {
    const std::string_view t = TrimLeftView(line);
    // Geometry lines of an OBJ file read as its own library are passed over.
    if (t.empty() || t[0] == '#' || t[0] == 'v' || t[0] == 'f' || t[0] == 'l') continue;
    std::string_view rest = t, key, next;
    if (!NextToken(rest, kBlankSet, key)) continue;
    if (key == "newmtl") {
      if (!m.name.empty()) {
        out.push_back(m);
        m.Clear();
      }
      m.SetName(NextToken(rest, kBlankSet, next) ? Text(next) : Text(" "));
    } else if (key == "Kd") {
      const Vec3d c = ParseVec3d(From(t, 3), kBlankSet);
      m.SetColor(ColorFromUnit(c.x, c.y, c.z));
    } else if (key == "map_Kd") {
      if (NextToken(rest, kBlankSet, next)) m.SetTexture(Text(TrimView(From(t, 6))));
    }
  }
  if (!m.name.empty()) out.push_back(m);
  return out;
}

// Where the library is: the name as it stands, then beside the OBJ file, else
// the OBJ file itself.
Text LibraryPath(const Text& lib, const Text& objPath) {
  if (lib.empty()) return objPath;
  Text found = FindExistingPath(lib);
  if (found.empty()) found = FindExistingPath(ModelFolder(objPath) + lib);
  return found.empty() ? objPath : found;
}

bool SameFile(const Text& a, const Text& b) { return a == b || NormalizeSeparators(a) == NormalizeSeparators(b); }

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

// A part's share of a global value list (its first `size` values): the
// values its indices use, in order of first reference. Indices are
// renumbered one to one, so everything that only compares indices (normal
// calculation) or reads values through them (Pack) gives what it would give
// on the whole list: an index past the end stays past the end, a negative
// one stays, and a list that is not empty stays not empty.
//
// For a model whose caller packs it anyway (zeroOutside), every index
// outside the list that Pack would read as a zero value (a corner's past the
// end, any polyline point's outside) takes one zero value of the new list
// instead, and a corner index into an empty list becomes -1: the new list
// then holds the values Pack would keep (some more than once), so the
// model's box is the same before and after the caller's Pack.
template <class P>
class Compactor {
 public:
  void Begin(const std::vector<P>& global, size_t size, bool zeroOutside) {
    global_ = &global;
    size_ = std::min(size, global.size());
    zeroOutside_ = zeroOutside;
    if (map_.size() < size_) {
      map_.resize(size_);
      stamp_.resize(size_, 0);
    }
    if (++generation_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      generation_ = 1;
    }
    local_.clear();
    beyond_.clear();
    zero_ = -1;
  }
  // A face corner's index.
  void Note(int32_t i) {
    if (size_ == 0 || i < 0) return;
    const size_t u = static_cast<size_t>(i);
    if (u < size_) {
      NoteInside(u);
    } else if (zeroOutside_) {
      NoteZero();
    } else {
      beyond_.try_emplace(i, static_cast<int32_t>(beyond_.size()));
    }
  }
  // A polyline point's index.
  void NotePoint(int32_t i) {
    if (!zeroOutside_) return Note(i);
    if (i >= 0 && static_cast<size_t>(i) < size_)
      NoteInside(static_cast<size_t>(i));
    else
      NoteZero();
  }
  void Finish() {
    // Unused; keeps the list non-empty.
    if (!zeroOutside_ && size_ > 0 && local_.empty()) local_.push_back(P{});
    localSize_ = static_cast<int32_t>(local_.size());
  }
  bool Empty() const { return local_.empty(); }
  int32_t Map(int32_t i) const {
    if (i < 0) return i;
    if (size_ == 0) return zeroOutside_ ? -1 : i;
    const size_t u = static_cast<size_t>(i);
    if (u < size_) return map_[u];
    return zeroOutside_ ? zero_ : localSize_ + beyond_.at(i);
  }
  int32_t MapPoint(int32_t i) const {
    if (!zeroOutside_) return Map(i);
    return i >= 0 && static_cast<size_t>(i) < size_ ? map_[static_cast<size_t>(i)] : zero_;
  }
  std::vector<P> Take() { return std::move(local_); }

 private:
  void NoteInside(size_t u) {
    if (stamp_[u] != generation_) {
      stamp_[u] = generation_;
      map_[u] = static_cast<int32_t>(local_.size());
      local_.push_back((*global_)[u]);
    }
  }
  void NoteZero() {
    if (zero_ >= 0) return;
    zero_ = static_cast<int32_t>(local_.size());
    local_.push_back(P{});
  }

  const std::vector<P>* global_ = nullptr;
  size_t size_ = 0;
  bool zeroOutside_ = false;
  std::vector<int32_t> map_;
  std::vector<uint32_t> stamp_;
  uint32_t generation_ = 0;
  std::vector<P> local_;
  std::unordered_map<int32_t, int32_t> beyond_;
  int32_t zero_ = -1;
  int32_t localSize_ = 0;
};

// The global value lists, and how many of each a part break sees.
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
  // lean: the caller packs the model and computes its normals afresh, so the
  // part is left unpacked and without normals, unless its faces would keep
  // no vertex (then the caller's normal calculation would keep this one's).
  Gons Build(const std::vector<Vec3d>& vertices, const std::vector<Vec3d>& normals,
             const std::vector<Vec2d>& texCoords, const ValueCounts& counts, Pending& pending, const Text& name,
             bool lean) {
    v_.Begin(vertices, counts.vertices, lean);
    n_.Begin(normals, lean ? 0 : counts.normals, false);
    t_.Begin(texCoords, counts.texCoords, false);
    NoteAll(pending, lean);
    if (lean && pending.faces > 0 && v_.Empty()) {
      lean = false;
      v_.Begin(vertices, counts.vertices, false);
      n_.Begin(normals, counts.normals, false);
      t_.Begin(texCoords, counts.texCoords, false);
      NoteAll(pending, lean);
    }

    Gons part;
    part.faces.resize(pending.faces);
    part.lines.resize(pending.lines);
    size_t f = 0, l = 0;
    for (const Pending::Piece& piece : pending.pieces) {
      const RunList<CornerIdx>& faces = *piece.faces;
      for (size_t r = piece.faceBegin; r < piece.faceEnd; ++r) {
        Face& face = part.faces[f++];
        const size_t end = faces.End(r);
        face.reserve(end - faces.starts[r]);
        for (size_t k = faces.starts[r]; k < end; ++k) {
          const CornerIdx& c = faces.items[k];
          face.push_back(CornerIdx{v_.Map(c.vertex), lean ? -1 : n_.Map(c.normal), t_.Map(c.texCoord)});
        }
      }
      const RunList<int32_t>& lines = *piece.lines;
      for (size_t r = piece.lineBegin; r < piece.lineEnd; ++r) {
        Polyline& line = part.lines[l++];
        const size_t end = lines.End(r);
        line.reserve(end - lines.starts[r]);
        for (size_t k = lines.starts[r]; k < end; ++k) line.push_back(v_.MapPoint(lines.items[k]));
      }
      if (piece.last) {
        piece.faces->GiveBack();
        piece.lines->GiveBack();
      }
    }
    part.vertices = v_.Take();
    if (!lean) part.normals = n_.Take();
    part.texCoords = t_.Take();
    part.SetName(name);
    if (lean) return part;
    if (counts.normals == 0) CalcNormal(part, 30);
    Pack(part);
    return part;
  }

 private:
  // Corners first, then polyline points, in the order Pack takes them.
  void NoteAll(const Pending& pending, bool lean) {
    for (const Pending::Piece& piece : pending.pieces) {
      if (piece.faceEnd == piece.faceBegin) continue;
      const RunList<CornerIdx>& faces = *piece.faces;
      for (size_t k = faces.starts[piece.faceBegin], end = faces.End(piece.faceEnd - 1); k < end; ++k) {
        const CornerIdx& c = faces.items[k];
        v_.Note(c.vertex);
        if (!lean) n_.Note(c.normal);
        t_.Note(c.texCoord);
      }
    }
    for (const Pending::Piece& piece : pending.pieces) {
      if (piece.lineEnd == piece.lineBegin) continue;
      const RunList<int32_t>& lines = *piece.lines;
      for (size_t k = lines.starts[piece.lineBegin], end = lines.End(piece.lineEnd - 1); k < end; ++k)
        v_.NotePoint(lines.items[k]);
    }
    v_.Finish();
    n_.Finish();
    t_.Finish();
  }

  Compactor<Vec3d> v_;
  Compactor<Vec3d> n_;
  Compactor<Vec2d> t_;
};

// What a line of the OBJ text is, by its first word. t is the line without
// the blanks before it, rest what follows the word.
enum class LineKind { Other, Vertex, TexCoord, Normal, Face, Polyline, Object, Group, UseMaterial, Library, Material };

LineKind Classify(std::string_view line, std::string_view& t, std::string_view& rest) {
  t = TrimLeftView(line);
  if (t.empty() || t[0] == '#') return LineKind::Other;
  rest = t;
  std::string_view key;
  if (!NextToken(rest, kBlankSet, key)) return LineKind::Other;
  if (key == "v") return LineKind::Vertex;
  if (key == "vt") return LineKind::TexCoord;
  if (key == "vn") return LineKind::Normal;
  if (key == "f") return LineKind::Face;
  if (key == "l") return LineKind::Polyline;
  if (key == "o") return LineKind::Object;
  if (key == "g") return LineKind::Group;
  if (key == "usemtl") return LineKind::UseMaterial;
  if (key == "mtllib") return LineKind::Library;
  if (key == "newmtl" || key == "Kd" || key == "map_Kd") return LineKind::Material;
  return LineKind::Other;
}

enum class BreakKind { Object, Group, Material };

// A line that may end a part, with what stood before it.
struct BreakLine {
  BreakKind kind;
  std::string_view name;  // object or group name, the material wanted
  size_t line;            // 0-based line number in the file
  size_t faces, lines;    // faces and polylines of its block before it
  ValueCounts counts;     // values of the whole file before it
};

// The part breaks of one block as they are read, folded where reading them
// in order could not tell the difference: a file of a million "g x" lines
// keeps a few breaks. Breaks with no face or polyline between them form a run:
//   - while the run holds only group breaks of one name, another of that
//     name changes nothing;
//   - once a break of the run has surely closed the part before it (an object
//     or material break, or a group break of a new name), the breaks after it
//     only set names and the material, which do not depend on one another:
//     one object and one group break take the last name, and a material break
//     that repeats the one before takes its place (its line gives the colour
//     of a material not found).
class BreakFolder {
 public:
  explicit BreakFolder(std::vector<BreakLine>& breaks) : breaks_(breaks) {}

  void Add(const BreakLine& line) {
    if (breaks_.empty() || line.faces != breaks_.back().faces || line.lines != breaks_.back().lines) {
      breaks_.push_back(line);
      closed_ = line.kind != BreakKind::Group;
      runGroup_ = line.name;
      objectSlot_ = groupSlot_ = materialSlot_ = kNone;
      return;
    }
    if (!closed_) {
      if (line.kind == BreakKind::Group && line.name == runGroup_) return;
      breaks_.push_back(line);
      closed_ = true;
      return;
    }
    switch (line.kind) {
      case BreakKind::Object: Fold(objectSlot_, line, false); break;
      case BreakKind::Group: Fold(groupSlot_, line, false); break;
      case BreakKind::Material: Fold(materialSlot_, line, true); break;
    }
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;

  // The run's break of this kind after its close takes the line's place
  // (materials: only when it names the same one), else the line is added.
  void Fold(size_t& slot, const BreakLine& line, bool sameNameOnly) {
    if (slot != kNone && (!sameNameOnly || breaks_[slot].name == line.name)) {
      breaks_[slot].name = line.name;
      breaks_[slot].line = line.line;
      return;
    }
    slot = breaks_.size();
    breaks_.push_back(line);
  }

  std::vector<BreakLine>& breaks_;
  bool closed_ = false;
  std::string_view runGroup_;
  size_t objectSlot_ = kNone, groupSlot_ = kNone, materialSlot_ = kNone;
};

// What one block of lines holds.
struct BlockLines {
  size_t vertices = 0, normals = 0, texCoords = 0, faces = 0, lines = 0;
};

// One block's reading: its faces and polylines (indices already resolved
// against the whole file), its part breaks and its material lines. Its
// values go straight into the global lists.
struct BlockResult {
  BlockLines count;
  ValueCounts before;  // values of the blocks before it
  RunList<CornerIdx> faces;
  RunList<int32_t> lines;
  std::vector<BreakLine> breaks;
  bool hasLibrary = false;
  std::string_view library;                  // the first "mtllib" name
  std::vector<std::string_view> materialLines;  // "newmtl", "Kd", "map_Kd"
};

class ObjReader {
 public:
  ObjReader(ModelSource& source, const ReadOptions& options, size_t blockBytes)
      : source_(source), path_(source.Path()), lean_(options.normalsRedone), blockBytes_(blockBytes) {}

  GonsA Read() {
    const Text head = DecodeText(source_.Head(kHeadBytes));
    bool turn = true;
    for (std::string_view marker : kHeadMarkers)
      if (head.find(marker) != Text::npos) turn = false;

    const auto meter = MakeMeter("Import OBJ ...", 10);
    const std::string_view text = source_.DecodedText();
    // Only the text is read from here on: the bytes' memory goes back.
    source_.KeepTextOnly();
    const std::vector<LineBlock> blocks = CutLineBlocks(text, blockBytes_);
    if (blocks.empty()) return GonsA();
    const size_t lineCount = blocks.back().firstLine + blocks.back().lines;
    const uint32_t total = static_cast<uint32_t>(std::min<size_t>(lineCount, UINT32_MAX));
    if (lineCount >= 10) meter->SetTotal(total);

    ParseBlocks(text, blocks);
    ReadMaterials();
    if (materials_.size() >= 2) {
      current_ = materials_[0];
    } else {
      current_.Clear();
      current_.SetColor(ColorFromUnit(1.1, 1.1, 1.1));
    }

    for (size_t b = 0; b < blocks.size(); ++b) {
      BlockResult& block = results_[b];
      size_t faces = 0, lines = 0;
      for (const BreakLine& breakLine : block.breaks) {
        pending_.Add({&block.faces, faces, breakLine.faces, &block.lines, lines, breakLine.lines, false});
        faces = breakLine.faces;
        lines = breakLine.lines;
        Break(breakLine);
      }
      pending_.Add({&block.faces, faces, block.faces.Runs(), &block.lines, lines, block.lines.Runs(), true});
      const size_t done = blocks[b].firstLine + blocks[b].lines;
      if (lineCount >= 10) meter->Show(static_cast<uint32_t>(std::min<size_t>(done, total)));
    }
    if (!pending_.Empty()) {
      // The text is no longer needed, and the model has a part.
      source_.Release();
      Flush(BreakKind::Material, static_cast<int32_t>(lineCount), totals_);
    }
    results_.clear();
    lists_ = ValueLists();

    model_.SetName(path_.c_str());
    if (turn) model_ = RotateGonsA(std::move(model_), Vec3d(std::numbers::pi / 2, 0, 0));
    return std::move(model_);
  }

 private:
  // Runs on several threads, block by block: first each block's values are
  // counted, so that every block knows how many stand before it (relative
  // indices count back from there), then each block is read.
  void ParseBlocks(std::string_view text, const std::vector<LineBlock>& blocks) {
    results_.resize(blocks.size());
    ParallelFor(blocks.size(), 1, [&](size_t begin, size_t end) {
      for (size_t b = begin; b < end; ++b) CountBlock(text, blocks[b], results_[b].count);
    });
    for (BlockResult& r : results_) {
      r.before = totals_;
      totals_.vertices += r.count.vertices;
      totals_.normals += r.count.normals;
      totals_.texCoords += r.count.texCoords;
    }
    lists_.vertices.resize(totals_.vertices);
    lists_.normals.resize(totals_.normals);
    lists_.texCoords.resize(totals_.texCoords);
    ParallelFor(blocks.size(), 1, [&](size_t begin, size_t end) {
      for (size_t b = begin; b < end; ++b) ReadBlock(text, blocks[b], results_[b]);
    });
  }

  static void CountBlock(std::string_view text, const LineBlock& block, BlockLines& count) {
    std::string_view line, t, rest;
    for (LineCursor cursor = LineCursor::Slice(text, block); cursor.Next(line);) {
      switch (Classify(line, t, rest)) {
        case LineKind::Vertex: ++count.vertices; break;
        case LineKind::TexCoord: ++count.texCoords; break;
        case LineKind::Normal: ++count.normals; break;
        case LineKind::Face: ++count.faces; break;
        case LineKind::Polyline: ++count.lines; break;
        default: break;
      }
    }
  }

  void ReadBlock(std::string_view text, const LineBlock& block, BlockResult& r) {
    ValueCounts at = r.before;
    const ValueCounts end{r.before.vertices + r.count.vertices, r.before.normals + r.count.normals,
                          r.before.texCoords + r.count.texCoords};
    r.faces.starts.reserve(r.count.faces);
    r.faces.items.reserve(3 * r.count.faces);
    r.lines.starts.reserve(r.count.lines);
    BreakFolder breaks(r.breaks);
    std::string_view line, t, rest, token;
    size_t i = block.firstLine;
    for (LineCursor cursor = LineCursor::Slice(text, block); cursor.Next(line); ++i) {
      switch (Classify(line, t, rest)) {
        case LineKind::Vertex:
          if (at.vertices < end.vertices) lists_.vertices[at.vertices++] = ParseVec3d(From(t, 2), kBlankSet);
          break;
        case LineKind::TexCoord:
          if (at.texCoords < end.texCoords) lists_.texCoords[at.texCoords++] = ParseVec2d(From(t, 3), kBlankSet);
          break;
        case LineKind::Normal:
          if (at.normals < end.normals) lists_.normals[at.normals++] = ParseVec3d(From(t, 3), kBlankSet);
          break;
        case LineKind::Face:
          r.faces.starts.push_back(static_cast<uint32_t>(r.faces.items.size()));
          while (NextToken(rest, kBlankSet, token)) {
            const Vec3i c = ParseFaceCorner(token);
            r.faces.items.push_back(CornerIdx{ResolveIndex(c.x, at.vertices), ResolveIndex(c.y, at.normals),
                                              ResolveIndex(c.z, at.texCoords)});
          }
          break;
        case LineKind::Polyline:
          ReadPolyline(rest, at.vertices, r.lines);
          break;
        case LineKind::Object:
          breaks.Add({BreakKind::Object, TrimView(From(t, 1)), i, r.faces.Runs(), r.lines.Runs(), at});
          break;
        case LineKind::Group:
          breaks.Add({BreakKind::Group, TrimView(From(t, 1)), i, r.faces.Runs(), r.lines.Runs(), at});
          break;
        case LineKind::UseMaterial:
          if (!NextToken(rest, kBlankSet, token)) token = " ";
          breaks.Add({BreakKind::Material, token, i, r.faces.Runs(), r.lines.Runs(), at});
          break;
        case LineKind::Library:
          if (!r.hasLibrary) r.library = TrimView(From(t, 6));
          r.hasLibrary = true;
          break;
        case LineKind::Material:
          r.materialLines.push_back(t);
          break;
        case LineKind::Other:
          break;
      }
    }
  }

  // The first number and then every second one: "l 1/ 2/ 2/ 3/" gives 1 2 3;
  // an odd last number is dropped.
  static void ReadPolyline(std::string_view rest, size_t vertexCount, RunList<int32_t>& lines) {
    lines.starts.push_back(static_cast<uint32_t>(lines.items.size()));
    std::string_view token;
    int32_t first = 0;
    for (size_t k = 0; NextToken(rest, kBlankSet, token); ++k) {
      const int32_t n = ReadInt32(token);
      if (k == 0) {
        first = n;
        continue;
      }
      if (k % 2 == 0) continue;
      if (k == 1) lines.items.push_back(ResolveIndex(first, vertexCount));
      lines.items.push_back(ResolveIndex(n, vertexCount));
    }
  }

  void ReadMaterials() {
    Text library;
    bool named = false;
    std::vector<std::string_view> materialLines;
    for (const BlockResult& r : results_) {
      if (r.hasLibrary && !named) {
        library = Text(r.library);
        named = true;
      }
      materialLines.insert(materialLines.end(), r.materialLines.begin(), r.materialLines.end());
    }
    const Text libPath = LibraryPath(library, path_);
    if (SameFile(libPath, path_)) {
      materials_ = ParseMaterials(ListLines(materialLines));
    } else {
      TextFile lib;
      lib.Load(libPath);
      materials_ = ParseMaterials(LineCursor(lib.RawText()));
    }
    for (size_t k = 0; k < materials_.size(); ++k) materialIndex_.try_emplace(materials_[k].name, k);
  }

  // A part break line, as the reading of the lines in order meets it.
  void Break(const BreakLine& line) {
    const auto i = static_cast<int32_t>(line.line);
    switch (line.kind) {
      case BreakKind::Object:
        if (!pending_.Empty()) Flush(BreakKind::Object, i, line.counts);
        objectName_ = Text(line.name);
        break;
      case BreakKind::Group:
        if (line.name != groupName_ && !pending_.Empty()) Flush(BreakKind::Group, i, line.counts);
        groupName_ = Text(line.name);
        break;
      case BreakKind::Material: {
        if (!pending_.Empty()) Flush(BreakKind::Material, i, line.counts);
        const auto found = materialIndex_.find(Text(line.name));
        if (found != materialIndex_.end())
          current_.Assign(materials_[found->second]);
        else
          current_.SetColor(PaletteColor16(i));
        break;
      }
    }
  }

  void Flush(BreakKind kind, int32_t i, const ValueCounts& counts) {
    Gons part = builder_.Build(lists_.vertices, lists_.normals, lists_.texCoords, counts, pending_,
                               groupName_.empty() ? objectName_ : groupName_, lean_);
    if (kind == BreakKind::Material || !current_.name.empty()) {
      part.SetName(current_.name);
      part.SetColor(current_.color);
    } else {
      part.SetColor(PaletteColor16(kind == BreakKind::Object ? i : static_cast<int32_t>(model_.size())));
    }
    if (!current_.texture.empty()) part.SetTexture(TexturePath(current_.texture));
    KeepPart(model_, std::move(part));
    pending_.Clear();
  }

  // Each reference is looked up once per file.
  const Text& TexturePath(const Text& reference) {
    auto it = textures_.find(reference);
    if (it == textures_.end()) it = textures_.emplace(reference, FindReferencedFile(path_, reference)).first;
    return it->second;
  }

  ModelSource& source_;
  Text path_;
  bool lean_;
  size_t blockBytes_;
  std::vector<BlockResult> results_;
  ValueLists lists_;
  ValueCounts totals_;
  Pending pending_;
  std::vector<GonsMtl> materials_;
  std::unordered_map<Text, size_t> materialIndex_;
  std::unordered_map<Text, Text> textures_;
  GonsMtl current_;
  Text objectName_;
  Text groupName_;
  PartBuilder builder_;
  GonsA model_;
};

}  // namespace

GonsA OBJ_ToGonsA(const Text& path) {
  ModelSource source(path);
  return OBJ_ToGonsA(source);
}

GonsA OBJ_ToGonsA(ModelSource& source) { return OBJ_ToGonsA(source, ReadOptions{}); }

GonsA OBJ_ToGonsA(ModelSource& source, const ReadOptions& options) {
  return OBJ_ToGonsA(source, options, kBlockBytes);
}

GonsA OBJ_ToGonsA(ModelSource& source, const ReadOptions& options, size_t blockBytes) {
  return ObjReader(source, options, blockBytes).Read();
}

std::vector<GonsMtl> ReadMTL(const TextList& objLines, const Text& objPath) {
  const Text libPath = LibraryPath(FindLibraryName(ListLines(objLines)), objPath);
  TextFile lib;
  lib.Load(libPath);
  return ParseMaterials(LineCursor(lib.RawText()));
}

Vec3i ParseFaceCorner(std::string_view token) {
  // Pieces cut at "/" as the library's Split cuts them: empty pieces kept, a
  // piece that starts with a quote running to its closing quote.
  std::string_view piece[3];
  size_t count = 0, pos = 0;
  while (count < 3 && pos < token.size()) {
    size_t from = pos;
    const char c = token[pos];
    if (c == '"' || c == '\'') {
      const size_t close = token.find(c, pos + 1);
      if (close == std::string_view::npos) {
        piece[count++] = token.substr(pos);
        break;
      }
      from = close + 1;
    }
    const size_t slash = token.find('/', from);
    if (slash == std::string_view::npos) {
      piece[count++] = token.substr(pos);
      break;
    }
    piece[count++] = token.substr(pos, slash - pos);
    pos = slash + 1;
  }
  return Vec3i(ReadInt32(piece[0]), ReadInt32(piece[2]), ReadInt32(piece[1]));
}

std::vector<Vec3i> ParseFaceCorners(const TextList& tokens) {
  std::vector<Vec3i> out;
  out.reserve(tokens.size());
  for (const Text& token : tokens) out.push_back(ParseFaceCorner(token));
  return out;
}

std::vector<Vec2i> ParseLinePairs(const TextList& tokens) {
  std::vector<Vec2i> out;
  for (size_t k = 0; k + 1 < tokens.size(); k += 2) out.push_back(Vec2i{ReadInt32(tokens[k]), ReadInt32(tokens[k + 1])});
  return out;
}

Gons BuildGons(const std::vector<Vec3d>& vertices, const std::vector<Vec3d>& normals,
               const std::vector<Vec2d>& texCoords, const FaceList& faces, const PolylineList& lines,
               const Text& objectName, const Text& groupName) {
  RunList<CornerIdx> faceRuns;
  for (const Face& face : faces) {
    faceRuns.starts.push_back(static_cast<uint32_t>(faceRuns.items.size()));
    faceRuns.items.insert(faceRuns.items.end(), face.begin(), face.end());
  }
  RunList<int32_t> lineRuns;
  for (const Polyline& line : lines) {
    lineRuns.starts.push_back(static_cast<uint32_t>(lineRuns.items.size()));
    lineRuns.items.insert(lineRuns.items.end(), line.begin(), line.end());
  }
  Pending pending;
  pending.Add({&faceRuns, 0, faceRuns.Runs(), &lineRuns, 0, lineRuns.Runs(), false});
  const ValueCounts counts{vertices.size(), normals.size(), texCoords.size()};
  return PartBuilder().Build(vertices, normals, texCoords, counts, pending,
                             groupName.empty() ? objectName : groupName, false);
}

int32_t PaletteColor16(int32_t index) {
  const int32_t bright = (index & 8) ? index : 0;
  const int32_t red = (bright & 1) ? 255 : 128;
  const int32_t green = (bright & 2) ? 255 : 128;
  const int32_t blue = (bright & 4) ? 255 : 128;
  return red + 256 * green + 65536 * blue;
}
