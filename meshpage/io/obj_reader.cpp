/*
 * Reads an OBJ model into a list of parts. The text comes from a ModelSource, and the material
 * library named by the first mtllib line is parsed first. Then each line is read in order into
 * global vertex, normal and texture-coordinate lists and a pending set of faces and polylines. An
 * object, group or material change flushes the pending set through PartBuilder, whose Compactors
 * copy into the part the values its indices use, renumbered. A file whose head holds none of
 * kHeadMarkers is rotated at the end.
 */
#include "meshpage/io/obj_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "lib/files/paths.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "lib/messages/message_base.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"

namespace {

// The size of the head searched for the markers; a head holding any of them leaves the model
// unrotated in Read.
constexpr size_t kHeadBytes = 16384;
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
  // Worked: x = 3 gives 2; x = -1 with count 5 gives -1 + 6 - 1 = 4, the last value; the 64-bit
  // sum and the clamp keep extreme values from wrapping.
  int64_t v = x;
  if (v < 0) v += static_cast<int64_t>(count) + 1;
  v -= 1;
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// A line source over a TextList, shaped like LineCursor.
class ListLines {
 public:
  // Keeps a reference to the list, so the list must outlive the cursor; Next hands out views into
  // its texts.
  explicit ListLines(const TextList& lines) : lines_(lines) {}
  bool Next(std::string_view& line) {
    if (i_ >= lines_.size()) return false;
    line = lines_[i_++];
    return true;
  }

 private:
  const TextList& lines_;
  size_t i_ = 0;
};

// The name after the first "mtllib" statement; empty without one.
template <class Lines>
Text FindLibraryName(Lines lines) {
  std::string_view line;
  while (lines.Next(line)) {
    const std::string_view t = TrimLeftView(line);
    // The first-character test skips most lines without tokenising them; the name is all of the
    // trimmed rest after the six letters, so a name holding spaces is kept whole.
    if (t.empty() || t[0] != 'm') continue;
    std::string_view rest = t, key;
    if (NextToken(rest, kBlankSet, key) && key == "mtllib") return Text(TrimView(From(t, 6)));
  }
  return Text();
}

template <class Lines>
std::vector<GonsMtl> ParseMaterials(Lines lines) {
  // m gathers one material; it is pushed only when the next newmtl starts or the lines end, and
  // only if it has a name.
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
      // A newmtl with no name is named " ", the name that ReadLine looks up for a usemtl with no
      // name.
      m.SetName(NextToken(rest, kBlankSet, next) ? Text(next) : Text(" "));
    } else if (key == "Kd") {
      // From(t, 3) skips "Kd" and one character; the three unit values become one packed colour
      // through ColorFromUnit.
      const Vec3d c = ParseVec3d(From(t, 3), kBlankSet);
      m.SetColor(ColorFromUnit(c.x, c.y, c.z));
    } else if (key == "map_Kd") {
      // A token must follow map_Kd, but the texture is the whole trimmed rest after the key,
      // spaces included.
      if (NextToken(rest, kBlankSet, next)) m.SetTexture(Text(TrimView(From(t, 6))));
    }
  }
  if (!m.name.empty()) out.push_back(m);
  return out;
}

// Where the library is: the name as it stands, then beside the OBJ file, else
// the OBJ file itself.
Text LibraryPath(const Text& lib, const Text& objPath) {
  // Without an mtllib line the OBJ text itself is the library; a name found neither as given nor
  // in ModelFolder(objPath) also falls back to the OBJ file.
  if (lib.empty()) return objPath;
  Text found = FindExistingPath(lib);
  if (found.empty()) found = FindExistingPath(ModelFolder(objPath) + lib);
  return found.empty() ? objPath : found;
}

// Texts equal after NormalizeSeparators count as the same file, so ReadMaterials parses the OBJ
// text it already holds instead of loading it again.
bool SameFile(const Text& a, const Text& b) { return a == b || NormalizeSeparators(a) == NormalizeSeparators(b); }

// The faces and polylines since the last part break, flat: corners and
// polyline entries in one list each, with the start of every face and polyline.
struct Pending {
  std::vector<CornerIdx> corners;
  std::vector<uint32_t> faceStarts;
  std::vector<int32_t> points;
  std::vector<uint32_t> lineStarts;

