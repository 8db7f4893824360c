#include "meshpage/readers_text/stl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lib/text/encoding.h"
#include "meshpage/io/content_tests.h"
#include "meshpage/io/obj_writer.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/parallel_blocks.h"
#include "platform/clock.h"
#include "tests/meshpage/model/model_fixtures.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/said_lines.h"
#include "tests/support/recording_meters.h"
#include "tests/support/scratch.h"
#include "tests/support/utf16le.h"

namespace {

// ---- Fixture builders ----

struct Tri {
  Vec3d n, a, b, c;
  uint16_t attr = 0;
};

void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutFloat(std::string& out, double v) { PutLe32(out, std::bit_cast<uint32_t>(static_cast<float>(v))); }
void PutVec(std::string& out, const Vec3d& v) {
  PutFloat(out, v.x);
  PutFloat(out, v.y);
  PutFloat(out, v.z);
}

// A binary STL: the header padded with zero bytes to 80 (or cut there), the
// count (the number of triangles unless given) and the records.
std::string BinaryStl(const std::vector<Tri>& tris, const std::string& header = "binary",
                      int64_t count = -1) {
  std::string out = header.substr(0, 80);
  out.resize(80, '\0');
  PutLe32(out, count < 0 ? static_cast<uint32_t>(tris.size()) : static_cast<uint32_t>(count));
  for (const Tri& t : tris) {
    PutVec(out, t.n);
    PutVec(out, t.a);
    PutVec(out, t.b);
    PutVec(out, t.c);
    out.push_back(static_cast<char>(t.attr & 0xFF));
    out.push_back(static_cast<char>(t.attr >> 8));
  }
  return out;
}

// Triangle k of a strip: distinct corners, its own normal.
Tri StripTri(int k, uint16_t attr = 0) {
  const double x = k;
  return Tri{Vec3d(0, 0, 1), Vec3d(x, 0, 0), Vec3d(x + 1, 0, 0), Vec3d(x, 1, 0), attr};
}
std::vector<Tri> Strip(int count, uint16_t attr = 0) {
  std::vector<Tri> out;
  for (int k = 0; k < count; ++k) out.push_back(StripTri(k, attr));
  return out;
}

std::string AsciiFacet(const std::string& a, const std::string& b, const std::string& c,
                       const std::string& normal = "0 0 1") {
  return " facet normal " + normal + "\n  outer loop\n   vertex " + a + "\n   vertex " + b +
         "\n   vertex " + c + "\n  endloop\n endfacet\n";
}
const std::string kOneFacet = "solid one\n" + AsciiFacet("0 0 0", "1 0 0", "0 1 0") + "endsolid one\n";

std::string Utf32Le(const std::string& ascii) {
  std::string out("\xFF\xFE\0\0", 4);
  for (char c : ascii) {
    out.push_back(c);
    out.append(3, '\0');
  }
  return out;
}

class StlTest : public ::testing::Test {
 protected:
  Text Put(const std::string& bytes, const std::string& name = "m.stl") {
    scratch_.Write(name, bytes);
    return scratch_.Join(name);
  }
  static StlSolid ReadPath(const Text& path) {
    ModelSource source(path);
    return ReadSTL(source);
  }
  StlSolid Read(const std::string& bytes) { return ReadPath(Put(bytes)); }

