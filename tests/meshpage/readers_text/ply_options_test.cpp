// A PLY model read for the conversion (which packs and makes every normal
// afresh) leaves out the file's normals and its own computed ones: the
// conversion's steps must then write the same OBJ bytes as from the model
// read in full.
#include <gtest/gtest.h>

#include <string>

#include "meshpage/readers_text/ply.h"
#include "tests/meshpage/readers_text/converted_obj.h"
#include "tests/meshpage/readers_text/ply_random_text.h"
#include "tests/support/scratch.h"

namespace {

// OBJ text of the conversion of one PLY read with or without the reader's normals; the path lies
// in the scratch directory so tex.png beside it is found.
std::string Converted(const std::string& text, bool normalsRedone, const testsupport::Scratch& scratch) {
  return testsupport::ConvertedObj(
      PLY_TextToGonsA(text, scratch.Join("m.ply"), ReadOptions{.normalsRedone = normalsRedone}), scratch);
}

// Builds an ASCII PLY that names tex.png, with x, y and z first, then `vertexProperties`; the
// index list comes first on the face, then `faceProperties`.
std::string Ply(const std::string& vertexProperties, const std::string& faceProperties, int vertices, int faces,
                const std::string& data) {
  return "ply\nformat ascii 1.0\ncomment TextureFile tex.png\nelement vertex " + std::to_string(vertices) +
         "\nproperty float x\nproperty float y\nproperty float z\n" + vertexProperties + "element face " +
         std::to_string(faces) + "\nproperty list uchar int vertex_indices\n" + faceProperties + "end_header\n" + data;
}

const std::string kNormals = "property float nx\nproperty float ny\nproperty float nz\n";
const std::string kColors = "property uchar red\nproperty uchar green\nproperty uchar blue\n";

TEST(PlyOptionsTest, ConversionWritesTheSameWithoutTheReadersNormals) {
  testsupport::Scratch scratch;
  // Written so the textured cases find their texture and are converted with it.
  scratch.Write("tex.png", "png");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"a quad and a triangle", Ply("", "", 4, 2, "0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n3 0 2 1\n")},
      {"file normals, some zero, some equal",
       Ply(kNormals, "", 4, 2, "0 0 0 0 0 1\n1 0 0 0 0 1\n1 1 0 0 0 0\n0 1 0 1 0 0\n3 0 1 2\n3 0 2 3\n")},
      {"file normals that are not unit and point anywhere",
       Ply(kNormals, "", 3, 2, "0 0 0 5 5 5\n1 0 0 -1 0 0\n0 1 0 0 -3 0\n3 0 1 2\n3 2 1 0\n")},
      {"indices outside and negative", Ply("", "", 3, 3, "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n3 -1 1 2\n4 0 1 2 3\n")},
      {"a face of no corners and one of one corner", Ply("", "", 3, 3, "0 0 0\n1 0 0\n0 1 0\n3 9 9 9\n1 0\n3 0 1 2\n")},
      {"a part of faces without corners only",
       Ply(kColors, "", 4, 3, "0 0 0 1 1 1\n1 0 0 1 1 1\n0 1 0 1 1 1\n5 5 5 2 2 2\n3 0 1 2\n3 3 9 9\n3 0 1 2\n")},
      {"infinite coordinates and \"nan\" (read as 0)",
       Ply(kNormals, "", 4, 2, "nan 0 0 0 0 1\n1 1e999 0 0 0 1\n0 1 0 nan 0 0\n-1e999 0 0 0 1 0\n3 0 1 2\n3 1 2 3\n")},
      {"duplicate positions, -0 and 0",
       Ply(kNormals, "", 4, 2, "0 0 0 0 0 1\n-0 0 -0 0 1 0\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 2 3\n3 1 2 3\n")},
      {"several parts by colour", Ply(kColors + kNormals, "", 4, 3,
                                      "0 0 0 255 0 0 0 0 1\n1 0 0 255 0 0 0 0 1\n1 1 0 0 0 255 0 0 1\n"
                                      "0 1 0 0 0 255 1 0 0\n3 0 1 2\n3 2 3 0\n3 0 2 3\n")},
      {"texture numbers and coordinates",
       Ply(kNormals, "property list uchar float texcoord\nproperty int texnumber\n", 3, 3,
           "0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2 6 0 0 1 0 0 1 0\n3 0 1 2 6 0 0 1 0 0 1 -1\n"
           "3 2 1 0 4 0 0 1 1 0\n")},
      {"degenerate faces", Ply(kNormals, "", 3, 2, "0 0 0 0 0 1\n0 0 0 0 0 1\n0 0 0 0 0 1\n3 0 1 2\n3 0 0 0\n")},
  };
  // Each case must give byte-equal OBJ text with normalsRedone true and false; the message names
  // the case.
  for (const Case& c : cases) EXPECT_EQ(Converted(c.text, true, scratch), Converted(c.text, false, scratch)) << c.what;
  // The first 100 random texts too, which mix broken lines, colours and texture numbers.
  for (uint32_t seed = 0; seed < 100; ++seed) {
    const std::string text = testsupport::RandomPlyText(seed);
    EXPECT_EQ(Converted(text, true, scratch), Converted(text, false, scratch)) << "seed " << seed;
  }
}

// With normalsRedone, normals given in the file are dropped as well: the part's list is empty and
// every corner's normal is -1.
TEST(PlyOptionsTest, PartsGetNoNormals) {
  const GonsA model = PLY_TextToGonsA(Ply(kNormals, "", 3, 1, "0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2\n"),
                                      "n.ply", ReadOptions{.normalsRedone = true});
  // Asserted first so that model[0] below exists.
  ASSERT_EQ(model.size(), 1u);
  EXPECT_TRUE(model[0].normals.empty());
  for (const CornerIdx& c : model[0].faces.at(0)) EXPECT_EQ(c.normal, -1);
}

}  // namespace