  bool Empty() const { return faceStarts.empty() && lineStarts.empty(); }
  void Clear() {
    corners.clear();
    faceStarts.clear();
    points.clear();
    lineStarts.clear();
  }
  // Worked: with faceStarts {0, 3} and 7 corners, face 0 spans corners 0–2 and face 1 spans
  // corners 3–6.
  size_t FaceEnd(size_t f) const { return f + 1 < faceStarts.size() ? faceStarts[f + 1] : corners.size(); }
  size_t LineEnd(size_t l) const { return l + 1 < lineStarts.size() ? lineStarts[l + 1] : points.size(); }
};

// A part's share of a global value list: the values its indices use, in
// order of first reference. Indices are renumbered one to one, so everything
// that only compares indices (normal calculation) or reads values through
// them (Pack) gives what it would give on the whole list: an index past the
// end stays past the end, a negative one stays, and a list that is not empty
// stays not empty.
template <class P>
class Compactor {
 public:
  // map_ and stamp_ only grow and are never cleared; bumping generation_ makes every old stamp
  // stale at once, and when the counter wraps to 0 all stamps are zeroed so an old one cannot
  // match.
  void Begin(const std::vector<P>& global) {
    global_ = &global;
    size_ = global.size();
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
  }
  // Negative indices, and all indices of an empty global list, are left as they are; an index past
  // the end gets the next slot in beyond_ the first time it is seen.
  void Note(int32_t i) {
    if (size_ == 0 || i < 0) return;
    const size_t u = static_cast<size_t>(i);
    if (u < size_) {
      if (stamp_[u] != generation_) {
        stamp_[u] = generation_;
        map_[u] = static_cast<int32_t>(local_.size());
        local_.push_back((*global_)[u]);
      }
    } else {
      beyond_.try_emplace(i, static_cast<int32_t>(beyond_.size()));
    }
  }
  // Must follow every Note and precede every Map: localSize_ is where indices past the end are
  // numbered from.
  void Finish() {
    if (size_ > 0 && local_.empty()) local_.push_back(P{});  // unused; keeps the list non-empty
    localSize_ = static_cast<int32_t>(local_.size());
  }
  // Worked: a global list of 10 with notes 7, 3, 7, 12 gives local {g[7], g[3]}, so Map(7) = 0,
  // Map(3) = 1 and Map(12) = 2 + 0 = 2, past the local end as 12 was past the global one; every
  // index mapped must have been noted since Begin.
  int32_t Map(int32_t i) const {
    if (size_ == 0 || i < 0) return i;
    const size_t u = static_cast<size_t>(i);
    return u < size_ ? map_[u] : localSize_ + beyond_.at(i);
  }
  std::vector<P> Take() { return std::move(local_); }

 private:
  const std::vector<P>* global_ = nullptr;
  size_t size_ = 0;
  std::vector<int32_t> map_;
  std::vector<uint32_t> stamp_;
  uint32_t generation_ = 0;
  std::vector<P> local_;
  std::unordered_map<int32_t, int32_t> beyond_;
  int32_t localSize_ = 0;
};

// Keeps its three Compactors between Build calls, so their map and stamp arrays are reused from
// part to part.
class PartBuilder {
 public:
  Gons Build(const std::vector<Vec3d>& vertices, const std::vector<Vec3d>& normals,
             const std::vector<Vec2d>& texCoords, const Pending& pending, const Text& objectName,
             const Text& groupName) {
    v_.Begin(vertices);
    n_.Begin(normals);
    t_.Begin(texCoords);
    // Every index, corners and polyline points alike, is noted before any is mapped, so each local
    // list and localSize_ is final when Map runs.
    for (const CornerIdx& c : pending.corners) {
      v_.Note(c.vertex);
      n_.Note(c.normal);
      t_.Note(c.texCoord);
    }
    for (int32_t p : pending.points) v_.Note(p);
    v_.Finish();
    n_.Finish();
    t_.Finish();

    Gons part;
    part.faces.resize(pending.faceStarts.size());
    for (size_t f = 0; f < pending.faceStarts.size(); ++f) {
      Face& face = part.faces[f];
      const size_t end = pending.FaceEnd(f);
      face.reserve(end - pending.faceStarts[f]);
      for (size_t k = pending.faceStarts[f]; k < end; ++k) {
        const CornerIdx& c = pending.corners[k];
        face.push_back(CornerIdx{v_.Map(c.vertex), n_.Map(c.normal), t_.Map(c.texCoord)});
      }
    }
    part.lines.resize(pending.lineStarts.size());
    for (size_t l = 0; l < pending.lineStarts.size(); ++l) {
      Polyline& line = part.lines[l];
      const size_t end = pending.LineEnd(l);
      for (size_t k = pending.lineStarts[l]; k < end; ++k) line.push_back(v_.Map(pending.points[k]));
    }
    part.vertices = v_.Take();
    part.normals = n_.Take();
    part.texCoords = t_.Take();
    // A group name wins over the object name; Flush may give the part another name afterwards.
    part.SetName(groupName.empty() ? objectName : groupName);
    // Normals are calculated only when no vn line came before this flush; the compacted normal
    // list is then empty.
    if (normals.empty()) CalcNormal(part, 30);
    Pack(part);
    return part;
  }