  testsupport::Scratch scratch_;
  plat::FakeClock clock_{1700000000, 0};
  plat::ScopedClock scoped_{&clock_};
};

// ---- Attribute colours ----

TEST(StlAttrColorTest, FieldsTimesEightRedLow) {
  struct Case {
    uint16_t attr;
    int32_t color;
  } cases[] = {
      {0x0000, 0},        {0x7FFF, 0},        {0xE208, 0x4080C0}, {0xFFFF, 0xF8F8F8},
      {0x801F, 0xF80000}, {0xFC00, 0x0000F8}, {0x83E0, 0x00F800}, {0x8000, 0},
      {0xA218, kStlSinglePartColor},  // the default colour's own word
  };
  for (const Case& c : cases) EXPECT_EQ(StlAttrColor(c.attr), c.color) << std::hex << c.attr;
}

// ---- ASCII or binary ----

TEST_F(StlTest, DetectionTable) {
  const std::string text50(50, 'a');
  std::string zeroFreeHeader = "solid " + std::string(74, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    const char* header;  // the binary header's text; "" for ASCII
    size_t facets;
    bool ascii = false;
  } cases[] = {
      // 204 / 4 = 51 > 50, and a zero byte.
      {"above quarter", text50 + std::string(1, '\0') + std::string(153, 'b'), text50.c_str(), 2},
      // 200 / 4 = 50: the text is a quarter of the file, but the ASCII pass
      // finds no facet in bytes that hold zeros: the records that are there.
      {"quarter bound", text50 + std::string(1, '\0') + std::string(149, 'b'), text50.c_str(), 2},
      {"header starts with solid", BinaryStl(Strip(3), "solid but binary"), "solid but binary", 3},
      {"header starts with zero", BinaryStl(Strip(1), std::string(1, '\0') + "x"), "", 1},
      // Header without zero byte and a tail: the size does not fit the count,
      // the text runs into the count and is long enough to count as ASCII,
      // which finds no facet: the bytes hold zeros, so binary.
      {"zero-free header, size off", BinaryStl(Strip(3), zeroFreeHeader) + "0123456789", zeroFreeHeader.c_str(), 3},
      {"ascii without facets", "solid none\nendsolid none\n" + std::string(200, ' '), "", 0, true},
      {"zip signature", std::string("PK\x03\x04") + std::string(296, 'z'), "PK\x03\x04zzzz", 4},
      {"ascii", kOneFacet, "", 1, true},
      {"ascii utf-8 mark", "\xEF\xBB\xBF" + kOneFacet, "", 1, true},
      {"ascii utf-16 mark", testsupport::Utf16LeBytes(kOneFacet), "", 1, true},
      {"empty file", "", "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StlSolid s = Read(c.bytes);
    EXPECT_EQ(s.facets.size(), c.facets);
    EXPECT_EQ(s.GetValue().substr(0, std::strlen(c.header)), c.header);
    if (c.ascii) {
      EXPECT_EQ(s.GetValue(), "");
      for (const StlFacet& f : s.facets) EXPECT_EQ(f.GetAttr(), kStlAsciiAttribute);
    }
  }
}

// A binary file cut short whose header starts with "solid" and holds no zero
// byte reads as text; the ASCII pass finds no facet, and the zero bytes of the
// records make it binary: the facets that are really there.
TEST_F(StlTest, TruncatedBinaryWithSolidHeaderGivesTheFacetsThere) {
  const std::string header = "solid " + std::string(74, 'x');
  const std::string whole = BinaryStl(Strip(5, 0x801F), header);
  for (size_t cut : {size_t{50} * 3 + 25, size_t{50} * 4, size_t{50} * 2 + 1}) {
    SCOPED_TRACE(cut);
    const StlSolid s = Read(whole.substr(0, 84 + cut));
    ASSERT_EQ(s.facets.size(), cut / 50);
    for (size_t k = 0; k < s.facets.size(); ++k) {
      EXPECT_EQ(s.facets[k].GetCorner1(), Vec3d(static_cast<double>(k), 0, 0));
      EXPECT_EQ(s.facets[k].GetAttr(), 0x801F);
    }
    EXPECT_EQ(s.GetValue().substr(0, 6), "solid ");
  }
  // The quarter rule still decides what is read first.
  const std::string text50(50, 'a');
  EXPECT_TRUE(LooksLikeText(ToBytes(text50 + std::string(1, '\0') + std::string(149, 'b')), 200, text50));
  EXPECT_FALSE(LooksLikeText(ToBytes(text50 + std::string(1, '\0') + std::string(153, 'b')), 204, text50));
}

// Mend: a valid binary file whose header holds no zero byte has a decoded
// text longer than a quarter of the file and used to be read as empty ASCII.
TEST_F(StlTest, MendZeroFreeHeaderOfExactSizeIsBinary) {
  const std::string header = "solid " + std::string(74, 'x');
  for (int n : {1, 2, 5}) {
    SCOPED_TRACE(n);
    std::vector<Tri> tris = Strip(n, 0x801F);
    const StlSolid s = Read(BinaryStl(tris, header));
    ASSERT_EQ(s.facets.size(), static_cast<size_t>(n));
    EXPECT_EQ(s.facets[0].GetCorner2(), Vec3d(1, 0, 0));
    EXPECT_EQ(s.facets[0].GetAttr(), 0x801F);
    EXPECT_EQ(s.GetValue().substr(0, 6), "solid ");
  }
  // An ASCII file's count bytes are text, never a count that fits its size.
  EXPECT_EQ(Read(kOneFacet).GetValue(), "");
}

// Rules 2 and 3 matter only for a text far shorter than its file (four bytes
// per character): a declared encoding keeps it ASCII, else zero bytes make it binary.
TEST_F(StlTest, Utf32TextNeedsADeclaration) {
  const std::string body = kOneFacet + kOneFacet + kOneFacet;
  const StlSolid xml = Read(Utf32Le("<?xml version=\"1.0\"?>\n" + body));
  EXPECT_EQ(xml.facets.size(), 3u);
  EXPECT_EQ(xml.GetValue(), "");
  EXPECT_EQ(Read(Utf32Le("#VRML utf8\n" + body)).facets.size(), 3u);
  const StlSolid s = Read(Utf32Le(body));
  EXPECT_EQ(s.GetValue().substr(0, 9), "solid one");
}

TEST_F(StlTest, MissingFileIsEmptyWithoutWaiting) {
  const Text path = scratch_.Join("none.stl");
  EXPECT_TRUE(ReadPath(path).facets.empty());
  EXPECT_TRUE(testsupport::ReadFile(STL_FileToGonsA, path).empty());
  EXPECT_EQ(clock_.slept_total(), 0u);
}

// The reader's meters come from the program's meter factory, whatever kind
// the program installed: each opened with its total, stepped once per item.
TEST_F(StlTest, MetersComeFromTheProgramsFactory) {
  testsupport::RecordingMeters meters;
  EXPECT_EQ(testsupport::ReadFile(STL_FileToGonsA, Put(BinaryStl(Strip(12)))).size(), 1u);
  auto find = [&](const char* caption) {
    for (const auto& e : meters.entries())
      if (e.caption == caption) return e;
    return testsupport::RecordingMeters::Entry{};
  };
  EXPECT_EQ(find("STL_Read_Binary ...").total, 12u);
  EXPECT_EQ(find("STL_Read_Binary ...").steps, 12u);
  EXPECT_EQ(find("STL_ToGonsA ...").total, 12u);
  EXPECT_EQ(find("STL_ToGonsA ...").steps, 12u);
  for (const auto& e : meters.entries()) EXPECT_TRUE(e.ended) << e.caption;
}

// The entry on a source reads what the source holds; after a model the
// source gives its memory back, and a later use reads the file anew.
TEST_F(StlTest, SourceEntrySharesTheRead) {
  const Text path = Put(kOneFacet);
  ModelSource source(path);
  EXPECT_EQ(source.Head(5).at(0), 's');
  scratch_.Write("m.stl", BinaryStl(Strip(3)));  // never seen: the source read the file already
  GonsA model = STL_FileToGonsA(ReadContext(source, nullptr, 0));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].faces.size(), 1u);
  EXPECT_EQ(model.name, path);
  EXPECT_EQ(source.AllBytes().size(), BinaryStl(Strip(3)).size());
}

// A file of 4 GiB or more is refused by its size before anything is read.
TEST_F(StlTest, FourGigabyteFileIsRefusedUnread) {
  const Text path = Put(BinaryStl(Strip(2)), "big.stl");
  std::error_code ec;
  std::filesystem::resize_file(path, (uint64_t{1} << 32) + 84, ec);
  if (ec) GTEST_SKIP() << "no sparse file here";
  EXPECT_TRUE(ReadPath(path).facets.empty());
  std::filesystem::remove(path, ec);
}

