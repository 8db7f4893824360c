// The binary 3DS reader: headers, the walk over children, the typed chunks and
// their fields, raw chunks, and files cut short, lying or built to hurt.
#include "meshpage/readers_bin/reader_3ds.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_bin/model_3ds.h"
#include "tests/meshpage/model/model_fixtures.h"
#include "tests/meshpage/readers_bin/chunk_bytes_3ds.h"
#include "tests/support/read_file.h"
#include "tests/support/said_lines.h"
#include "tests/support/recording_meters.h"
#include "tests/support/scratch.h"

namespace {

using namespace threeds;

Chunk3DS Parse(const std::string& file) { return ParseMain3DS(ToBytes(file)); }

// The ids of a chunk's children.
std::vector<uint16_t> Ids(const Chunk3DS& c) {
  std::vector<uint16_t> out;
  for (const Chunk3DS& child : c.children) out.push_back(child.id);
  return out;
}

TEST(Reader3DSTest, ChunkHeaders) {
  struct Case {
    std::string bytes;
    size_t offset;
    uint16_t id;
    uint32_t length;
  };
  const Case cases[] = {
      {U16(0x4D4D) + U32(16), 0, 0x4D4D, 16},
      {"ab" + U16(0x3D3D) + U32(70000), 2, 0x3D3D, 70000},
      {U16(0x3D3D) + U32(0), 0, 0x3D3D, 1},       // a length of 0 reads as 1
      {U16(0x3D3D) + U16(5), 0, 0x3D3D, 1},       // the length's four bytes are not all there
      {std::string("\x11", 1), 0, 0, 1},          // nor the id's two
      {U16(0x4D4D) + U32(16), 7, 0, 1},           // past the end
      {U16(0x4D4D) + U32(0xFFFFFFFF), 0, 0x4D4D, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    const Chunk3DS h = ReadChunkHeader3DS(ToBytes(c.bytes), c.offset);
    EXPECT_EQ(h.id, c.id) << testing::PrintToString(c.bytes);
    EXPECT_EQ(h.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(h.children.empty() && h.data.empty());
  }
}

TEST(Reader3DSTest, WordsStringsAndColours) {
  const Bytes b = ToBytes(std::string("ab\0cdef", 7) + U16(0x1234));
  EXPECT_EQ(ReadWord3DS(b, 7), 0x1234);
  EXPECT_EQ(ReadWord3DS(b, 8), 0);  // one byte left
  EXPECT_EQ(ReadCString3DS(b, 0, 100), "ab");
  EXPECT_EQ(ReadCString3DS(b, 3, 3), "cde");   // the limit cuts it
  EXPECT_EQ(ReadCString3DS(b, 3, 100), std::string("cdef\x34\x12"));  // the end of the buffer does
  EXPECT_EQ(ReadCString3DS(b, 50, 100), "");

  // COL_TRU: red, green and blue only as far as the count and the bytes reach.
  struct Case {
    std::string content;
    uint32_t value;
  };
  const Case cases[] = {
      {"", 0}, {"\xFF", 0xFF}, {"\xFF\x80", 0x80FF}, {"\xFF\x80\x01", 0x0180FF}, {"\xFF\x80\x01\x7F", 0x0180FF}};
  for (const Case& c : cases) {
    const std::string chunk = Chunk(0x0011, c.content);
    EXPECT_EQ(ParseColorTru3DS(ToBytes(chunk), 0, uint32_t(c.content.size())), c.value) << c.content.size();
    // Through the walk, where the count is the chunk's length - 6.
    const Chunk3DS diffuse = ParseDiffuse3DS(ToBytes(Chunk(0xA020, chunk)), 0);
    ASSERT_EQ(diffuse.children.size(), 1u);
    EXPECT_EQ(diffuse.children[0].value, c.value) << c.content.size();
  }
  // A count beyond the buffer reads what is there.
  EXPECT_EQ(ParseColorTru3DS(ToBytes(ChunkWithLength(0x0011, 9, "\x10\x20")), 0, 3), 0x2010u);
}

TEST(Reader3DSTest, TinyFilesGiveNothing) {
  testsupport::Scratch scratch;
  scratch.Write("five.3ds", std::string("\x4D\x4D\x05\x00\x00", 5));
  scratch.Write("six.3ds", U16(0x4D4D) + U32(6));
  for (const char* name : {"five.3ds", "six.3ds", "missing.3ds"}) {
    const GonsA model = testsupport::ReadFile(ThreeDS_FileToGonsA, scratch.Join(name));
    EXPECT_TRUE(model.empty()) << name;
    EXPECT_EQ(model.GetName(), scratch.Join(name));
    EXPECT_TRUE(model.IsModified());
  }
  auto chunks = [](const Text& path) {
    ModelSource source(path);
    return ReadChunks3DS(source);
  };
  EXPECT_TRUE(chunks(scratch.Join("five.3ds")).IsEmpty());
  const Chunk3DS six = chunks(scratch.Join("six.3ds"));
  EXPECT_EQ(six.id, 0x4D4D);
  EXPECT_TRUE(six.children.empty());
  EXPECT_TRUE(chunks(scratch.path()).IsEmpty());  // a folder
  EXPECT_TRUE(testsupport::ReadFile(ThreeDS_FileToGonsA, scratch.path()).empty());
}

TEST(Reader3DSTest, ChildrenAreWalkedByTheirLengths) {
  // Three zero bytes: each header reads a length of 0 and moves on by one byte.
  const Chunk3DS zeros = Parse(Main(std::string(3, '\0')));
  ASSERT_EQ(zeros.children.size(), 3u);
  for (const Chunk3DS& c : zeros.children) EXPECT_EQ(c.length, 1u);

  // A child that runs past its parent's end is read to the end of the file
  // and ends the walk; what lies beyond the parent belongs to nobody.
  const std::string file = ChunkWithLength(0x4D4D, 6 + 8 + 9, Chunk(0x0002, "xy") + ChunkWithLength(0x0003, 1000, "abc")) +
                           Chunk(0x3D3D, "");
  const Chunk3DS root = Parse(file);
  EXPECT_EQ(Ids(root), (std::vector<uint16_t>{0x0002, 0x0003}));
  EXPECT_EQ(root.children[1].length, 1000u);
  EXPECT_EQ(root.children[1].data, ToBytes("abc" + Chunk(0x3D3D, "")));
}

TEST(Reader3DSTest, ChunksOfOtherIdsOrUnderOtherParentsStayRaw) {
  const std::string vertices = VertexListChunk({{1, 2, 3}});
  const Chunk3DS root = Parse(Main(Chunk(0x4000, CString("o")) + Chunk(0x0002, "payload") +
                                   Edit(Object("o", vertices) + Chunk(0x4000, CString("p") + vertices))));
  // OBJECT directly under MAIN is raw.
  ASSERT_EQ(Ids(root), (std::vector<uint16_t>{0x4000, 0x0002, 0x3D3D}));
  EXPECT_EQ(root.children[0].data, ToBytes(CString("o")));
  EXPECT_EQ(root.children[0].name, "");
  EXPECT_EQ(root.children[1].data, ToBytes("payload"));
  // VERTEXL under TRIMESH is read; directly under OBJECT it is raw.
  const Chunk3DS& edit = root.children[2];
  ASSERT_EQ(edit.children.size(), 2u);
  EXPECT_EQ(edit.children[0].name, "o");
  EXPECT_EQ(edit.children[0].children[0].children[0].vertices, std::vector<Vec3f>{Vec3f(1, 2, 3)});
  const Chunk3DS& stray = edit.children[1].children[0];
  EXPECT_EQ(stray.id, 0x4110);
  EXPECT_TRUE(stray.vertices.empty());
  EXPECT_EQ(stray.data.size(), vertices.size() - 6);
}

TEST(Reader3DSTest, RawChunksKeepEveryByteThereIs) {
  const std::string big(70000, 'z');
  for (uint32_t declared : {70006u, 100000u}) {
    const Chunk3DS root = Parse(Main(ChunkWithLength(0x7777, declared, big)));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].length, declared);
    EXPECT_EQ(root.children[0].data.size(), big.size());
  }
  // Raw data of a chunk cut by its own end, not the file's.
  const Chunk3DS cut = ParseRawChunk3DS(ToBytes(ChunkWithLength(0x7777, 8, "abcdef")), 0);
  EXPECT_EQ(cut.data, ToBytes("ab"));
}

TEST(Reader3DSTest, TypedChunksAndTheirFields) {
  const std::string mesh = VertexListChunk({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}) + MapListChunk({{0.5f, 0.25f}, {1, 0}, {0, 1}}) +
                           FaceListChunk({{0, 1, 2}, {2, 1, 0}}, {{"red", {1, 0}}});
  const std::string keyf =
      Chunk(0xB000, Chunk(0xB002, Chunk(0xB010, CString("o") + U16(3) + U16(4) + U16(5)) +
                                      Chunk(0xB010, CString("short") + U16(9))));
  const Chunk3DS root =
      Parse(Main(Edit(Material("red", 255, 128, 0, "TEX.PNG") + Object("o", mesh)) + keyf));
  ASSERT_EQ(Ids(root), (std::vector<uint16_t>{0x3D3D, 0xB000}));
  const Chunk3DS& material = root.children[0].children[0];
  ASSERT_EQ(Ids(material), (std::vector<uint16_t>{0xA000, 0xA020, 0xA200}));
  EXPECT_EQ(material.children[0].name, "red");
  EXPECT_EQ(material.children[1].children[0].value, 0x0080FFu);
  EXPECT_EQ(material.children[2].children[0].name, "TEX.PNG");

  const Chunk3DS& object = root.children[0].children[1];
  EXPECT_EQ(object.name, "o");
  const Chunk3DS& trimesh = object.children[0];
  ASSERT_EQ(Ids(trimesh), (std::vector<uint16_t>{0x4110, 0x4140, 0x4120}));
  EXPECT_EQ(trimesh.children[0].word, 3);
  EXPECT_EQ(trimesh.children[0].vertices, (std::vector<Vec3f>{Vec3f(1, 2, 3), Vec3f(4, 5, 6), Vec3f(7, 8, 9)}));
  ASSERT_EQ(trimesh.children[1].texCoords.size(), 3u);
  EXPECT_EQ(trimesh.children[1].texCoords[0].u, 0.5f);
  EXPECT_EQ(trimesh.children[1].texCoords[0].v, 0.25f);
  const Chunk3DS& faces = trimesh.children[2];
  EXPECT_EQ(faces.word, 2);
  EXPECT_EQ(faces.faces, (std::vector<ChunkFace3DS>{{0, 1, 2, 7}, {2, 1, 0, 7}}));
  ASSERT_EQ(faces.children.size(), 1u);
  EXPECT_EQ(faces.children[0].name, "red");
  EXPECT_EQ(faces.children[0].word, 2);
  EXPECT_EQ(faces.children[0].faceNumbers, (std::vector<uint16_t>{1, 0}));

  // The hierarchy's three words default to 0, 0 and 0xFFFF.
  const Chunk3DS& objdes = root.children[1].children[0];
  ASSERT_EQ(objdes.children.size(), 2u);
  EXPECT_EQ(objdes.children[0].name, "o");
  EXPECT_EQ(objdes.children[0].faceNumbers, (std::vector<uint16_t>{3, 4, 5}));
  EXPECT_EQ(objdes.children[1].faceNumbers, (std::vector<uint16_t>{9, 0, 0xFFFF}));
}

// A face list whose count says more faces than are there still starts its
// groups where that count puts them.
TEST(Reader3DSTest, FaceListGroupsStartWhereTheCountSays) {
  const std::string group = Chunk(0x4130, CString("m") + U16(1) + U16(0));
  const std::string faces = U16(0) + U16(1) + U16(2) + U16(0);
  // The count says 1: the group follows the one record.
  Chunk3DS one = ParseFaceList3DS(ToBytes(Chunk(0x4120, U16(1) + faces + group)), 0);
  EXPECT_EQ(one.faces.size(), 1u);
  ASSERT_EQ(one.children.size(), 1u);
  EXPECT_EQ(one.children[0].faceNumbers, std::vector<uint16_t>{0});
  // The count says 4 with one record there: the group's bytes are read as
  // records and no group is found beyond them.
  Chunk3DS lying = ParseFaceList3DS(ToBytes(Chunk(0x4120, U16(4) + faces + group)), 0);
  EXPECT_EQ(lying.word, 4);
  EXPECT_EQ(lying.faces.size(), 2u);  // 8 + 8 bytes of records, the rest too short for another
  EXPECT_TRUE(lying.children.empty());
}

// ---- Files that lie about their lengths and counts ----

TEST(Reader3DSTest, CountedListsHoldOnlyTheRecordsThatAreThere) {
  std::string fourRecords;
  for (int i = 0; i < 4; ++i) fourRecords += F32(float(i)) + F32(1) + F32(2);
  struct Case {
    const char* what;
    std::string file;
  };
  const std::string after = Chunk(0x4120, U16(0));  // a sibling whose bytes must not become vertices
  const Case cases[] = {
      {"chunk ends after four", ChunkWithLength(0x4110, 6 + 2 + 48, U16(10) + fourRecords) + after},
      {"record across the chunk's end",
       ChunkWithLength(0x4110, 6 + 2 + 48 + 6, U16(10) + fourRecords + Chunk(0x0002, std::string(20, 's')))},
      {"file ends after four", ChunkWithLength(0x4110, 6 + 2 + 120, U16(10) + fourRecords)},
      {"file ends inside the fifth", ChunkWithLength(0x4110, 6 + 2 + 120, U16(10) + fourRecords + F32(5))},
  };
  for (const Case& c : cases) {
    const Chunk3DS list = ParseVertexList3DS(ToBytes(c.file), 0);
    EXPECT_EQ(list.word, 10) << c.what;
    ASSERT_EQ(list.vertices.size(), 4u) << c.what;
    EXPECT_EQ(list.vertices[3], Vec3f(3, 1, 2)) << c.what;
  }
  // The same for texture coordinates, faces and face numbers.
  EXPECT_EQ(ParseMapList3DS(ToBytes(Chunk(0x4140, U16(900) + F32(1) + F32(2) + F32(3))), 0).texCoords.size(), 1u);
  EXPECT_EQ(ParseFaceList3DS(ToBytes(Chunk(0x4120, U16(900) + U16(1) + U16(2) + U16(3) + U16(0) + "xyz")), 0).faces.size(),
            1u);
  const Chunk3DS group = ParseMeshMatGroup3DS(ToBytes(Chunk(0x4130, CString("m") + U16(65535) + U16(4) + U16(5) + "z")), 0);
  EXPECT_EQ(group.word, 65535);
  EXPECT_EQ(group.faceNumbers, (std::vector<uint16_t>{4, 5}));
}

// A file that holds less than its lengths and counts declare says once how
// many of how many it read, on the error stream and in the debug dump: the
// root's length against the file (a file cut short: "the file ends before the
// rest"), a chunk's length against the room its parent leaves it, and the
// vertex, texture-coordinate, face and material group counts, summed over the
// file ("the file holds fewer than it declares" when a shortfall lies inside
// it). The model is the one read before.
TEST(Reader3DSTest, FilesThatHoldLessThanTheyDeclare) {
  const std::string triangle = VertexListChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                               MapListChunk({{0, 0}, {1, 0}, {0, 1}}) +
                               FaceListChunk({{0, 1, 2}, {0, 2, 1}}, {{"red", {0, 1}}});
  const std::string red = Material("red", 255, 0, 0);
  const std::string sound = Main(Edit(red + Object("a", triangle)));
  const std::string two = Main(Edit(red + Object("a", triangle) + Object("b", triangle)));
  auto cutAt = [](const std::string& file, const std::string& mark, size_t after) {
    return file.substr(0, file.find(mark) + after);
  };
  const std::string vertex = F32(1) + F32(0) + F32(0);  // the second vertex's bytes
  const std::string faces = U16(2) + U16(0) + U16(1) + U16(2);
  const std::string inside = " read, the file holds fewer than it declares";
  const std::string atEnd = " read, the file ends before the rest";
  auto bytes = [](const std::string& cut, const std::string& whole) {
    return std::to_string(cut.size()) + " of " + std::to_string(whole.size()) + " bytes";
  };
  struct Case {
    const char* what;
    std::string file;
    size_t faces;
    std::string said;  // before ": <path>"; empty for nothing
  } cases[] = {
      {"a sound file", sound, 2, ""},
      {"bytes after the root", sound + "trailing", 2, ""},
      {"cut in the vertices", cutAt(sound, vertex, 4), 0, ""},
      {"cut in the faces", cutAt(sound, faces, 10), 1, ""},
      {"cut between objects", two.substr(0, two.size() - Object("b", triangle).size()), 2, ""},
      {"a vertex count beyond its chunk",
       Main(Edit(Object("a", ChunkWithLength(0x4110, 6 + 2 + 36, U16(5) + vertex + vertex + vertex) +
                                 FaceListChunk({{0, 1, 2}}, {})))),
       1, "3 of 5 vertices" + inside},
      {"a texture-coordinate count beyond its chunk",
       Main(Edit(Object("a", VertexListChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                 ChunkWithLength(0x4140, 6 + 2 + 8, U16(3) + F32(0) + F32(1)) +
                                 FaceListChunk({{0, 1, 2}}, {})))),
       1, "1 of 3 texture coordinates" + inside},
      {"a group count beyond its chunk",
       Main(Edit(red + Object("a", VertexListChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                       Chunk(0x4120, faces + U16(0) + U16(0) + U16(2) + U16(1) + U16(0) +
                                                         Chunk(0x4130, CString("red") + U16(4) + U16(1)))))),
       2, "1 of 4 faces of material groups" + inside},
      {"summed over the objects",
       Main(Edit(Object("a", ChunkWithLength(0x4110, 6 + 2 + 36, U16(4) + vertex + vertex + vertex) +
                                 FaceListChunk({{0, 1, 2}}, {})) +
                 Object("b", ChunkWithLength(0x4110, 6 + 2 + 24, U16(3) + vertex + vertex) +
                                 FaceListChunk({{0, 1, 1}}, {})))),
       2, "5 of 7 vertices" + inside},
      {"a chunk past its parent's end, and the file's",
       Main(Edit(Object("a", triangle) + ChunkWithLength(0x0100, 100, F32(1)))), 2, "10 of 100 bytes" + inside},
      {"a face list past its mesh's end",
       Main(Edit(Object("a", VertexListChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                 ChunkWithLength(0x4120, 6 + 2 + 8 + 50, U16(1) + U16(0) + U16(1) + U16(2) + U16(0))) +
                 Chunk(0x0100, F32(1)))),
       1, "16 of 66 bytes" + inside},
  };
  // The cut files' lines, now that their sizes are known.
  cases[2].said = bytes(cases[2].file, sound) + " and 1 of 3 vertices" + atEnd;
  cases[3].said = bytes(cases[3].file, sound) + " and 1 of 2 faces" + atEnd;
  cases[4].said = bytes(cases[4].file, two) + atEnd;
  testsupport::Scratch scratch;
  const Text path = scratch.Join("m.3ds");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.Write("m.3ds", c.file);
    const std::string line = c.said.empty() ? "" : c.said + ": " + path;
    for (const bool lean : {false, true}) {
      GonsA model;
      EXPECT_EQ(testsupport::SaidBy(
                    [&] { model = testsupport::ReadFile(ThreeDS_FileToGonsA, path, {.normalsRedone = lean}); }),
                testsupport::SaidOnce(line));
      size_t faceCount = 0;
      for (const Gons& part : model) faceCount += part.faces.size();
      EXPECT_EQ(faceCount, c.faces);
    }
  }
}