 private:
  Compactor<Vec3d> v_;
  Compactor<Vec3d> n_;
  Compactor<Vec2d> t_;
};

// What caused a flush; it decides the part's name and colour in Flush, and the end of the file
// flushes as Material.
enum class BreakKind { Object, Group, Material };

// One reader per read: the global lists and the pending set carry over from line to line, so lines
// must be read in file order.
class ObjReader {
 public:
  explicit ObjReader(ModelSource& source) : source_(source), path_(source.Path()) {}

  GonsA Read() {
    const Text head = DecodeText(source_.Head(kHeadBytes));
    bool turn = true;
    for (std::string_view marker : kHeadMarkers)
      if (head.find(marker) != Text::npos) turn = false;

    const auto meter = MakeMeter("Import OBJ ...", 10);
    const std::string_view text = source_.DecodedText();
    // Only the text is read from here on: the bytes' memory goes back.
    source_.KeepTextOnly();
    size_t lineCount = 0;
    std::string_view line;
    // Lines are counted in a pass of their own to give the meter its total; a text without lines
    // gives an empty model.
    for (LineCursor counter(text); counter.Next(line);) ++lineCount;
    if (lineCount == 0) return GonsA();
    if (lineCount >= 10) meter->SetTotal(static_cast<uint32_t>(std::min<size_t>(lineCount, UINT32_MAX)));

    ReadMaterials(text);
    // With two or more materials the first is current before any usemtl; otherwise current has no
    // name and the colour (1.1, 1.1, 1.1), which UnitToByte holds at 255 in each channel
    // (trunc(281.6) = 281 > 255).
    if (materials_.size() >= 2) {
      current_ = materials_[0];
    } else {
      current_.Clear();
      current_.SetColor(ColorFromUnit(1.1, 1.1, 1.1));
    }

    int32_t i = 0;
    // i is the 0-based line number; it picks palette colours in ReadLine and Flush.
    for (LineCursor cursor(text); cursor.Next(line); ++i) {
      meter->Step();
      ReadLine(line, i);
    }
    // What is left is flushed as a Material break, so it takes current's name and colour.
    if (!pending_.Empty()) Flush(BreakKind::Material, i);

    model_.SetName(path_.c_str());
    if (turn) model_ = RotateGonsA(model_, Vec3d(std::numbers::pi / 2, 0, 0));
    return std::move(model_);
  }

 private:
  void ReadMaterials(std::string_view objText) {
    const Text libPath = LibraryPath(FindLibraryName(LineCursor(objText)), path_);
    // When the library is the OBJ file itself, its text is parsed again for materials;
    // ParseMaterials passes over its geometry lines.
    if (SameFile(libPath, path_)) {
      materials_ = ParseMaterials(LineCursor(objText));
    } else {
      TextFile lib;
      lib.Load(libPath);
      materials_ = ParseMaterials(LineCursor(lib.RawText()));
    }
    // try_emplace keeps the first of two materials with the same name.
    for (size_t k = 0; k < materials_.size(); ++k) materialIndex_.try_emplace(materials_[k].name, k);
  }