TEST(DetectTextEncodingTest, Table) {
  struct Case {
    const char* text;
    unsigned code;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 8},
      {"<?xml version=\"1.0\" encoding=\"shift_jis\"?>", 74},
      {"<?xml version=\"1.0\" encoding=\"utf-16\"?>", 16},
      {"<?xml version=\"1.0\" encoding=\"ascii\"?><html><meta charset=\"UTF-8\">", 8},
      {"<html><meta charset=Shift_JIS>", 74},
      {"#VRML V2.0 utf8", 8},
      {"#VRML V2.0 ascii", 0},
      {"#X3D V3.0 utf8", 8},
      {"solid x\nfacet normal 0 0 1", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectTextEncoding(c.text), c.code) << c.text;
}

// ---- Binary records ----

TEST_F(StlTest, BinarySizesAndCounts) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t facets;
  } cases[] = {
      {"133 bytes", BinaryStl(Strip(1)).substr(0, 133), 0},
      {"134 bytes, count 1", BinaryStl(Strip(1)), 1},
      {"count 1000, 10 records", BinaryStl(Strip(10), "h", 1000), 10},
      {"count 2, 3 records", BinaryStl(Strip(3), "h", 2), 2},
      {"count 0", BinaryStl(Strip(3), "h", 0), 0},
      {"huge count, 2 records", BinaryStl(Strip(2), "h", 0xFFFFFFFFu), 2},
      {"truncated record", BinaryStl(Strip(3)).substr(0, 84 + 50 * 2 + 49), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(STL_ParseBinary(Bytes(c.bytes.begin(), c.bytes.end())).facets.size(), c.facets);
    EXPECT_EQ(Read(c.bytes).facets.size(), c.facets);
  }
}

// A binary file that holds fewer records than its header counts (cut
// short, or shorter than one record) says how many of how many, once, on the
// error stream and in the debug dump, and gives the records it holds; a file
// that holds what it counts, or more, says nothing. Both ways of reading agree.
TEST_F(StlTest, BinaryFilesShorterThanTheirCount) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t faces;
    const char* said;  // before " read, the file ends before the rest: <path>"; empty for nothing
  } cases[] = {
      {"count met", BinaryStl(Strip(3)), 3, ""},
      {"more records than counted", BinaryStl(Strip(3), "h", 2), 2, ""},
      {"count 0", BinaryStl(Strip(3), "h", 0), 0, ""},
      {"cut after whole records", BinaryStl(Strip(4), "h", 9), 4, "4 of 9 triangles"},
      {"cut inside a record", BinaryStl(Strip(3)).substr(0, 84 + 50 * 2 + 49), 2, "2 of 3 triangles"},
      {"huge count, one record", BinaryStl(Strip(1), "h", 0xFFFFFFFFu), 1, "1 of 4294967295 triangles"},
      {"header and count alone", BinaryStl({}, "h", 5), 0, "0 of 5 triangles"},
      {"shorter than one record", BinaryStl(Strip(1)).substr(0, 133), 0, "0 of 1 triangle"},
      {"a header that starts like text", BinaryStl(Strip(3), "solid cut").substr(0, 84 + 50 * 2), 2,
       "2 of 3 triangles"},
  };
  const Text path = scratch_.Join("m.stl");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.bytes);
    const std::string line = *c.said ? std::string(c.said) + " read, the file ends before the rest: " + path : "";
    for (const bool lean : {false, true}) {
      GonsA model;
      EXPECT_EQ(
          testsupport::SaidBy([&] { model = testsupport::ReadFile(STL_FileToGonsA, path, {.normalsRedone = lean}); }),
          testsupport::SaidOnce(line));
      size_t faces = 0;
      for (const Gons& part : model) faces += part.faces.size();
      EXPECT_EQ(faces, c.faces);
    }
  }
}

TEST_F(StlTest, BinaryRecordValues) {
  Tri t{Vec3d(0.5, -0.25, 2), Vec3d(1, 2, 3), Vec3d(-4, 5.5, -6), Vec3d(7, 8, 1e20), 0xABCD};
  const std::string bytes = BinaryStl({t, StripTri(3)}, "solid hdr");
  const StlSolid s = STL_ParseBinary(Bytes(bytes.begin(), bytes.end()));
  ASSERT_EQ(s.facets.size(), 2u);
  const StlFacet& f = s.facets[0];
  EXPECT_EQ(f.GetNormal(), t.n);
  EXPECT_EQ(f.GetCorner1(), t.a);
  EXPECT_EQ(f.GetCorner2(), t.b);
  EXPECT_EQ(f.GetCorner3(), Vec3d(7, 8, static_cast<float>(1e20)));
  EXPECT_EQ(f.GetAttr(), 0xABCD);
  EXPECT_EQ(s.GetValue(), "solid hdr");
}

// ---- ASCII text ----

struct AsciiCase {
  const char* name;
  std::string text;
  std::vector<StlFacet> facets;  // attribute is always the ASCII word
};

StlFacet F(Vec3d a, Vec3d b, Vec3d c, Vec3d n = Vec3d(0, 0, 1)) {
  StlFacet f;
  f.corner1 = a;
  f.corner2 = b;
  f.corner3 = c;
  f.normal = n;
  f.attribute = kStlAsciiAttribute;
  return f;
}

