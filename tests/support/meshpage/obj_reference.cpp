/*
 * The OBJ reader's plain reading paths, built from its own pieces. ReadObjFile runs OBJ_ToGonsA
 * over a ModelSource for the path, and ReadMTL finds the library named on the first mtllib line
 * and reads it. The token parsers convert one token or pair at a time. BuildGons flattens whole
 * face and polyline lists into run lists and hands them to obj::PartBuilder as one pending batch.
 */
#include "tests/support/meshpage/obj_reference.h"

#include "meshpage/io/model_source.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/readers_text/obj.h"
#include "meshpage/readers_text/obj_blocks.h"
#include "meshpage/readers_text/obj_materials.h"
#include "meshpage/readers_text/obj_parts.h"

namespace {

// The name after the first "mtllib" statement; empty without one.
Text FindLibraryName(const TextList& lines) {
  for (const Text& line : lines) {
    const std::string_view t = TrimCSpaceLeft(line);
    // The first-character test skips most lines cheaply; a line is taken only when its whole first
    // token is mtllib, so "mtllibx" is passed over.
    if (t.empty() || t[0] != 'm') continue;
    std::string_view rest = t, key;
    // The name is cut from the line at offset 6, the length of "mtllib", and trimmed; any later
    // mtllib line is never looked at.
    if (NextToken(rest, kBlankSet, key) && key == "mtllib") return Text(TrimCSpace(obj::From(t, 6)));
  }
  return Text();
}

}  // namespace

GonsA ReadObjFile(const Text& path, const ReadOptions& options, size_t blockBytes) {
  ModelSource source(path);
  return OBJ_ToGonsA(ReadContext(source, nullptr, 0, options), blockBytes);
}

std::vector<GonsMtl> ReadMTL(const TextList& objLines, const Text& objPath) {
  // When FindLibrary gives an empty path, the OBJ file itself is read as the material file.
  const Text found = obj::FindLibrary(FindLibraryName(objLines), objPath);
  return obj::ReadMaterialFile(found.empty() ? objPath : found);
}

std::vector<Vec3i> ParseFaceCorners(const TextList& tokens) {
  std::vector<Vec3i> out;
  out.reserve(tokens.size());
  for (const Text& token : tokens) out.push_back(ParseFaceCorner(token));
  return out;
}

std::vector<Vec2i> ParseLinePairs(const TextList& tokens) {
  std::vector<Vec2i> out;
  // The k + 1 < size test stops before an unpaired last token: five tokens give the pairs (0,1)
  // and (2,3), and the fifth is dropped.
  for (size_t k = 0; k + 1 < tokens.size(); k += 2) out.push_back(Vec2i{ReadInt32(tokens[k]), ReadInt32(tokens[k + 1])});
  return out;
}

Gons BuildGons(const std::vector<Vec3d>& vertices, const std::vector<Vec3d>& normals,
               const std::vector<Vec2d>& texCoords, const FaceList& faces, const PolylineList& lines,
               const Text& objectName, const Text& groupName) {
  obj::RunList<CornerIdx> faceRuns;
  for (const Face& face : faces) {
    // Each start is the offset of a face's first corner in the flat item list: faces of 3 and 4
    // corners give starts {0, 3} over 7 items.
    faceRuns.starts.push_back(static_cast<uint32_t>(faceRuns.items.size()));
    faceRuns.items.insert(faceRuns.items.end(), face.begin(), face.end());
  }
  obj::RunList<int32_t> lineRuns;
  for (const Polyline& line : lines) {
    lineRuns.starts.push_back(static_cast<uint32_t>(lineRuns.items.size()));
    lineRuns.items.insert(lineRuns.items.end(), line.begin(), line.end());
  }
  obj::Pending pending;
  pending.Add({&faceRuns, 0, faceRuns.Runs(), &lineRuns, 0, lineRuns.Runs(), false});
  const obj::ValueCounts counts{vertices.size(), normals.size(), texCoords.size()};
  return obj::PartBuilder().Build(vertices, normals, texCoords, counts, pending,
                                  groupName.empty() ? objectName : groupName, false);
}