TEST(Reader3DSTest, FacesNamingVerticesThatAreNotThereNameNoVertex) {
  // Four vertices are there of the ten the count promises; a face names vertex 7.
  std::string fourRecords;
  for (int i = 0; i < 4; ++i) fourRecords += F32(float(i + 1)) + F32(1) + F32(1);
  const std::string mesh = ChunkWithLength(0x4110, 6 + 2 + 48, U16(10) + fourRecords) +
                           FaceListChunk({{0, 1, 7}, {1, 2, 3}}, {{"", {0, 1}}});
  const GonsA model = ThreeDS_ToGonsA(Parse(Main(Edit(Object("o", mesh)))));
  ASSERT_EQ(model.size(), 1u);
  const Gons& part = model[0];
  // Vertices 0, 1, 2 and 3: no list of ten with six zero vertices, and no
  // zero stand-in for the missing one, which names no vertex (the conversion
  // leaves its face out).
  EXPECT_EQ(part.vertices, (std::vector<Vec3d>{{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}}));
  ASSERT_EQ(part.faces.size(), 2u);
  EXPECT_EQ(part.faces[0][2].vertex, kNoVertex);
}

// Before the mend a length below 6 made the string limit "length - 6" wrap
// around, so a name ran on through the following chunks.
TEST(Reader3DSTest, ALengthBelowTheHeaderEndsThatChunk) {
  const std::string tail = "LONGNAME" + std::string(1, '\0') + Chunk(0x0002, "zz");
  for (uint32_t length = 1; length < 6; ++length) {
    SCOPED_TRACE(length);
    // A name chunk that is too short, as the first child of a material.
    const Chunk3DS material = ParseMaterial3DS(ToBytes(Chunk(0xAFFF, ChunkWithLength(0xA000, length, tail))), 0);
    ASSERT_EQ(material.children.size(), 1u);
    EXPECT_EQ(material.children[0].id, 0xA000);
    EXPECT_EQ(material.children[0].length, length);
    EXPECT_EQ(material.children[0].name, "");
    // The walk ends there: the bytes after the header are read as no chunk.

    // Every typed kind: no fields, no children, no data.
    for (uint16_t id : {0x3D3D, 0x4000, 0x4100, 0x4110, 0x4140, 0x4120, 0x4130, 0xB010, 0x0011, 0x7777}) {
      const std::string inner = ChunkWithLength(id, length, std::string(40, '\x01'));
      const std::string outer = id == 0x3D3D ? Main(inner)
                                : id == 0x4000 ? Main(Edit(inner))
                                : id == 0x4100 ? Main(Edit(Chunk(0x4000, CString("o") + inner)))
                                : id == 0x4130 ? Main(Edit(Object("o", Chunk(0x4120, U16(0) + inner))))
                                : id == 0xB010 ? Main(Chunk(0xB000, Chunk(0xB002, inner)))
                                : id == 0x0011 ? Main(Edit(Chunk(0xAFFF, Chunk(0xA020, inner))))
                                               : Main(Edit(Object("o", inner)));
      const Chunk3DS root = Parse(outer);
      const Chunk3DS* found = root.Find(id);
      ASSERT_NE(found, nullptr) << std::hex << id;
      EXPECT_EQ(found->length, length);
      EXPECT_TRUE(found->children.empty() && found->data.empty() && found->name.empty()) << std::hex << id;
      EXPECT_TRUE(found->vertices.empty() && found->texCoords.empty() && found->faces.empty() &&
                  found->faceNumbers.empty())
          << std::hex << id;
      EXPECT_EQ(found->word, 0);
      EXPECT_EQ(found->value, 0u);
    }
  }
}