TEST(StlAsciiTest, Table) {
  const Vec3d o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const std::string loop3 = "outer loop\nvertex 1 0 0\nvertex 0 1 0\nvertex 0 0 1\nendloop\n";
  const AsciiCase cases[] = {
      {"one facet", kOneFacet, {F(o, x, y)}},
      {"four vertices: the facet holds three",
       "solid\nfacet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 0 1 0\nvertex 0 0 1\nvertex 9 9 9\n"
       "endloop\nendfacet\nendsolid\n",
       {F(x, y, z)}},
      {"two vertices: no facet",
       "solid\nfacet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n" + kOneFacet,
       {F(o, x, y)}},
      {"short vertex line skipped",
       "solid\nfacet normal 0 0 1\nouter loop\nvertex 5 5\nvertex 1 0 0\nvertex 0 1 0\nvertex 0 0 1\n"
       "endloop\nendfacet\nendsolid\n",
       {F(x, y, z)}},
      {"normal with two numbers", "solid\nfacet normal 1 2\n" + loop3 + "endfacet\nendsolid\n",
       {F(x, y, z, o)}},
      {"facet without normal word", "solid\nfacet nrm 1 2 3\n" + loop3 + "endfacet\nendsolid\n",
       {F(x, y, z, o)}},
      {"capitals", "SOLID a\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 1 0 0\nVERTEX 0 1 0\nVERTEX 0 0 1\n"
                   "ENDLOOP\nENDFACET\nENDSOLID a\n",
       {}},
      {"capital solid only", "Solid a\n" + AsciiFacet("1 0 0", "0 1 0", "0 0 1") + "endsolid\n", {}},
      {"two solids", kOneFacet + "solid two\n" + AsciiFacet("1 0 0", "0 1 0", "0 0 1", "1 0 0") + "endsolid\n",
       {F(o, x, y), F(x, y, z, x)}},
      {"two loops in one facet", "solid\nfacet normal 0 1 0\n" + loop3 + loop3 + "endfacet\nendsolid\n",
       {F(x, y, z, y), F(x, y, z, o)}},
      {"no endloop at the end", "solid\nfacet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 0 1 0\n", {}},
      {"facet outside a solid", AsciiFacet("1 0 0", "0 1 0", "0 0 1"), {}},
      {"lone outer", "solid\nfacet normal 0 0 1\nouter\nvertex 1 0 0\nendloop\nendfacet\nendsolid\n", {}},
      {"tabs, CR LF and blank lines",
       "solid\r\n\r\n\tfacet\tnormal 0\t0 1\r\n  \r\n outer \t loop\r\nvertex 1 0 0\r\nvertex 0 1 0\r\n"
       "vertex 0 0 1  \r\nendloop\r\nendfacet\r\nendsolid\r\n",
       {F(x, y, z)}},
      // A vertex field that holds no number is NaN; a normal's reads as 0.
      {"numbers in any form", "solid\nfacet normal -0.0 1e0 .5\nouter loop\nvertex 1.5e1 -2 +3\nvertex 1x 0 0\n"
                              "vertex nan inf abc\nendloop\nendfacet\nendsolid\n",
       {F(Vec3d(15, -2, 3), x, Vec3d(kNaN, kNaN, kNaN), Vec3d(0, 1, 0.5))}},
      {"words in a normal", "solid\nfacet normal nan -inf a\n" + loop3 + "endfacet\nendsolid\n", {F(x, y, z, o)}},
      {"garbage", "\x01\x02 solid? }{ endloop\nvertex 1 2 3\n\xFF\xFE\n", {}},
  };
  for (const AsciiCase& c : cases) {
    SCOPED_TRACE(c.name);
    const StlSolid s = STL_ParseASCII(c.text);
    ASSERT_EQ(s.facets.size(), c.facets.size());
    EXPECT_EQ(s.GetValue(), "");
    for (size_t i = 0; i < s.facets.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(testsupport::SameCoordinates(s.facets[i].GetCorner1(), c.facets[i].corner1));
      EXPECT_TRUE(testsupport::SameCoordinates(s.facets[i].GetCorner2(), c.facets[i].corner2));
      EXPECT_TRUE(testsupport::SameCoordinates(s.facets[i].GetCorner3(), c.facets[i].corner3));
      EXPECT_EQ(s.facets[i].GetNormal(), c.facets[i].normal);
      EXPECT_EQ(s.facets[i].GetAttr(), kStlAsciiAttribute);
    }
  }
}

// What the parser keeps of loops that do not hold three vertices: a long
// loop's corners beyond the third, in order, beside the facet that holds the
// first three; a count of short ones. A loop never closed leaves nothing.
TEST(StlAsciiTest, LoopsOfOtherThanThreeVertices) {
  auto facet = [](std::initializer_list<int> xs) {
    std::string text = "facet normal 0 0 1\nouter loop\n";
    for (int x : xs) text += "vertex " + std::to_string(x) + " 0 0\n";
    return text + "endloop\nendfacet\n";
  };
  const StlSolid s = STL_ParseASCII("solid\n" + facet({1, 2, 3, 4, 5}) + facet({6, 7}) + facet({8, 9, 10}) +
                                    facet({}) + facet({11, 12, 13, 14}) +
                                    "facet\nouter loop\nvertex 1 1 1\nvertex 2 2 2\nvertex 3 3 3\nvertex 4 4 4\n");
  ASSERT_EQ(s.facets.size(), 3u);
  EXPECT_EQ(s.facets[0].GetCorner3(), Vec3d(3, 0, 0));
  EXPECT_EQ(s.facets[1].GetCorner1(), Vec3d(8, 0, 0));
  EXPECT_EQ(s.facets[2].GetCorner1(), Vec3d(11, 0, 0));
  EXPECT_EQ(s.shortLoops, 2u);
  ASSERT_EQ(s.longLoops.size(), 2u);
  EXPECT_EQ(s.longLoops[0].facet, 0u);
  EXPECT_EQ(s.longLoops[1].facet, 2u);
  auto more = [&](const StlLongLoop& loop) {
    return std::vector<Vec3d>(s.moreCorners.begin() + static_cast<ptrdiff_t>(loop.first),
                              s.moreCorners.begin() + static_cast<ptrdiff_t>(loop.first + loop.count));
  };
  EXPECT_EQ(more(s.longLoops[0]), (std::vector<Vec3d>{{4, 0, 0}, {5, 0, 0}}));
  EXPECT_EQ(more(s.longLoops[1]), (std::vector<Vec3d>{{14, 0, 0}}));
  EXPECT_EQ(s.moreCorners.size(), 3u);
}

// The facet keeps its normal until "endloop": a second "facet" line without a
// normal does not clear it.
TEST(StlAsciiTest, NormalKeptUntilEndloop) {
  const StlSolid s = STL_ParseASCII(
      "solid\nfacet normal 0 0 5\nendfacet\nfacet\nouter loop\nvertex 1 0 0\nvertex 0 1 0\nvertex 0 0 1\nendloop\n"
      "endfacet\nendsolid\n");
  ASSERT_EQ(s.facets.size(), 1u);
  EXPECT_EQ(s.facets[0].GetNormal(), Vec3d(0, 0, 5));
}

// ---- Conversion ----

std::vector<int32_t> Colors(const GonsA& m) {
  std::vector<int32_t> out;
  for (const Gons& g : m) out.push_back(g.GetColor());
  return out;
}

