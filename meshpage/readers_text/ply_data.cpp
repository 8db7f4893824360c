#include "meshpage/readers_text/ply_data.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/parallel_blocks.h"

namespace {

bool HasToken(std::string_view line) {
  for (char c : line)
    if (!kBlankSet.Has(c)) return true;
  return false;
}

// The data lines' numbers (counting lines that hold a token) of one element.
struct LineRange {
  uint64_t begin = 0, end = 0;
  bool Has(uint64_t k) const { return k >= begin && k < end; }
};

// The end of each element's lines: the counts summed in declared order (a
// sum beyond 64 bits reads as the largest number: no file has that many lines).
std::vector<uint64_t> ElementEnds(const PlyHeader& header) {
  std::vector<uint64_t> ends;
  ends.reserve(header.elements.size());
  DeclaredCount sum;
  for (const PlyElement& element : header.elements) ends.push_back((sum += element.count).value);
  return ends;
}

LineRange RangeOf(const std::vector<uint64_t>& ends, size_t element) {
  if (element >= ends.size()) return LineRange{};
  return LineRange{element == 0 ? 0 : ends[element - 1], ends[element]};
}

void AddPassed(std::vector<PlyData::Passed>& passed, const PlyData::Passed& more) {
  if (!passed.empty() && passed.back().element == more.element) {
    passed.back().entries += more.entries;
    passed.back().strips += more.strips;
  } else {
    passed.push_back(more);
  }
}

bool HasRole(const std::vector<PlyColumn>& columns, std::initializer_list<PlyRole> roles) {
  for (const PlyColumn& column : columns)
    if (std::find(roles.begin(), roles.end(), column.role) != roles.end()) return true;
  return false;
}

// What the lines of the vertex and face elements fill, and the tallies of
// the other elements' lines.
class LineReader {
 public:
  LineReader(const PlyHeader& header, bool normals) : ends_(ElementEnds(header)) {
    const size_t vertexElement = PLY_FindElement(header, "vertex");
    const size_t faceElement = PLY_FindElement(header, "face");
    vertices_ = RangeOf(ends_, vertexElement);
    faces_ = RangeOf(ends_, faceElement);
    for (size_t e = 0; e < header.elements.size(); ++e)
      if (header.elements[e].name == "tristrips") strips_.emplace_back(e, PLY_FaceColumns(header.elements[e]));
    if (vertexElement < header.elements.size()) vertexColumns_ = PLY_VertexColumns(header.elements[vertexElement]);
    if (faceElement < header.elements.size()) faceColumns_ = PLY_FaceColumns(header.elements[faceElement]);
    if (!normals)
      for (PlyColumn& column : vertexColumns_)
        if (column.role == PlyRole::kNx || column.role == PlyRole::kNy || column.role == PlyRole::kNz)
          column.role = PlyRole::kSkip;
    normals_ = HasRole(vertexColumns_, {PlyRole::kNx, PlyRole::kNy, PlyRole::kNz});
    colors_ = HasRole(vertexColumns_, {PlyRole::kRed, PlyRole::kGreen, PlyRole::kBlue, PlyRole::kAlpha});
    texcoords_ = HasRole(faceColumns_, {PlyRole::kTexcoord});
    texnumbers_ = HasRole(faceColumns_, {PlyRole::kTexnumber});
  }

  const LineRange& Vertices() const { return vertices_; }
  const LineRange& Faces() const { return faces_; }
  // The end of the last element's lines.
  uint64_t End() const { return ends_.empty() ? 0 : ends_.back(); }

  // Room for count vertices.
  void SizeVertices(PlyData& data, size_t count) const {
    data.positions.resize(count);
    if (normals_) data.normals.resize(count);
    if (colors_) data.colors.resize(count);
  }

  // Data line k: a vertex goes to its place in data, a face after those in
  // faces, a line of another element into the tallies of faces.
  void Line(uint64_t k, std::string_view line, PlyData& data, PlyData& faces) const {
    if (vertices_.Has(k)) {
      const size_t v = static_cast<size_t>(k - vertices_.begin);
      const PlyVertex vertex = PLY_ReadVertex(vertexColumns_, line);
      data.positions[v] = vertex.position;
      if (normals_) data.normals[v] = vertex.normal;
      if (colors_) data.colors[v] = vertex.color;
    } else if (faces_.Has(k)) {
      ++faces.faceLines;
      int32_t texnumber = -1;
      bool colored = false;
      if (!PLY_ReadFaceInto(faceColumns_, line, faces.indices, faces.texcoords, texnumber, &colored)) ++faces.cutShort;
      faces.faceColors += colored;
      faces.indexEnds.push_back(faces.indices.size());
      if (texcoords_) faces.texcoordEnds.push_back(faces.texcoords.size());
      if (texnumbers_) faces.texnumbers.push_back(texnumber);
    } else {
      Pass(k, line, faces);
    }
  }

 private:
  // A line of another element: counted, with its strips in a tristrips element.
  void Pass(uint64_t k, std::string_view line, PlyData& faces) const {
    const auto end = std::upper_bound(ends_.begin(), ends_.end(), k);
    if (end == ends_.end()) return;
    PlyData::Passed passed{static_cast<size_t>(end - ends_.begin()), 1, 0};
    const auto strips = std::lower_bound(strips_.begin(), strips_.end(), passed.element,
                                         [](const auto& s, size_t e) { return s.first < e; });
    if (strips != strips_.end() && strips->first == passed.element) passed.strips = PLY_CountStrips(strips->second, line);
    AddPassed(faces.passed, passed);
  }

