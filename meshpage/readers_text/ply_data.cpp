#include "meshpage/readers_text/ply_data.h"

#include <algorithm>
#include <initializer_list>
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

bool HasRole(const std::vector<PlyColumn>& columns, std::initializer_list<PlyRole> roles) {
  for (const PlyColumn& column : columns)
    if (std::find(roles.begin(), roles.end(), column.role) != roles.end()) return true;
  return false;
}

// What the lines of the vertex and face elements fill.
class LineReader {
 public:
  LineReader(const PlyHeader& header, bool normals) {
    const size_t vertexElement = PLY_FindElement(header, "vertex");
    const size_t faceElement = PLY_FindElement(header, "face");
    const std::vector<uint64_t> ends = ElementEnds(header);
    vertices_ = RangeOf(ends, vertexElement);
    faces_ = RangeOf(ends, faceElement);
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
  uint64_t End() const { return std::max(vertices_.end, faces_.end); }

  // Room for count vertices.
  void SizeVertices(PlyData& data, size_t count) const {
    data.positions.resize(count);
    if (normals_) data.normals.resize(count);
    if (colors_) data.colors.resize(count);
  }

  // Data line k: a vertex goes to its place in data, a face after those in faces.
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
      if (!PLY_ReadFaceInto(faceColumns_, line, faces.indices, faces.texcoords, texnumber)) ++faces.cutShort;
      faces.indexEnds.push_back(faces.indices.size());
      if (texcoords_) faces.texcoordEnds.push_back(faces.texcoords.size());
      if (texnumbers_) faces.texnumbers.push_back(texnumber);
    }
  }

 private:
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
    const uint64_t blockEnd = block.firstLine + block.lines;
    const bool any = (block.firstLine < vertices.end && blockEnd > vertices.begin) ||
                     (block.firstLine < faces.end && blockEnd > faces.begin);
    if (!any) return;
    uint64_t k = block.firstLine;
    ForEachLine(text, block.text, [&](std::string_view line) {
      if (!HasToken(line)) return;
      reader.Line(k++, line, data, block.faces);
    });
  });
  JoinFaces(blocks, data);
  return data;
}