// Facets of one colour form one part, the parts in the order of their
// colour's first facet; a word without colour (bit 15 clear) gives the
// default colour, and so shares a part with the default colour's own word.
TEST_F(StlTest, PartsByColour) {
  auto run = [](std::initializer_list<std::pair<int, uint16_t>> runs) {
    std::vector<Tri> tris;
    int k = 0;
    for (auto [n, attr] : runs)
      for (int i = 0; i < n; ++i) tris.push_back(StripTri(k++, attr));
    return tris;
  };
  const int32_t blue = 0xF80000, red = 0x0000F8, green = 0x00F800;
  struct Case {
    const char* name;
    std::vector<Tri> tris;
    std::vector<int32_t> colors;
    std::vector<std::vector<int>> facets;  // per part, the strip's triangles
  } cases[] = {
      {"all zero", run({{4, 0}}), {kStlSinglePartColor}, {{0, 1, 2, 3}}},
      {"blue then red", run({{3, 0x801F}, {3, 0xFC00}}), {blue, red}, {{0, 1, 2}, {3, 4, 5}}},
      {"colourless run between blue ones", run({{2, 0x801F}, {1, 0}, {2, 0x801F}}), {blue, kStlSinglePartColor},
       {{0, 1, 3, 4}, {2}}},
      {"two colourless words", run({{2, 0}, {2, 0x7000}}), {kStlSinglePartColor}, {{0, 1, 2, 3}}},
      {"colourless then blue", run({{2, 0x1234}, {1, 0x801F}}), {kStlSinglePartColor, blue}, {{0, 1}, {2}}},
      {"single part, bit 15 clear", run({{2, 0x1234}}), {kStlSinglePartColor}, {{0, 1}}},
      {"single white part", run({{2, 0xFFFF}}), {0xF8F8F8}, {{0, 1}}},
      {"alternating", run({{1, 0xFC00}, {1, 0x801F}, {1, 0xFC00}, {1, 0x801F}, {1, 0xFC00}}), {red, blue},
       {{0, 2, 4}, {1, 3}}},
      {"alternating with colourless", run({{1, 0x801F}, {1, 0}, {1, 0x801F}, {1, 0x4000}}),
       {blue, kStlSinglePartColor}, {{0, 2}, {1, 3}}},
      {"three colours", run({{1, 0x801F}, {2, 0xFC00}, {1, 0x83E0}, {1, 0xFC00}, {1, 0x801F}}), {blue, red, green},
       {{0, 5}, {1, 2, 4}, {3}}},
      {"colourless and the default's own word", run({{1, 0}, {1, 0xA218}, {1, 0x0042}}), {kStlSinglePartColor},
       {{0, 1, 2}}},
      {"default's own word first", run({{1, 0xA218}, {1, 0x801F}, {1, 0}}), {kStlSinglePartColor, blue},
       {{0, 2}, {1}}},
      {"black among colours", run({{1, 0x8000}, {1, 0x801F}, {1, 0}}), {0, blue, kStlSinglePartColor},
       {{0}, {1}, {2}}},
      {"lone black part", run({{2, 0x8000}}), {kStlSinglePartColor}, {{0, 1}}},
  };
  for (const Case& c : cases) {
    const Text path = Put(BinaryStl(c.tris));
    for (const bool redone : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (redone ? ", normals redone" : ""));
      const GonsA m = testsupport::ReadFile(STL_FileToGonsA, path, {.normalsRedone = redone});
      EXPECT_EQ(Colors(m), c.colors);
      ASSERT_EQ(m.size(), c.facets.size());
      for (size_t i = 0; i < m.size(); ++i) {
        const Gons& part = m[i];
        ASSERT_EQ(part.faces.size(), c.facets[i].size());
        // Each face is its facet, in file order, over the part's own vertices:
        // those of its facets, each once.
        std::vector<Vec3d> own;
        for (size_t f = 0; f < part.faces.size(); ++f) {
          const Tri& t = c.tris[static_cast<size_t>(c.facets[i][f])];
          ASSERT_EQ(part.faces[f].size(), 3u);
          EXPECT_EQ(part.vertices[static_cast<size_t>(part.faces[f][0].vertex)], t.a);
          EXPECT_EQ(part.vertices[static_cast<size_t>(part.faces[f][1].vertex)], t.b);
          EXPECT_EQ(part.vertices[static_cast<size_t>(part.faces[f][2].vertex)], t.c);
          for (const Vec3d& v : {t.a, t.b, t.c})
            if (std::find(own.begin(), own.end(), v) == own.end()) own.push_back(v);
        }
        EXPECT_EQ(part.vertices, own);
        EXPECT_TRUE(part.GetName().empty());
        EXPECT_TRUE(part.GetTexture().empty());
        EXPECT_TRUE(part.texCoords.empty());
      }
    }
  }
}

TEST_F(StlTest, AsciiGivesOnePartWhateverItsSolids) {
  const std::string text = "solid a\n" + AsciiFacet("0 0 0", "1 0 0", "0 1 0") + "endsolid a\nsolid b\n" +
                           AsciiFacet("5 0 0", "6 0 0", "5 1 0", "1 0 0") + "endsolid b\n";
  const Text path = Put(text);
  const GonsA m = testsupport::ReadFile(STL_FileToGonsA, path);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].GetColor(), 0x4080C0);
  EXPECT_EQ(m[0].FaceCount(), 2);
  EXPECT_EQ(m.GetName(), path);
  EXPECT_TRUE(m.IsModified());
}