TEST(Reader3DSTest, ReadsStayInsideTheirChunk) {
  // A name without its zero byte stops at the chunk's end.
  const Chunk3DS material =
      ParseMaterial3DS(ToBytes(Chunk(0xAFFF, Chunk(0xA000, "abc") + Chunk(0xA020, Chunk(0x0011, "\x01\x02\x03")))), 0);
  ASSERT_EQ(material.children.size(), 2u);
  EXPECT_EQ(material.children[0].name, "abc");
  EXPECT_EQ(material.children[1].children[0].value, 0x030201u);
  // A group's count and numbers, and the hierarchy's words, only from inside it.
  const std::string next = Chunk(0x4130, CString("next") + U16(1) + U16(9));
  const Chunk3DS faces = ParseFaceList3DS(ToBytes(Chunk(0x4120, U16(0) + Chunk(0x4130, "name") + next)), 0);
  ASSERT_EQ(faces.children.size(), 2u);
  EXPECT_EQ(faces.children[0].name, "name");
  EXPECT_EQ(faces.children[0].word, 0);
  EXPECT_TRUE(faces.children[0].faceNumbers.empty());
  EXPECT_EQ(faces.children[1].faceNumbers, std::vector<uint16_t>{9});
  const Chunk3DS hierarchy = ParseHierarchy3DS(ToBytes(Chunk(0xB010, CString("h") + U16(1) + "x") + U16(2) + U16(3)), 0);
  EXPECT_EQ(hierarchy.faceNumbers, (std::vector<uint16_t>{1, 0, 0xFFFF}));
  // An object's name without a zero byte leaves no room for its mesh.
  const Chunk3DS object = ParseObject3DS(ToBytes(Chunk(0x4000, "noend")), 0);
  EXPECT_EQ(object.name, "noend");
  EXPECT_TRUE(object.children.empty());
}

