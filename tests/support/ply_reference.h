// The data lines of an ASCII PLY text read one after the other on one thread:
// the reference PLY_ReadData's block reading is checked against.
//
//   const PlyData expected = testsupport::PLY_ReadDataInOrder(text, header, normals);
//
// Built from the reader's per-line pieces alone (PLY_ReadVertex,
// PLY_ReadFaceInto), so it shares no code with the blocks, their line counts
// or the joining of their faces. Header only, for meshpage's tests and fuzz
// targets (the test support library links no reader).
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/text_file.h"
#include "meshpage/readers_text/ply.h"
#include "meshpage/readers_text/ply_data.h"

namespace testsupport {

inline PlyData PLY_ReadDataInOrder(std::string_view text, const PlyHeader& header, bool normals) {
  const size_t vertexElement = PLY_FindElement(header, "vertex");
  const size_t faceElement = PLY_FindElement(header, "face");
  // The data lines (those that hold a token) of each element, in declared order.
  // A sum beyond 64 bits reads as the largest number.
  auto range = [&](size_t element) {
    DeclaredCount begin;
    for (size_t e = 0; e < element && e < header.elements.size(); ++e) begin += header.elements[e].count;
    DeclaredCount end = begin;
    if (element < header.elements.size()) end += header.elements[element].count;
    return std::pair<uint64_t, uint64_t>(begin.value, end.value);
  };
  std::vector<uint64_t> ends;  // of each element's lines
  DeclaredCount last;
  for (const PlyElement& element : header.elements) ends.push_back((last += element.count).value);
  const auto [vertexBegin, vertexEnd] = range(vertexElement);
  const auto [faceBegin, faceEnd] = range(faceElement);
  std::vector<PlyColumn> vertexColumns, faceColumns;
  if (vertexElement < header.elements.size()) vertexColumns = PLY_VertexColumns(header.elements[vertexElement]);
  if (faceElement < header.elements.size()) faceColumns = PLY_FaceColumns(header.elements[faceElement]);
  auto has = [](const std::vector<PlyColumn>& columns, std::initializer_list<PlyRole> roles) {
    return std::any_of(columns.begin(), columns.end(), [&](const PlyColumn& c) {
      return std::find(roles.begin(), roles.end(), c.role) != roles.end();
    });
  };
  const bool withNormals = normals && has(vertexColumns, {PlyRole::kNx, PlyRole::kNy, PlyRole::kNz});
  const bool withColors = has(vertexColumns, {PlyRole::kRed, PlyRole::kGreen, PlyRole::kBlue, PlyRole::kAlpha});
  const bool withTexcoords = has(faceColumns, {PlyRole::kTexcoord});
  const bool withTexnumbers = has(faceColumns, {PlyRole::kTexnumber});

  PlyData data;
  LineCursor cursor(text);
  std::string_view line;
  for (size_t i = 0; i < header.dataLine && cursor.Next(line); ++i) {
  }
  for (uint64_t k = 0; k < last.value && cursor.Next(line);) {
    if (line.find_first_not_of(kBlankSeparators) == std::string_view::npos) continue;
    if (k >= vertexBegin && k < vertexEnd) {
      const PlyVertex vertex = PLY_ReadVertex(vertexColumns, line);
      data.positions.push_back(vertex.position);
      if (withNormals) data.normals.push_back(vertex.normal);
      if (withColors) data.colors.push_back(vertex.color);
    } else if (k >= faceBegin && k < faceEnd) {
      ++data.faceLines;
      int32_t texnumber = -1;
      bool colored = false;
      if (!PLY_ReadFaceInto(faceColumns, line, data.indices, data.texcoords, texnumber, &colored)) ++data.cutShort;
      if (colored) ++data.faceColors;
      data.indexEnds.push_back(data.indices.size());
      if (withTexcoords) data.texcoordEnds.push_back(data.texcoords.size());
      if (withTexnumbers) data.texnumbers.push_back(texnumber);
    } else {
      // Another element's line: counted, with a tristrips element's strips.
      size_t e = 0;
      while (ends[e] <= k) ++e;
      const uint64_t strips =
          header.elements[e].name == "tristrips" ? PLY_CountStrips(PLY_FaceColumns(header.elements[e]), line) : 0;
      if (!data.passed.empty() && data.passed.back().element == e) {
        ++data.passed.back().entries;
        data.passed.back().strips += strips;
      } else {
        data.passed.push_back({e, 1, strips});
      }
    }
    ++k;
  }
  return data;
}

}  // namespace testsupport