TEST(StlToGonsATest, SharedCornersAndNormals) {
  StlSolid s;
  const Vec3d n(0, 0, 1);
  s.facets = {F(Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(0, 1, 0), n),
              F(Vec3d(1, 0, 0), Vec3d(1, 1, 0), Vec3d(0, 1, 0), n),
              F(Vec3d(0, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, 1), Vec3d(1, 0, 0))};
  const GonsA m = STL_ToGonsA(s);
  ASSERT_EQ(m.size(), 1u);
  const Gons& g = m[0];
  EXPECT_EQ(g.vertices, (std::vector<Vec3d>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(g.normals, (std::vector<Vec3d>{n, {1, 0, 0}}));
  const FaceList want = {{{0, 0, -1}, {1, 0, -1}, {2, 0, -1}},
                         {{1, 0, -1}, {3, 0, -1}, {2, 0, -1}},
                         {{0, 1, -1}, {2, 1, -1}, {4, 1, -1}}};
  EXPECT_EQ(g.faces, want);
}

// -0.0 equals 0.0 and shares its entry; NaN equals nothing, so every NaN
// corner and normal is a new entry.
TEST(StlToGonsATest, NegativeZeroSharesNanNever) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  StlSolid s;
  s.facets = {F(Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(nan, 0, 0), Vec3d(0, 0, -0.0)),
              F(Vec3d(-0.0, 0, -0.0), Vec3d(1, 0, 0), Vec3d(nan, 0, 0), Vec3d(0, 0, 0)),
              F(Vec3d(0, nan, 0), Vec3d(0, nan, 0), Vec3d(1, 0, 0), Vec3d(nan, nan, nan))};
  const GonsA m = STL_ToGonsA(s);
  ASSERT_EQ(m.size(), 1u);
  const Gons& g = m[0];
  EXPECT_EQ(g.VertexCount(), 6);  // 0, x, nan, nan, (0,nan,0) twice
  EXPECT_EQ(g.NormalCount(), 2);
  EXPECT_EQ(g.faces[1][0].vertex, 0);
  EXPECT_EQ(g.faces[1][0].normal, 0);
  EXPECT_EQ(g.faces[1][2].vertex, 3);
  EXPECT_EQ(g.faces[2][0].vertex, 4);
  EXPECT_EQ(g.faces[2][1].vertex, 5);
  EXPECT_EQ(g.faces[2][2].vertex, 1);
  EXPECT_EQ(g.faces[2][0].normal, 1);
}

// The search sees only the first and last 10000 entries: a repeat of a vertex
// deep in the middle of a long list is appended again; Pack merges it later.
TEST(StlToGonsATest, SearchLimitAppendsRepeatsInTheMiddle) {
  StlSolid s;
  const int n = 12000;  // 36000 distinct vertices
  for (int k = 0; k < n; ++k)
    s.facets.push_back(F(Vec3d(k, 0, 0), Vec3d(k, 1, 0), Vec3d(k, 2, 0)));
  s.facets.push_back(F(Vec3d(5000, 1, 0), Vec3d(3, 0, 0), Vec3d(n - 1, 2, 0)));
  const GonsA m = STL_ToGonsA(s);
  ASSERT_EQ(m.size(), 1u);
  const Face& last = m[0].faces.back();
  EXPECT_EQ(last[0].vertex, 3 * n);  // entry 15001 lies in the middle
  EXPECT_EQ(last[1].vertex, 9);
  EXPECT_EQ(last[2].vertex, 3 * n - 1);
  EXPECT_EQ(m[0].VertexCount(), 3 * n + 1);
  EXPECT_EQ(m[0].NormalCount(), 1);
}

// Every part builds its own lists: facets of one colour share theirs across
// the runs of another colour between them.
TEST(StlToGonsATest, SharingIsLocalToAPart) {
  StlSolid s;
  StlFacet a = F(Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(0, 1, 0));
  StlFacet b = a;
  a.attribute = 0x801F;
  b.attribute = 0xFC00;
  s.facets = {a, b, a};
  const GonsA m = STL_ToGonsA(s);
  ASSERT_EQ(m.size(), 2u);
  const Face tri = {{0, 0, -1}, {1, 0, -1}, {2, 0, -1}};
  for (const Gons& g : m) {
    EXPECT_EQ(g.VertexCount(), 3);
    EXPECT_EQ(g.NormalCount(), 1);
  }
  EXPECT_EQ(m[0].faces, (FaceList{tri, tri}));
  EXPECT_EQ(m[1].faces, (FaceList{tri}));
}

// A long loop's face lies in the part of its facet's colour, whatever parts
// come between, with all its corners in order.
TEST(StlToGonsATest, LongLoopsInTheirPartsOfColour) {
  StlSolid s;
  const Vec3d o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), xy(1, 1, 0), far(5, 5, 0);
  StlFacet tri = F(o, x, y), quad = F(o, x, xy), five = F(o, x, xy);
  tri.attribute = five.attribute = 0x801F;
  quad.attribute = 0xFC00;
  s.facets = {tri, quad, tri, five};
  s.moreCorners = {y, far, y};
  s.longLoops = {{1, 0, 1}, {3, 1, 2}};
  for (const bool threads : {false, true}) {
    SetWorkerThreads(threads ? 8 : 1);
    const GonsA m = STL_ToGonsA(s);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].vertices, (std::vector<Vec3d>{o, x, y, xy, far}));
    EXPECT_EQ(m[0].faces, (FaceList{{{0, 0, -1}, {1, 0, -1}, {2, 0, -1}},
                                    {{0, 0, -1}, {1, 0, -1}, {2, 0, -1}},
                                    {{0, 0, -1}, {1, 0, -1}, {3, 0, -1}, {4, 0, -1}, {2, 0, -1}}}));
    EXPECT_EQ(m[1].vertices, (std::vector<Vec3d>{o, x, xy, y}));
    EXPECT_EQ(m[1].faces, (FaceList{{{0, 0, -1}, {1, 0, -1}, {2, 0, -1}, {3, 0, -1}}}));
  }
  SetWorkerThreads(0);
}

TEST(StlToGonsATest, NoFacetsNoParts) { EXPECT_TRUE(STL_ToGonsA(StlSolid()).empty()); }