// A crafted file of ten million nested containers (60 MB): only the chunks
// each parent is known to hold nest, so the walk stays a few levels deep, and
// what was read is kept.
TEST(Reader3DSTest, TenMillionNestedContainersEndCleanly) {
  constexpr size_t kLevels = 10'000'000;
  struct Case {
    const char* what;
    std::vector<uint16_t> cycle;  // the ids from the outside in, repeated
    size_t depth;                  // levels read as containers above the raw rest
  };
  const Case cases[] = {
      {"MAIN in MAIN", {0x4D4D}, 1},
      {"MAIN and EDIT by turns", {0x4D4D, 0x3D3D}, 2},
      {"MAIN, KEYF, OBJDES", {0x4D4D, 0xB000, 0xB002}, 3},
  };
  for (const Case& c : cases) {
    std::string file(kLevels * 6, '\0');
    for (size_t i = 0; i < kLevels; ++i) {
      const uint16_t id = c.cycle[i % c.cycle.size()];
      const uint32_t length = uint32_t((kLevels - i) * 6);
      char* p = file.data() + i * 6;
      p[0] = char(id & 255);
      p[1] = char(id >> 8);
      for (int k = 0; k < 4; ++k) p[2 + k] = char(length >> (8 * k));
    }
    const Chunk3DS root = Parse(file);
    const Chunk3DS* c1 = &root;
    for (size_t level = 0; level < c.depth; ++level) {
      ASSERT_EQ(c1->id, c.cycle[level % c.cycle.size()]) << c.what;
      ASSERT_EQ(c1->children.size(), 1u) << c.what;
      c1 = &c1->children[0];
    }
    // The rest of the file is one raw chunk.
    EXPECT_TRUE(c1->children.empty()) << c.what;
    EXPECT_EQ(c1->data.size(), (kLevels - c.depth) * 6 - 6) << c.what;
    EXPECT_TRUE(ThreeDS_ToGonsA(root).empty());
  }
}