  std::vector<uint64_t> ends_;
  std::vector<std::pair<size_t, std::vector<PlyColumn>>> strips_;  // the tristrips elements' columns
  LineRange vertices_, faces_;
  std::vector<PlyColumn> vertexColumns_, faceColumns_;
  bool normals_ = false, colors_ = false, texcoords_ = false, texnumbers_ = false;
};

struct Block {
  LineBlock text;          // its lines
  uint64_t firstLine = 0;  // the number of its first data line
  uint64_t lines = 0;      // its data lines
  PlyData faces;
};

// Calls f(line) for the lines of a block.
template <class F>
void ForEachLine(std::string_view text, const LineBlock& block, F&& f) {
  std::string_view line;
  for (LineCursor cursor = LineCursor::Slice(text, block); cursor.Next(line);) f(line);
}

// Puts the blocks' faces one after the other into data, on several threads.
void JoinFaces(std::vector<Block>& blocks, PlyData& data) {
  struct Start {
    size_t indices = 0, faces = 0, texcoords = 0, texcoordEnds = 0, texnumbers = 0;
  };
  std::vector<Start> starts(blocks.size() + 1);
  for (size_t b = 0; b < blocks.size(); ++b) {
    const PlyData& f = blocks[b].faces;
    starts[b + 1] = {starts[b].indices + f.indices.size(), starts[b].faces + f.indexEnds.size(),
                     starts[b].texcoords + f.texcoords.size(), starts[b].texcoordEnds + f.texcoordEnds.size(),
                     starts[b].texnumbers + f.texnumbers.size()};
    data.faceLines += f.faceLines;
    data.cutShort += f.cutShort;
    data.faceColors += f.faceColors;
    for (const PlyData::Passed& passed : f.passed) AddPassed(data.passed, passed);
  }
  const Start& total = starts.back();
  data.indices.resize(total.indices);
  data.indexEnds.resize(total.faces);
  data.texcoords.resize(total.texcoords);
  data.texcoordEnds.resize(total.texcoordEnds);
  data.texnumbers.resize(total.texnumbers);
  ParallelFor(blocks.size(), 1, [&](size_t b, size_t) {
    PlyData& f = blocks[b].faces;
    const Start& at = starts[b];
    std::copy(f.indices.begin(), f.indices.end(), data.indices.begin() + static_cast<ptrdiff_t>(at.indices));
    for (size_t i = 0; i < f.indexEnds.size(); ++i) data.indexEnds[at.faces + i] = at.indices + f.indexEnds[i];
    std::copy(f.texcoords.begin(), f.texcoords.end(), data.texcoords.begin() + static_cast<ptrdiff_t>(at.texcoords));
    for (size_t i = 0; i < f.texcoordEnds.size(); ++i)
      data.texcoordEnds[at.texcoordEnds + i] = at.texcoords + f.texcoordEnds[i];
    std::copy(f.texnumbers.begin(), f.texnumbers.end(), data.texnumbers.begin() + static_cast<ptrdiff_t>(at.texnumbers));
    f = PlyData();
  });
}

}  // namespace

// Runs on several threads: the blocks' data lines are counted, then read.
PlyData PLY_ReadData(std::string_view text, const PlyHeader& header, bool normals, size_t blockBytes) {
  const LineReader reader(header, normals);
  std::vector<Block> blocks;
  for (const LineBlock& lines : CutLineBlocks(text, blockBytes, std::min(header.dataOffset, text.size())))
    blocks.push_back(Block{lines, 0, 0, {}});
  ParallelFor(blocks.size(), 1, [&](size_t b, size_t) {
    Block& block = blocks[b];
    ForEachLine(text, block.text, [&](std::string_view line) { block.lines += HasToken(line); });
  });
  uint64_t lines = 0;
  for (Block& block : blocks) {
    block.firstLine = lines;
    lines += block.lines;
  }

  PlyData data;
  const LineRange& vertices = reader.Vertices();
  reader.SizeVertices(data, static_cast<size_t>(std::min(vertices.end, std::max(lines, vertices.begin)) - vertices.begin));
  const LineRange& faces = reader.Faces();
  // Each block's face lists get room they cannot outgrow (an index takes two
  // bytes at least), taken here so that the memory goes back to the common
  // pool when they are joined; only the pages written are ever touched.
  for (Block& block : blocks) {
    const uint64_t blockEnd = block.firstLine + block.lines;
    if (block.firstLine < faces.end && blockEnd > faces.begin) {
      block.faces.indices.reserve((block.text.end - block.text.begin) / 2 + 1);
      block.faces.indexEnds.reserve(
          static_cast<size_t>(std::min(blockEnd, faces.end) - std::max(block.firstLine, faces.begin)));
    }
  }
  ParallelFor(blocks.size(), 1, [&](size_t b, size_t) {
    Block& block = blocks[b];
    if (block.lines == 0 || block.firstLine >= reader.End()) return;
    uint64_t k = block.firstLine;
    ForEachLine(text, block.text, [&](std::string_view line) {
      if (!HasToken(line)) return;
      reader.Line(k++, line, data, block.faces);
    });
  });
  JoinFaces(blocks, data);
  return data;
}