// An ASCII loop of more than three vertices is drawn as one face of all its
// corners, in order; one of fewer than three gives nothing (no triangle to a
// corner the file never gave). Both are said once, in one line with counts
// that agree with their nouns; the facets around them are kept.
TEST_F(StlTest, AsciiLoopsOfOtherThanThreeVertices) {
  auto corner = [](int k) { return Vec3d(k + 10, k * k, 7); };
  auto loop = [&](int n) {
    std::string text = " facet normal 0 0 1\n  outer loop\n";
    for (int k = 0; k < n; ++k)
      text += "   vertex " + std::to_string(k + 10) + " " + std::to_string(k * k) + " 7\n";
    return text + "  endloop\n endfacet\n";
  };
  const std::string polygon = "facet of more than three vertices drawn as a polygon";
  const std::string polygons = "facets of more than three vertices drawn as polygons";
  const std::string shortOne = "facet of fewer than three vertices left out";
  const std::string shortMany = "facets of fewer than three vertices left out";
  struct Case {
    const char* name;
    std::vector<int> loops;
    std::string said;  // before ": <path>"
  } cases[] = {
      {"three", {3}, ""},
      {"four", {4}, "1 " + polygon},
      {"five", {5}, "1 " + polygon},
      {"two", {2}, "1 " + shortOne},
      {"one", {1}, "1 " + shortOne},
      {"none", {0}, "1 " + shortOne},
      {"four, two, five", {4, 2, 5}, "2 " + polygons + ", 1 " + shortOne},
      {"two, four, one, three", {2, 4, 1, 3}, "1 " + polygon + ", 2 " + shortMany},
  };
  const Vec3d o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), up(0, 0, 5);
  for (const Case& c : cases) {
    std::string text = "solid s\n" + AsciiFacet("0 0 0", "1 0 0", "0 1 0");
    for (int n : c.loops) text += loop(n);
    text += AsciiFacet("0 0 5", "1 0 5", "0 1 5") + "endsolid s\n";
    const Text path = Put(text);
    // Each face drawn, by its corners.
    std::vector<std::vector<Vec3d>> want = {{o, x, y}};
    for (int n : c.loops) {
      if (n < 3) continue;
      want.emplace_back();
      for (int k = 0; k < n; ++k) want.back().push_back(corner(k));
    }
    want.push_back({up, x + up, y + up});
    for (const bool redone : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (redone ? ", normals redone" : ""));
      GonsA m;
      EXPECT_EQ(testsupport::SaidBy([&] { m = testsupport::ReadFile(STL_FileToGonsA, path, {.normalsRedone = redone}); }),
                testsupport::SaidOnce(c.said.empty() ? "" : c.said + ": " + path));
      ASSERT_EQ(m.size(), 1u);
      ASSERT_EQ(m[0].faces.size(), want.size());
      for (size_t f = 0; f < want.size(); ++f) {
        std::vector<Vec3d> got;
        for (const CornerIdx& corner : m[0].faces[f]) {
          got.push_back(m[0].vertices[static_cast<size_t>(corner.vertex)]);
          EXPECT_EQ(corner.normal, redone ? -1 : 0);
        }
        EXPECT_EQ(got, want[f]) << "face " << f;
      }
    }
  }
}

// ---- What the conversion replaces ----

// A long mesh: rows of a grid whose corners come back a row later, every
// 97th facet with a corner from far back (beyond the search window), NaN
// and infinite corners now and then, zero normals, and attribute words: two
// without colour, a blue run across the reader's first block of 65536
// facets, then blue and red facets in turn, across the later blocks.
std::vector<Tri> LongMesh(int count) {
  const int width = 300;
  auto grid = [&](int k) { return Vec3d(k % width, k / width, (k % 7) * 0.25); };
  std::vector<Tri> out;
  for (int i = 0; i < count; ++i) {
    const int k = i / 2;
    Tri t = i % 2 == 0 ? Tri{Vec3d(0, 0, 1), grid(k), grid(k + 1), grid(k + width)}
                       : Tri{Vec3d(0, 0, -1), grid(k + 1), grid(k + width + 1), grid(k + width)};
    if (i % 97 == 0) t.a = grid(i % 500);
    if (i % 1009 == 0) t.b = Vec3d(NAN, 0, 1);
    if (i % 2003 == 0) t.c = Vec3d(-INFINITY, 0, 0);
    if (i % 5 == 0) t.n = Vec3d(0, 0, 0);
    t.attr = i == 100 ? 0x7C00 : i < 65530 ? 0 : i < 65600 || i % 3 == 0 ? 0x801F : 0xFC00;
    out.push_back(t);
  }
  return out;
}

struct OddFile {
  std::string name;
  std::string bytes;
  bool facets = true;  // false: nothing to read
};

// Small odd and hostile files, binary and ASCII, and the long mesh.
std::vector<OddFile> OddFiles() {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const Vec3d o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), n0(0, 0, 0);
  const std::vector<Tri> shared = {{z, o, x, y}, {z, x, Vec3d(1, 1, 0), y}, {n0, o, y, z}, {x, y, z, x}};
  std::string cut = BinaryStl(Strip(3), "binary", 10);
  cut += std::string(30, '\x01');  // part of a fourth record
  return {
      {"strip with normals", BinaryStl(Strip(5))},
      {"shared corners, zero and repeated normals", BinaryStl(shared)},
      {"NaN and infinite corners and normals",
       BinaryStl({{Vec3d(nan, 0, 0), o, Vec3d(nan, 1, 0), Vec3d(inf, 0, 0)},
                  {Vec3d(0, nan, 0), Vec3d(nan, 1, 0), Vec3d(-inf, 0, 0), o},
                  {z, Vec3d(inf, inf, inf), Vec3d(nan, nan, nan), Vec3d(inf, inf, inf)}})},
      {"zeros of both signs, degenerate facets",
       BinaryStl({{z, Vec3d(-0.0, 0, 0), x, Vec3d(0, -0.0, -0.0)},
                  {Vec3d(0, 0, -0.0), o, o, o},
                  {Vec3d(-0.0, -0.0, -0.0), x, x, Vec3d(-0.0, 0, 0)}})},
      {"parts sharing corners",
       BinaryStl({{z, o, x, y, 0x801F}, {z, x, y, z, 0x801F}, {z, o, x, y, 0xFC00}, {z, o, x, y, 0x801F},
                  {z, o, x, y, 0}})},
      {"count beyond the records", cut},
      {"count below the records", BinaryStl(Strip(4), "binary", 2)},
      {"ASCII without normals, with short loops and NaN",
       "solid a\n" + AsciiFacet("0 0 0", "1 0 0", "0 1 0", "") + AsciiFacet("1 0 0", "nan 1 0", "0 1 0") +
           " facet normal 0 0 1\n  outer loop\n   vertex 1 1 1\n   vertex -0 0 0\n  endloop\n endfacet\n" +
           "endsolid a\nsolid b\n" + AsciiFacet("0 0 0", "1 0 0", "0 1 0", "inf 0 0") + "endsolid b\n"},
      {"ASCII loops of two, four and five vertices",
       "solid a\n" + AsciiFacet("0 0 0", "1 0 0", "0 1 0") +
           " facet normal 0 0 1\n  outer loop\n   vertex 1 1 1\n   vertex 2 0 0\n   vertex 3 1 0\n   vertex 1 2 0\n"
           "  endloop\n endfacet\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 9 9 9\n  endloop\n"
           " endfacet\n facet normal 1 0 0\n  outer loop\n   vertex 0 0 0\n   vertex 0 2 0\n   vertex 0 2 2\n"
           "   vertex 0 1 3\n   vertex 0 0 2\n  endloop\n endfacet\nendsolid a\n"},
      {"ASCII without facets", "solid a\nendsolid a\n", false},
      {"empty file", "", false},
      {"long mesh", BinaryStl(LongMesh(70000))},
  };
}