// The walk that reads the objects one at a time gives what the tree gives.
void ExpectTheTreesModel(const std::string& file, const std::string& what) {
  const GonsA byTree = ThreeDS_ToGonsA(Parse(file));
  const GonsA byObject = ThreeDS_BytesToGonsA(ToBytes(file));
  ASSERT_EQ(byObject.size(), byTree.size()) << what;
  for (size_t i = 0; i < byTree.size(); ++i) {
    SCOPED_TRACE(what + " part " + std::to_string(i));
    ExpectSameGeometry(byObject[i], byTree[i]);
    EXPECT_EQ(byObject[i].ToString(), byTree[i].ToString());
  }
}

// A chunk whose length is less than its header (0 to 5) ends its parent's
// walk, top-level or nested: where the next chunk would begin is not known.
// It is said by its id, its place and its length, never by byte counts read
// from inside other chunks; the model holds what came before it.
TEST(Reader3DSTest, AChunkShorterThanItsHeaderIsSaid) {
  const std::string vertices = VertexListChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const std::string triangle = vertices + FaceListChunk({{0, 1, 2}}, {});
  const std::string object = Object("a", triangle);
  // Where a mesh's first child lies: the headers of the root, the editor, the
  // object (with its name "a") and the mesh.
  const size_t inMesh = 6 + 6 + 6 + 2 + 6;
  // Bytes after a short chunk that would read as a chunk of a huge length.
  const std::string garbage = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8) + std::string(40, '\x04');
  struct Case {
    const char* what;
    std::string file;
    size_t faces;
    std::string said;  // empty for nothing
  } cases[] = {
      {"a sound file", Main(Edit(object + object)), 2, ""},
      {"length 0 in the editor", Main(Edit(object + ChunkWithLength(0x0100, 0, garbage) + object)), 1,
       "chunk 0100 at byte " + std::to_string(12 + object.size()) +
           " gives its length as 0, less than its 6-byte header: chunk 3d3d is read up to it"},
      {"length 3 in the editor", Main(Edit(object + ChunkWithLength(0x4000, 3, garbage) + object)), 1,
       "chunk 4000 at byte " + std::to_string(12 + object.size()) +
           " gives its length as 3, less than its 6-byte header: chunk 3d3d is read up to it"},
      {"length 3 in a mesh, before its faces",
       Main(Edit(Object("a", vertices + ChunkWithLength(0x4110, 3, garbage) + FaceListChunk({{0, 1, 2}}, {})))), 0,
       "chunk 4110 at byte " + std::to_string(inMesh + vertices.size()) + " gives its length as 3, less than its 6-byte header: chunk 4100 is read up to it"},
      {"length 0 in a face list, after the faces",
       Main(Edit(Object("a", vertices + Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) + U16(0) +
                                                          ChunkWithLength(0x4130, 0, garbage))))),
       1, "chunk 4130 at byte " + std::to_string(inMesh + vertices.size() + 6 + 2 + 8) + " gives its length as 0, less than its 6-byte header: chunk 4120 is read up to it"},
      {"the editor of length 0", Main(ChunkWithLength(0x3D3D, 0, garbage) + Edit(object)), 0,
       "chunk 3d3d at byte 6 gives its length as 0, less than its 6-byte header: chunk 4d4d is read up to it"},
      {"the root of length 3", ChunkWithLength(0x4D4D, 3, Edit(object)), 0,
       "chunk 4d4d at byte 0 gives its length as 3, less than its 6-byte header: the file is not read"},
      {"three, the first named",
       Main(Edit(Object("a", triangle + ChunkWithLength(0x0002, 5, garbage)) +
                 Object("b", triangle + ChunkWithLength(0x0002, 1, garbage)) + ChunkWithLength(0x0002, 0, garbage))),
       2,
       "chunk 0002 at byte " + std::to_string(inMesh + triangle.size()) +
           " gives its length as 5, less than its 6-byte header: chunk 4100 is read up to it; 2 more chunks too "
           "short for their headers end their parents"},
      // Fewer than six bytes left in the parent are no header: the walk moves on as before.
      {"a tail shorter than a header", Main(Edit(object) + std::string(3, '\0')), 1, ""},
  };
  testsupport::Scratch scratch;
  const Text path = scratch.Join("s.3ds");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeclaredCounts counts;
    ShortChunks3DS shortChunks;
    const GonsA model = ThreeDS_BytesToGonsA(ToBytes(c.file), {}, &counts, &shortChunks);
    EXPECT_EQ(shortChunks.Line(), c.said);
    EXPECT_EQ(counts.Shortfall(), "");  // no length read from inside a chunk
    size_t faces = 0;
    for (const Gons& part : model) faces += part.faces.size();
    EXPECT_EQ(faces, c.faces);
    ExpectTheTreesModel(c.file, c.what);
    // The file entry says it once when the file gives a model (else the refusal says it).
    scratch.Write("s.3ds", c.file);
    const std::string line = c.said.empty() || c.faces == 0 ? "" : c.said + ": " + path;
    EXPECT_EQ(testsupport::SaidBy([&] { testsupport::ReadFile(ThreeDS_FileToGonsA, path); }),
              testsupport::SaidOnce(line));
  }
}

