#include "meshpage/readers_text/obj_blocks.h"

#include <algorithm>
#include <limits>

#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/parallel_blocks.h"

namespace obj {

namespace {

// A 1-based file index (negative: counted back from the end of a list of
// count values) as a 0-based index; 0 (missing) gives -1.
int32_t ResolveIndex(int32_t x, size_t count) {
  int64_t v = x;
  if (v < 0) v += static_cast<int64_t>(count) + 1;
  v -= 1;
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// What a line of the OBJ text is, by its first word. t is the line without
// the blanks before it, rest what follows the word.
enum class LineKind { Other, Vertex, TexCoord, Normal, Face, Polyline, Object, Group, UseMaterial, Library, Material };

LineKind Classify(std::string_view line, std::string_view& t, std::string_view& rest) {
  t = TrimCSpaceLeft(line);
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

void CountBlock(std::string_view text, const LineBlock& block, BlockLines& count) {
  std::string_view line, t, rest;
  for (ContinuedLines lines(LineCursor::Slice(text, block)); lines.Next(line);) {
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

// The first number and then every second one: "l 1/ 2/ 2/ 3/" gives 1 2 3;
// an odd last number is dropped.
void ReadPolyline(std::string_view rest, size_t vertexCount, RunList<int32_t>& lines) {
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

void ReadBlock(std::string_view text, const LineBlock& block, BlockResult& r, ValueLists& lists) {
  ValueCounts at = r.before;
  const ValueCounts end{r.before.vertices + r.count.vertices, r.before.normals + r.count.normals,
                        r.before.texCoords + r.count.texCoords};
  r.faces.starts.reserve(r.count.faces);
  r.faces.items.reserve(3 * r.count.faces);
  r.lines.starts.reserve(r.count.lines);
  BreakFolder breaks(r.breaks);
  std::string_view line, t, rest, token;
  size_t i = block.firstLine, fileLines = 0;
  // What the block keeps of a line: a line that went on lies in the cursor's
  // room, which the next line takes, so the part kept is copied.
  auto keep = [&](std::string_view part) -> std::string_view {
    return fileLines > 1 ? r.joined.emplace_front(part) : part;
  };
  for (ContinuedLines lines(LineCursor::Slice(text, block)); lines.Next(line, fileLines); i += fileLines) {
    switch (Classify(line, t, rest)) {
      case LineKind::Vertex:
        if (at.vertices < end.vertices)
          lists.vertices[at.vertices++] = ParseVec3d(From(t, 2), kBlankSet, DecimalForms::kCoordinate);
        break;
      case LineKind::TexCoord:
        if (at.texCoords < end.texCoords) lists.texCoords[at.texCoords++] = ParseVec2d(From(t, 3), kBlankSet);
        break;
      case LineKind::Normal:
        if (at.normals < end.normals) lists.normals[at.normals++] = ParseVec3d(From(t, 3), kBlankSet);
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
        breaks.Add({BreakKind::Object, keep(TrimCSpace(From(t, 1))), i, r.faces.Runs(), r.lines.Runs(), at});
        break;
      case LineKind::Group:
        breaks.Add({BreakKind::Group, keep(TrimCSpace(From(t, 1))), i, r.faces.Runs(), r.lines.Runs(), at});
        break;
      case LineKind::UseMaterial:
        if (!NextToken(rest, kBlankSet, token)) token = " ";
        breaks.Add({BreakKind::Material, keep(token), i, r.faces.Runs(), r.lines.Runs(), at});
        break;
      case LineKind::Library:
        if (!r.hasLibrary) r.library = keep(TrimCSpace(From(t, 6)));
        r.hasLibrary = true;
        break;
      case LineKind::Material:
        r.materialLines.push_back(keep(t));
        break;
      case LineKind::Other:
        break;
    }
  }
}

// The line goes on in the next one. Only a line that ends in the byte is
// looked at whole.
bool GoesOn(std::string_view line) {
  return !line.empty() && line.back() == '\\' && LastChar(Text(line)) == '\\';
}

}  // namespace

void ContinuedLines::GoOn(std::string_view& line, size_t& fileLines) {
  if (!GoesOn(line)) return;
  std::string_view more;
  // The file's last line goes on into nothing: it ends before its backslash.
  if (!cursor_.Next(more)) {
    line.remove_suffix(1);
    return;
  }
  joined_.assign(line.substr(0, line.size() - 1)).push_back(' ');
  for (;;) {
    ++fileLines;
    if (!GoesOn(more)) {
      joined_.append(more);
      break;
    }
    joined_.append(more.substr(0, more.size() - 1)).push_back(' ');
    if (!cursor_.Next(more)) break;
  }
  line = joined_;
}

std::vector<LineBlock> CutBlocks(std::string_view text, size_t bytes) {
  std::vector<LineBlock> blocks = CutLineBlocks(text, bytes);
  // The last character of a block's last line stands before its line end
  // (CR LF, or one byte); for an empty line that is a byte of the line end
  // before it, never a backslash.
  std::vector<LineBlock> whole;
  whole.reserve(blocks.size());
  for (const LineBlock& block : blocks) {
    if (!whole.empty()) {
      LineBlock& last = whole.back();
      const size_t end = last.end;
      const size_t before = end >= 2 && text[end - 1] == '\n' && text[end - 2] == '\r' ? 3 : 2;
      if (end >= before && text[end - before] == '\\') {
        last.end = block.end;
        last.lines += block.lines;
        continue;
      }
    }
    whole.push_back(block);
  }
  return whole;
}

void ReadBlocks(std::string_view text, const std::vector<LineBlock>& blocks, BlockReading& reading) {
  std::vector<BlockResult>& results = reading.results;
  ValueCounts& totals = reading.totals;
  ValueLists& lists = reading.lists;
  results.resize(blocks.size());
  ParallelFor(blocks.size(), 1, [&](size_t begin, size_t end) {
    for (size_t b = begin; b < end; ++b) CountBlock(text, blocks[b], results[b].count);
  });
  for (BlockResult& r : results) {
    r.before = totals;
    totals.vertices += r.count.vertices;
    totals.normals += r.count.normals;
    totals.texCoords += r.count.texCoords;
  }
  lists.vertices.resize(totals.vertices);
  lists.normals.resize(totals.normals);
  lists.texCoords.resize(totals.texCoords);
  ParallelFor(blocks.size(), 1, [&](size_t begin, size_t end) {
    for (size_t b = begin; b < end; ++b) ReadBlock(text, blocks[b], results[b], lists);
  });
}

}  // namespace obj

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