// The model read with the option: the same parts, vertices and corners as
// without it, and no normals.
TEST_F(StlTest, OptionLeavesOutOnlyTheNormals) {
  for (const auto& [name, bytes, facets] : OddFiles()) {
    SCOPED_TRACE(name);
    const Text path = Put(bytes);
    const GonsA plain = testsupport::ReadFile(STL_FileToGonsA, path);
    const GonsA redone = testsupport::ReadFile(STL_FileToGonsA, path, ReadOptions{.normalsRedone = true});
    EXPECT_EQ(redone.GetName(), plain.GetName());
    EXPECT_EQ(plain.empty(), !facets);
    ASSERT_EQ(redone.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
      const Gons& a = plain[i];
      const Gons& b = redone[i];
      EXPECT_EQ(b.GetColor(), a.GetColor());
      EXPECT_TRUE(SameBits(b.vertices, a.vertices));
      EXPECT_TRUE(b.normals.empty());
      ASSERT_EQ(b.faces.size(), a.faces.size());
      for (size_t f = 0; f < a.faces.size(); ++f) {
        ASSERT_EQ(b.faces[f].size(), a.faces[f].size());
        ASSERT_GE(b.faces[f].size(), 3u);
        for (size_t c = 0; c < a.faces[f].size(); ++c)
          EXPECT_EQ(b.faces[f][c], (CornerIdx{a.faces[f][c].vertex, -1, -1})) << "face " << f;
      }
    }
  }
}

// The conversion packs, computes the normals afresh and packs them (in one
// step, or as two) and writes the text: with the option the file is the same
// to the byte.
TEST_F(StlTest, OptionChangesNothingTheConversionWrites) {
  const ObjStamps stamps{"2021/07/07 16:40:10", "obj_writer", "2022/02/25", "12:34:56", "meshpage"};
  // Both go to the same file, whose path the text holds.
  auto convert = [&](const Text& path, ReadOptions options, bool oneStep) {
    const std::string out = "converted.qmo";
    GonsA model = testsupport::ReadFile(STL_FileToGonsA, path, options);
    model = PackAll(std::move(model));
    if (oneStep) {
      model = CalcPackedNormals(std::move(model), 30);
    } else {
      model = CalcNormals(std::move(model), 30);
      model = PackAll(std::move(model));
    }
    EXPECT_TRUE(Export_OBJ(model, scratch_.Join(out), stamps));
    return scratch_.Read(out);
  };
  for (const auto& [name, bytes, facets] : OddFiles()) {
    for (bool oneStep : {true, false}) {
      SCOPED_TRACE(name + (oneStep ? ", normals packed at once" : ", packed again"));
      const Text path = Put(bytes);
      const std::string plain = convert(path, ReadOptions(), oneStep);
      const std::string redone = convert(path, ReadOptions{.normalsRedone = true}, oneStep);
      EXPECT_TRUE(redone == plain);
      EXPECT_EQ(plain.find("\r\nf ") != std::string::npos, facets);
    }
  }
}

// Runs on several threads: runs of a colour are found in blocks on 1, 2 and
// 8 threads, and the model is the same to the bit, with and without the
// option: the default colour, blue and red.
TEST_F(StlTest, SameModelOnOneTwoAndEightThreads) {
  const Text path = Put(BinaryStl(LongMesh(140000)));
  for (bool redone : {false, true}) {
    SetWorkerThreads(1);
    const GonsA single = testsupport::ReadFile(STL_FileToGonsA, path, ReadOptions{.normalsRedone = redone});
    ASSERT_EQ(Colors(single), (std::vector<int32_t>{kStlSinglePartColor, 0xF80000, 0x0000F8}));
    for (int threads : {2, 8}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, option " << redone);
      SetWorkerThreads(threads);
      const GonsA model = testsupport::ReadFile(STL_FileToGonsA, path, ReadOptions{.normalsRedone = redone});
      ASSERT_EQ(model.size(), single.size());
      for (size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(model[i].GetColor(), single[i].GetColor());
        ExpectSameGeometry(model[i], single[i]);
      }
    }
  }
  SetWorkerThreads(0);
}

// ---- Hostile input ----

TEST_F(StlTest, RandomBytesNeverCrash) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    const size_t size = rng() % 700;
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() % (round % 2 ? 256 : 128));
    // Now and then a plausible start.
    if (round % 5 == 0) bytes.insert(0, "solid x\nfacet normal 1 2 3\nouter loop\nvertex 1 2 3\n");
    const GonsA m = STL_ToGonsA(STL_ParseBinary(Bytes(bytes.begin(), bytes.end())));
    for (const Gons& g : m) EXPECT_LE(g.FaceCount(), 13);
    STL_ToGonsA(STL_ParseASCII(bytes));
    testsupport::ReadFile(STL_FileToGonsA, Put(bytes));
  }
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(StlCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  testsupport::ExpectNotNumbersAreNaN(STL_FileToGonsA, "m.stl", [](const std::string& word, int at) {
    const auto facet = [](const std::string& a, const std::string& b, const std::string& c) {
      return "facet normal 0 0 1\n outer loop\n  vertex " + a + "\n  vertex " + b + "\n  vertex " + c +
             "\n endloop\nendfacet\n";
    };
    const std::string bad = testsupport::NotNumberVertex(word, at, " ");
    return "solid s\n" + facet("0 0 0", "1 0 0", "0 1 0") + facet("1 0 0", "0 1 0", bad) +
           facet("0 1 0", "1 0 0", "1.5abc 1 1") + "endsolid s\n";
  });
}

}  // namespace