TEST(Reader3DSTest, ObjectByObjectGivesTheTreesModel) {
  const std::string mesh = VertexListChunk({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                           FaceListChunk({{0, 1, 2}, {0, 2, 3}}, {{"red", {0}}});
  const std::string red = Material("red", 255, 0, 0, "a.png");
  const std::string square = Object("sq", mesh);
  struct Case {
    const char* what;
    std::string file;
    size_t parts;
  };
  const Case cases[] = {
      {"materials first", Main(Edit(red + square)), 2},
      // Every material of the editor is known before its first object.
      {"material after the object", Main(Edit(square + red + Material("red", 0, 255, 0))), 2},
      {"two editors: the first", Main(Chunk(0x0002, U32(3)) + Edit(square) + Edit(red + square + square)), 2},
      {"an editor of no child", Main(Edit("") + Edit(red + square)), 0},
      {"an editor too short for its header", Main(ChunkWithLength(0x3D3D, 3, "") + Edit(square)), 0},
      {"an editor running past the end", Main(red) + ChunkWithLength(0x3D3D, 5000, square + square), 0},
      {"a main running past the end", ChunkWithLength(0x4D4D, 5000, Edit(square + square)), 4},
      {"an object under the main", Main(square + Edit("")), 0},
      {"another root", Chunk(0x4D4E, Edit(square)), 0},
      {"a main too short", ChunkWithLength(0x4D4D, 5, Edit(square)), 0},
      {"zero bytes in the editor", Main(Edit(square + std::string(3, '\0') + square)), 2},
      {"nothing", std::string("\x4D\x4D", 2), 0},
  };
  for (const Case& c : cases) {
    ExpectTheTreesModel(c.file, c.what);
    EXPECT_EQ(ThreeDS_BytesToGonsA(ToBytes(c.file)).size(), c.parts) << c.what;
  }
}

// The objects are read on several threads and join the model in file order:
// a file of many objects (as an exporter splits a big mesh into objects of at
// most 65,535 vertices, each corner of a triangle written apart), some of
// groups, some of no face or no face list, gives the tree's model, and the
// lean read the same parts on 1, 2 and 8 threads, with the same meter steps.
TEST(Reader3DSTest, ManyObjectsGiveTheSameModelOnAnyNumberOfThreads) {
  std::string edit = Material("red", 255, 0, 0) + Material("blue", 0, 0, 255, "b.png");
  for (int o = 0; o < 40; ++o) {
    const int triangles = o % 9 == 0 ? 0 : (o * 397) % 700 + 1;
    std::vector<std::vector<float>> points, uvs;
    std::vector<Triangle> faces;
    for (int t = 0; t < triangles; ++t) {
      for (int k = 0; k < 3; ++k) {
        // Neighbouring triangles share their points' values, not their numbers.
        const int corner = (t + k) / 2 + o;
        points.push_back({float(corner % 17), float(corner / 17), k == 2 && t % 5 == 0 ? -0.0f : 0.0f});
        uvs.push_back({float(corner % 3) / 2, 0.5f});
      }
      faces.push_back({uint16_t(3 * t), uint16_t(3 * t + 1), uint16_t(t % 11 == 0 ? 60000 : 3 * t + 2)});
    }
    std::vector<Group> groups;
    if (o % 4 == 1) groups = {{"red", {0, 2, 4}}, {"none", {1}}, {"blue", {3, uint16_t(triangles)}}};
    const std::string mesh = VertexListChunk(points) + (o % 3 == 0 ? std::string() : MapListChunk(uvs)) +
                             (o % 13 == 5 ? std::string() : FaceListChunk(faces, groups));
    edit += Object("part" + std::to_string(o), mesh);
  }
  const std::string file = Main(Edit(edit));
  struct Read {
    GonsA full, lean;
    testsupport::RecordingMeters::Entries meters;
  };
  auto read = [&](int threads) {
    SetWorkerThreads(threads);
    Read r;
    testsupport::RecordingMeters meters;
    r.full = ThreeDS_BytesToGonsA(ToBytes(file));
    r.lean = ThreeDS_BytesToGonsA(ToBytes(file), ReadOptions{.normalsRedone = true});
    r.meters = meters.entries();
    SetWorkerThreads(0);
    return r;
  };
  const Read one = read(1);
  ASSERT_GT(one.full.size(), 30u);
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ExpectTheTreesModel(file, "many objects");
    const Read r = threads == 1 ? one : read(threads);
    ASSERT_EQ(r.full.size(), one.full.size());
    ASSERT_EQ(r.lean.size(), one.full.size());
    for (size_t i = 0; i < r.full.size(); ++i) {
      ExpectSameGeometry(r.full[i], one.full[i]);
      ExpectSameGeometry(r.lean[i], one.lean[i]);
      EXPECT_EQ(r.lean[i].ToString(), one.full[i].ToString());
    }
    ASSERT_EQ(r.meters.size(), one.meters.size());
    for (size_t i = 0; i < r.meters.size(); ++i) {
      EXPECT_EQ(r.meters[i].caption, one.meters[i].caption) << i;
      EXPECT_EQ(r.meters[i].total, one.meters[i].total) << i;
      EXPECT_EQ(r.meters[i].steps, one.meters[i].steps) << i;
    }
  }
}

// Seeded byte changes of a small valid file, each read and converted.
TEST(Reader3DSTest, MutatedFilesNeverCrash) {
  const std::string mesh = VertexListChunk({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                           MapListChunk({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
                           FaceListChunk({{0, 1, 2}, {0, 2, 3}}, {{"red", {0}}, {"blue", {1, 1}}});
  const std::string valid = Main(Edit(Material("red", 255, 0, 0, "a.png") + Material("blue", 0, 0, 255) +
                                      Object("sq", mesh)) +
                                 Chunk(0xB000, Chunk(0xB002, Chunk(0xB010, CString("sq") + U16(1) + U16(2) + U16(3)))));
  ASSERT_EQ(ThreeDS_ToGonsA(Parse(valid)).size(), 2u);
  std::mt19937 random(24);
  for (int round = 0; round < 20000; ++round) {
    std::string file = valid;
    const int changes = 1 + int(random() % 4);
    for (int k = 0; k < changes; ++k) {
      const size_t at = random() % file.size();
      switch (random() % 3) {
        case 0: file[at] = char(random()); break;
        case 1: file[at] = char(random() % 2 ? 0 : 0xFF); break;
        default: file.resize(at); break;
      }
      if (file.empty()) file = "x";
    }
    ExpectTheTreesModel(file, std::to_string(round));
  }
}

TEST(Reader3DSTest, FileEntryNamesTheModelAndFindsItsTextures) {
  testsupport::Scratch scratch;
  const std::string mesh =
      VertexListChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + FaceListChunk({{0, 1, 2}}, {{"tex", {0}}, {"plain", {0}}});
  scratch.Write("m.3ds", Main(Edit(Material("tex", 1, 2, 3, "CHECKER.PNG") + Material("plain", 4, 5, 6, "none.png") +
                                   Object("o", mesh))));
  scratch.Write("checker.png", "png");
  const GonsA model = testsupport::ReadFile(ThreeDS_FileToGonsA, scratch.Join("m.3ds"));
  EXPECT_EQ(model.GetName(), scratch.Join("m.3ds"));
  EXPECT_TRUE(model.IsModified());
  ASSERT_EQ(model.size(), 2u);
  // Found beside the model whatever its letter case; a name found nowhere stays as the model gives it.
  EXPECT_EQ(model[0].GetTexture(), scratch.Join("checker.png"));
  EXPECT_EQ(model[1].GetTexture(), "none.png");
  EXPECT_EQ(model[0].GetColor(), 0x030201);
}

// A cube shaped as exporters write simple animated objects: version and
// scale chunks, a face list with smoothing groups and no material group, the
// local axes and a keyframer track. Its faces form one part of the default
// material.
TEST(Reader3DSTest, AnimatedCubeWithoutMaterialGroups) {
  const std::vector<std::vector<float>> corners = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0},
                                                   {0, 0, 1}, {2, 0, 1}, {2, 1, 1}, {0, 1, 1}};
  const std::vector<Triangle> faces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                       {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::string smoothing, axes;
  for (size_t i = 0; i < faces.size(); ++i) smoothing += U32(1);
  for (float f : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f}) axes += F32(f);
  std::string faceList = FaceListChunk(faces, {});
  faceList = Chunk(0x4120, faceList.substr(6) + Chunk(0x4150, smoothing));
  const std::string keyframer =
      Chunk(0xB000, Chunk(0xB00A, U16(5) + CString("") + U32(100)) + Chunk(0xB008, U32(0) + U32(100)) +
                        Chunk(0xB002, Chunk(0xB010, CString("Box01") + U16(0) + U16(0) + U16(0xFFFF)) +
                                          Chunk(0xB013, F32(0) + F32(0) + F32(0))));
  const std::string file = Main(Chunk(0x0002, U32(3)) +
                                Edit(Chunk(0x3D3E, U32(3)) + Chunk(0x0100, F32(1)) +
                                     Object("Box01", VertexListChunk(corners) + faceList + Chunk(0x4160, axes))) +
                                keyframer);
  testsupport::Scratch scratch;
  scratch.Write("cube.3ds", file);
  const GonsA model = testsupport::ReadFile(ThreeDS_FileToGonsA, scratch.Join("cube.3ds"));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].faces.size(), 12u);
  EXPECT_EQ(model[0].vertices.size(), 8u);
  EXPECT_EQ(model[0].GetColor(), 0xC0C0C0);
  EXPECT_EQ(model[0].GetName(), "");
  EXPECT_EQ(model[0].GetTexture(), "");
  const Box3d box = GetBox(model[0]);
  EXPECT_EQ(box.min, Vec3d(0, 0, 0));
  EXPECT_EQ(box.max, Vec3d(2, 1, 1));
}

}  // namespace