  void ReadLine(std::string_view line, int32_t i) {
    const std::string_view t = TrimLeftView(line);
    if (t.empty() || t[0] == '#') return;
    std::string_view rest = t, key;
    if (!NextToken(rest, kBlankSet, key)) return;
    if (key == "v") {
      // From(t, 2) and From(t, 3) skip the key and the one character after it.
      vertices_.push_back(ParseVec3d(From(t, 2), kBlankSet));
    } else if (key == "vt") {
      texCoords_.push_back(ParseVec2d(From(t, 3), kBlankSet));
    } else if (key == "vn") {
      normals_.push_back(ParseVec3d(From(t, 3), kBlankSet));
    } else if (key == "f") {
      // Each corner is resolved against the list sizes at this line, so a negative index counts
      // back from the values read so far, not from the whole file.
      pending_.faceStarts.push_back(static_cast<uint32_t>(pending_.corners.size()));
      std::string_view token;
      while (NextToken(rest, kBlankSet, token)) {
        // ParseFaceCorner gives (vertex, normal, texture) in that order, though the file writes
        // vertex/texture/normal.
        const Vec3i c = ParseFaceCorner(token);
        pending_.corners.push_back(CornerIdx{ResolveIndex(c.x, vertices_.size()), ResolveIndex(c.y, normals_.size()),
                                             ResolveIndex(c.z, texCoords_.size())});
      }
    } else if (key == "l") {
      ReadPolyline(rest);
    } else if (key == "o") {
      // An object line flushes only when faces or polylines are pending; the name is the whole
      // trimmed rest of the line.
      if (!pending_.Empty()) Flush(BreakKind::Object, i);
      objectName_ = Text(TrimView(From(t, 1)));
    } else if (key == "g") {
      const std::string_view g = TrimView(From(t, 1));
      // A group line that repeats the current name, or comes with nothing pending, only sets the
      // name, so a repeated group line does not split a part.
      if (g != groupName_ && !pending_.Empty()) Flush(BreakKind::Group, i);
      groupName_ = Text(g);
    } else if (key == "usemtl") {
      if (!pending_.Empty()) Flush(BreakKind::Material, i);
      std::string_view wanted;
      if (!NextToken(rest, kBlankSet, wanted)) wanted = " ";
      const auto found = materialIndex_.find(Text(wanted));
      // An unknown material changes only the colour, to the palette colour of this line number;
      // current keeps its name and texture.
      if (found != materialIndex_.end())
        current_.Assign(materials_[found->second]);
      else
        current_.SetColor(PaletteColor16(i));
    }
  }

  // Worked: "l 1 2 3 4" gives two pairs, so the points are the first number and every second one
  // after it: 1, 2, 4, resolved to 0, 1, 3; "l 1" still opens a polyline, an empty one.
  void ReadPolyline(std::string_view rest) {
    numbers_.clear();
    std::string_view token;
    while (NextToken(rest, kBlankSet, token)) numbers_.push_back(ReadInt32(token));
    pending_.lineStarts.push_back(static_cast<uint32_t>(pending_.points.size()));
    const size_t pairs = numbers_.size() / 2;
    if (pairs == 0) return;
    pending_.points.push_back(ResolveIndex(numbers_[0], vertices_.size()));
    for (size_t k = 0; k < pairs; ++k) pending_.points.push_back(ResolveIndex(numbers_[2 * k + 1], vertices_.size()));
  }

  // A material break, or a current material with a name, gives the part current's name and colour;
  // otherwise an object break is coloured by its line number and a group break by the number of
  // parts so far.
  void Flush(BreakKind kind, int32_t i) {
    Gons part = builder_.Build(vertices_, normals_, texCoords_, pending_, objectName_, groupName_);
    if (kind == BreakKind::Material || !current_.name.empty()) {
      part.SetName(current_.name);
      part.SetColor(current_.color);
    } else {
      part.SetColor(PaletteColor16(kind == BreakKind::Object ? i : static_cast<int32_t>(model_.size())));
    }
    if (!current_.texture.empty()) part.SetTexture(TexturePath(current_.texture));
    model_.push_back(std::move(part));
    pending_.Clear();
  }

  // Each reference is looked up once per file.
  const Text& TexturePath(const Text& reference) {
    // A reference is resolved by FindReferencedFile only the first time; later parts reuse the
    // stored path.
    auto it = textures_.find(reference);
    if (it == textures_.end()) it = textures_.emplace(reference, FindReferencedFile(path_, reference)).first;
    return it->second;
  }

