// Runs on several threads: the PLY reader's block reading and its part
// building against the plain line-by-line reading, bit for bit, on 1, 2 and
// 8 threads.
#include "meshpage/readers_text/ply_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "meshpage/io/referenced_files.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/model/point_search.h"
#include "tests/meshpage/readers_text/ply_random_text.h"
#include "tests/support/dump_lines.h"
#include "tests/support/ply_reference.h"
#include "tests/support/scratch.h"

namespace {

// Number of random texts each test walks through (seeds 0 to 199); the coverage floors at the end
// of PartsAsSearchedPerCorner are fractions of it, e.g. kTexts / 4 = 50.
constexpr int kTexts = 200;

// The bytes of a list: NaN and -0.0 compare by their bits.
template <class T>
std::string Bits(const std::vector<T>& list) {
  // Raw bytes of the elements, so EXPECT_EQ compares bit patterns: two NaNs with equal bits match,
  // and -0.0 differs from 0.0.
  std::string out(list.size() * sizeof(T), '\0');
  // The copy is skipped for an empty list, whose data() need not point anywhere; the string is
  // then empty.
  if (!list.empty()) std::memcpy(out.data(), list.data(), out.size());
  return out;
}

// Checks every PlyData field: floating lists by their bytes, the others with ==, and each message
// labelled with `what`.
void ExpectSameData(const PlyData& a, const PlyData& b, const std::string& what) {
  EXPECT_EQ(Bits(a.positions), Bits(b.positions)) << what;
  EXPECT_EQ(Bits(a.normals), Bits(b.normals)) << what;
  EXPECT_EQ(a.colors, b.colors) << what;
  EXPECT_EQ(a.indices, b.indices) << what;
  EXPECT_EQ(a.indexEnds, b.indexEnds) << what;
  EXPECT_EQ(Bits(a.texcoords), Bits(b.texcoords)) << what;
  EXPECT_EQ(a.texcoordEnds, b.texcoordEnds) << what;
  EXPECT_EQ(a.texnumbers, b.texnumbers) << what;
  EXPECT_EQ(a.faceLines, b.faceLines) << what;
  EXPECT_EQ(a.cutShort, b.cutShort) << what;
  EXPECT_EQ(a.faceColors, b.faceColors) << what;
  EXPECT_EQ(a.passed, b.passed) << what;
}

void ExpectSameModel(const GonsA& a, const GonsA& b, const std::string& what) {
  // Asserting the part counts first returns on a mismatch, so the loop below never indexes past
  // b's parts.
  ASSERT_EQ(a.size(), b.size()) << what;
  EXPECT_EQ(a.name, b.name) << what;
  for (size_t p = 0; p < a.size(); ++p) {
    // Label per part, e.g. "seed 12 part 3", so a failure names the part.
    const std::string part = what + " part " + std::to_string(p);
    EXPECT_EQ(a[p].name, b[p].name) << part;
    EXPECT_EQ(a[p].texture, b[p].texture) << part;
    EXPECT_EQ(a[p].color, b[p].color) << part;
    EXPECT_EQ(Bits(a[p].vertices), Bits(b[p].vertices)) << part;
    EXPECT_EQ(Bits(a[p].normals), Bits(b[p].normals)) << part;
    EXPECT_EQ(Bits(a[p].texCoords), Bits(b[p].texCoords)) << part;
    EXPECT_EQ(a[p].faces, b[p].faces) << part;
  }
}

// The parts as the reader is documented to make them, the plain way: every
// corner's position, normal and texture coordinate looked up in its part's
// lists and appended when new; an index outside the vertices (stray, counted)
// names no vertex.
GonsA ReferenceParts(const PlyData& data, const PlyHeader& header, const Text& path, size_t& stray) {
  GonsA model;
  const size_t vertexCount = data.positions.size();
  // With 3 vertices, only 0, 1 and 2 pass; 3 and -1 name no vertex.
  auto valid = [&](int32_t i) { return i >= 0 && static_cast<size_t>(i) < vertexCount; };
  // One index per kind of value, emptied by Release at each close, so shared values are only
  // shared within a part.
  PointIndex<Vec3d> positions, normals;
  PointIndex<Vec2d> uvs;
  Gons part;
  bool open = false;
  uint32_t color = 0;
  int32_t texnumber = -1;
  // Moves the lists into the part and sets its colour. A texnumber inside the texture list names
  // the part, and a non-empty name also sets the texture and clears the colour to -1. Normals are
  // computed at 30 degrees only when no corner brought one. It then resets the part and `open`.
  auto close = [&] {
    part.vertices = positions.Release();
    part.normals = normals.Release();
    part.texCoords = uvs.Release();
    part.SetColor(static_cast<int32_t>(color));
    if (texnumber >= 0 && static_cast<size_t>(texnumber) < header.textureFiles.size()) {
      const Text& name = header.textureFiles[static_cast<size_t>(texnumber)];
      part.SetName(name);
      if (!name.empty()) {
        part.SetTexture(FindReferencedFile(path, name));
        part.SetColor(-1);
      }
    }
    if (part.normals.empty()) CalcNormal(part, 30);
    model.push_back(std::move(part));
    // Puts the moved-from part back into a known empty state before the next face.
    part = Gons();
    open = false;
  };
  // Without a texnumber property a face with texture coordinates has the
  // first texture named.
  const auto texnumberOf = [&](size_t f) -> int32_t {
    // A texnumber property is taken as written, also when out of range; close then gives no
    // texture.
    if (!data.texnumbers.empty()) return data.texnumbers[f];
    // A face with no texture coordinates has no texture.
    if (data.TexcoordEnd(f) == data.TexcoordBegin(f)) return -1;
    for (size_t k = 0; k < header.textureFiles.size(); ++k)
      if (!header.textureFiles[k].empty()) return static_cast<int32_t>(k);
    return -1;
  };
  for (size_t f = 0; f < data.FaceCount(); ++f) {
    // This face's indices, from IndexBegin(f) up to indexEnds[f].
    const std::vector<int32_t> indices(data.indices.begin() + static_cast<long>(data.IndexBegin(f)),
                                       data.indices.begin() + static_cast<long>(data.indexEnds[f]));
    // A face whose corners name no vertex goes on in the part before it.
    uint32_t faceColor = open ? color : 0xFFFFFFFF;
    // A face of no corners gets its own texnumber even inside an open part. With faces numbered 0,
    // then an empty one numbered 1, then 0 again, this gives three parts of one face each.
    int32_t faceTexnumber = open && !indices.empty() ? texnumber : texnumberOf(f);
    // The first valid corner decides the colour and texture; with none, the defaults above stand.
    for (int32_t i : indices)
      if (valid(i)) {
        faceColor = data.Color(static_cast<size_t>(i));
        faceTexnumber = texnumberOf(f);
        break;
      }
    // A change of colour or texture ends the run: faces red, red, blue give parts of 2 and 1
    // faces.
    if (open && (faceColor != color || faceTexnumber != texnumber)) close();
    if (!open) {
      open = true;
      color = faceColor;
      texnumber = faceTexnumber;
    }
    Face face;
    for (size_t c = 0; c < indices.size(); ++c) {
      // A stray corner stays in its place as kNoVertex, with no normal and no texture coordinate,
      // and is counted.
      if (!valid(indices[c])) {
        ++stray;
        face.push_back(CornerIdx{kNoVertex, -1, -1});
        continue;
      }
      const size_t v = static_cast<size_t>(indices[c]);
      CornerIdx corner;
      corner.vertex = positions.FindOrAppend(data.positions[v]);
      // A zero normal counts as none, so the corner is given no normal.
      if (data.Normal(v) != Vec3d(0, 0, 0)) corner.normal = normals.FindOrAppend(data.Normal(v));
      // Texture coordinates pair with corners by position: with 2 coordinates for 3 corners,
      // corner 2 gets none.
      if (c < data.TexcoordEnd(f) - data.TexcoordBegin(f))
        corner.texCoord = uvs.FindOrAppend(data.texcoords[data.TexcoordBegin(f) + c]);
      face.push_back(corner);
    }
    part.faces.push_back(std::move(face));
  }
  // With no faces, no part is ever opened and the model stays empty.
  if (open) close();
  model.SetName(path.c_str());
  return model;
}

class PlyThreadsTest : public ::testing::TestWithParam<int> {
 protected:
  // Each parameter sets the worker count before the test; TearDown sets 0 again so the count does
  // not carry over into other tests.
  void SetUp() override { SetWorkerThreads(GetParam()); }
  void TearDown() override { SetWorkerThreads(0); }
};

INSTANTIATE_TEST_SUITE_P(Threads, PlyThreadsTest, ::testing::Values(1, 2, 8));

// Blocks of every size, down to one byte (a block boundary inside each CR LF
// pair), read what the lines read one after the other give.
TEST_P(PlyThreadsTest, BlocksReadTheLinesInOrder) {
  // The same seeds give the same texts on every run and every thread count.
  for (uint32_t seed = 0; seed < kTexts; ++seed) {
    const std::string text = testsupport::RandomPlyText(seed);
    const PlyHeader header = PLY_ReadHeader(text);
    // The reference is read once per normals setting and compared with each block size.
    for (bool normals : {true, false}) {
      const PlyData expected = testsupport::PLY_ReadDataInOrder(text, header, normals);
      for (size_t block : {size_t{1}, size_t{7}, size_t{256}, kPlyBlockBytes})
        ExpectSameData(PLY_ReadData(text, header, normals, block), expected,
                       "seed " + std::to_string(seed) + " block " + std::to_string(block));
    }
    // Stops at the first failing seed so a broken reader reports one text, not 200.
    if (HasFailure()) return;
  }
}

// Values shared once per part (classes of equal values) give the indices of a
// search per corner, infinities and -0.0 included; the dump line counts the
// lines cut short.
TEST_P(PlyThreadsTest, PartsAsSearchedPerCorner) {
  // Only tex1.png exists, so texts naming tex2 or tex3 also reach textures that are not found.
  testsupport::Scratch scratch;
  scratch.Write("tex1.png", "png");
  const Text path = scratch.Join("random.ply");
  // How often the texts hit the cases that matter here.
  int severalParts = 0, textured = 0, firstTexture = 0, brokenTexts = 0, infinite = 0;
  for (uint32_t seed = 0; seed < kTexts; ++seed) {
    const std::string text = testsupport::RandomPlyText(seed);
    const PlyHeader header = PLY_ReadHeader(text);
    const PlyData data = testsupport::PLY_ReadDataInOrder(text, header, true);
    size_t stray = 0;
    const GonsA expected = ReferenceParts(data, header, path, stray);
    GonsA model;
    // Captures the debug-dump lines written during the conversion, then keeps only those starting
    // with PLY_ToGonsA.
    std::vector<std::string> dump = testsupport::DumpLinesOf([&] { model = PLY_TextToGonsA(text, path); });
    std::erase_if(dump, [](const std::string& line) { return !line.starts_with("PLY_ToGonsA"); });
    ExpectSameModel(model, expected, "seed " + std::to_string(seed));
    // A text counts as broken when a face line was cut short or a corner named no vertex.
    const bool broken = data.cutShort > 0 || stray > 0;
    severalParts += model.size() > 1;
    textured += !data.texcoords.empty();
    firstTexture += !data.texcoords.empty() && data.texnumbers.empty() && !header.textureFiles.empty();
    brokenTexts += broken;
    infinite += std::any_of(data.positions.begin(), data.positions.end(),
                            [](const Vec3d& p) { return std::isinf(p.x) || std::isinf(p.y) || std::isinf(p.z); });
    // Exactly one line when lines were cut short; stray indices alone write none.
    ASSERT_EQ(dump.size(), data.cutShort > 0 ? 1u : 0u) << seed << "\n" << ::testing::PrintToString(dump);
    if (data.cutShort > 0) {
      EXPECT_EQ(dump[0], "PLY_ToGonsA   " + std::to_string(data.cutShort) +
                             " face lines cut short (lists longer than their lines): their faces name no vertex   " +
                             path);
    }
    if (HasFailure()) return;
  }
  // Floors that keep the generator honest: e.g. more than 50 of the 200 texts must split into
  // several parts.
  EXPECT_GT(severalParts, kTexts / 4);
  EXPECT_GT(textured, kTexts / 10);
  EXPECT_GT(firstTexture, kTexts / 20);
  EXPECT_GT(brokenTexts, kTexts / 4);
  EXPECT_GT(infinite, kTexts / 10);
}

// The cases the random texts hit rarely, each a fixture of its own.
TEST_P(PlyThreadsTest, AwkwardTexts) {
  // Declares 3 vertices and 2 faces; cases that append fewer face lines check that only the lines
  // present are read.
  const std::string header =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
      "element face 2\nproperty list uchar int vertex_indices\nend_header\n";
  struct Case {
    const char* what;
    std::string text;
    // What the in-order reading must find: vertex positions and face lines read.
    size_t vertices, faces;
  } cases[] = {
      {"no end_header: nothing declared", "ply\n0 0 0\n1 0 0\n", 0, 0},
      {"no end_header: the data lines start at the first line",
       "element vertex 2\nproperty float x\nelement face 9\nproperty list uchar int vertex_indices\n", 2, 2},
      {"nothing after end_header", header, 0, 0},
      {"no line end at the end", header + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2", 3, 1},
      {"lone CR and LF among CR LF pairs end lines too",
       "ply\r\nformat ascii 1.0\r\nelement vertex 3\r\nproperty float x\r\nproperty float y\r\nproperty float z\r\n"
       "element face 1\nproperty list uchar int vertex_indices\r\nend_header\r\n0 0 0\n1 0 0\r0 1 0\r\n3 0 1 2\r\n",
       3, 1},
      {"a line that begins with a quote runs to the next quote",
       header + "0 0 0\n\"1 0 0\n0\" 1 0\n0 1 0\n3 0 1 2\n", 3, 1},
      {"a quote in the header only", "ply\n'x\ny'\n" + header.substr(4) + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", 3, 1},
      {"a quote in the last line", header + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n'", 3, 2},
      {"a line across many blocks", header + "0 0 0" + std::string(5000, ' ') + "9\n1 0 0\n0 1 0\n3 0 1 2\n", 3, 1},
      {"LF in the header, CR LF after it", header + "0 0 0\r\n1 0 0\r\n0 1 0\r\n3 0 1 2\r\n", 3, 1},
  };
  // Each case is first checked against its expected counts, then the block reads must match it at
  // 1, 3 and kPlyBlockBytes bytes.
  for (const Case& c : cases) {
    const PlyHeader h = PLY_ReadHeader(c.text);
    const PlyData expected = testsupport::PLY_ReadDataInOrder(c.text, h, true);
    EXPECT_EQ(expected.positions.size(), c.vertices) << c.what;
    EXPECT_EQ(expected.faceLines, c.faces) << c.what;
    for (size_t block : {size_t{1}, size_t{3}, kPlyBlockBytes})
      ExpectSameData(PLY_ReadData(c.text, h, true, block), expected, c.what);
  }
}

}  // namespace