  ModelSource& source_;
  Text path_;
  std::vector<Vec3d> vertices_;
  std::vector<Vec3d> normals_;
  std::vector<Vec2d> texCoords_;
  Pending pending_;
  std::vector<int32_t> numbers_;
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

// Makes a source of its own for callers that have only a path.
GonsA OBJ_ToGonsA(const Text& path) {
  ModelSource source(path);
  return OBJ_ToGonsA(source);
}

GonsA OBJ_ToGonsA(ModelSource& source) { return ObjReader(source).Read(); }

// Unlike ReadMaterials, it always loads the library through TextFile, even when the lookup falls
// back to the OBJ path.
std::vector<GonsMtl> ReadMTL(const TextList& objLines, const Text& objPath) {
  const Text libPath = LibraryPath(FindLibraryName(ListLines(objLines)), objPath);
  TextFile lib;
  lib.Load(libPath);
  return ParseMaterials(LineCursor(lib.RawText()));
}

// Worked: "1/2/3" cuts into "1", "2", "3" and gives (1, 3, 2); "1/2/3/4" stops after three pieces,
// the third being "3"; "5" leaves pieces 1 and 2 as empty views.
Vec3i ParseFaceCorner(std::string_view token) {
  // Pieces cut at "/" as the library's Split cuts them: empty pieces kept, a
  // piece that starts with a quote running to its closing quote.
  std::string_view piece[3];
  size_t count = 0, pos = 0;
  while (count < 3 && pos < token.size()) {
    size_t from = pos;
    const char c = token[pos];
    // The slash search starts after the closing quote, so a slash inside quotes does not cut;
    // without a closing quote the rest of the token is one piece.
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

// Tokens are taken two at a time; an odd last token is dropped.
std::vector<Vec2i> ParseLinePairs(const TextList& tokens) {
  std::vector<Vec2i> out;
  for (size_t k = 0; k + 1 < tokens.size(); k += 2) out.push_back(Vec2i{ReadInt32(tokens[k]), ReadInt32(tokens[k + 1])});
  return out;
}

// Flattens faces and polylines that are already built into a Pending set, so callers get the same
// compaction, normals and packing as OBJ parts.
Gons BuildGons(const std::vector<Vec3d>& vertices, const std::vector<Vec3d>& normals,
               const std::vector<Vec2d>& texCoords, const FaceList& faces, const PolylineList& lines,
               const Text& objectName, const Text& groupName) {
  Pending pending;
  for (const Face& face : faces) {
    pending.faceStarts.push_back(static_cast<uint32_t>(pending.corners.size()));
    pending.corners.insert(pending.corners.end(), face.begin(), face.end());
  }
  for (const Polyline& line : lines) {
    pending.lineStarts.push_back(static_cast<uint32_t>(pending.points.size()));
    pending.points.insert(pending.points.end(), line.begin(), line.end());
  }
  return PartBuilder().Build(vertices, normals, texCoords, pending, objectName, groupName);
}

uint8_t UnitToByte(double d) {
  // Truncation toward zero; a value outside the 32-bit range gives the
  // processor's "integer indefinite" (the most negative value), as on x86.
  const double t = std::trunc(d * 256.0);
  int32_t whole = std::numeric_limits<int32_t>::min();
  if (t >= -2147483648.0 && t < 2147483648.0) whole = static_cast<int32_t>(t);
  const auto low16 = static_cast<uint16_t>(whole);
  // Worked: 0.5 gives trunc(128.0) = 128; 1.0 gives 256, held at 255 here.
  return low16 > 255 ? 255 : static_cast<uint8_t>(low16);
}

int32_t ColorFromUnit(double r, double g, double b) {
  // Red takes the low byte: ColorFromUnit(1, 0, 0) gives 255.
  return UnitToByte(r) + 256 * UnitToByte(g) + 65536 * UnitToByte(b);
}

// Only an index with the bit of value 8 set can brighten a channel, through its bits of value 1, 2
// and 4: index 9 gives red 255 with green and blue 128, and index 3 gives 128 in all three.
int32_t PaletteColor16(int32_t index) {
  const int32_t bright = (index & 8) ? index : 0;
  const int32_t red = (bright & 1) ? 255 : 128;
  const int32_t green = (bright & 2) ? 255 : 128;
  const int32_t blue = (bright & 4) ? 255 : 128;
  return red + 256 * green + 65536 * blue;
}
