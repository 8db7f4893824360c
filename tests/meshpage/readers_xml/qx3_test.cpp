// The qx3 reader: chunk headers from element names and attributes, the
// elements of the format and what each carries, the same model as the
// binary file, and documents that lie about counts or nest too deep.
#include "meshpage/readers_xml/qx3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "meshpage/readers_bin/model_3ds.h"
#include "meshpage/readers_bin/reader_3ds.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/meshpage/readers_bin/chunk_bytes_3ds.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/said_lines.h"
#include "tests/support/scratch.h"

namespace {

// Wraps a fragment in the root element and the main element, then builds the chunk tree from it,
// so each test writes only the part it checks.
Chunk3DS Main(const std::string& inner) {
  return ParseMainQX3(ParseXml("<q_xml_3DS><_4D4D_MAIN3DS>" + inner + "</_4D4D_MAIN3DS></q_xml_3DS>"));
}
// Wraps a fragment in the editor element; nested with Mesh, it puts mesh lists where the editor,
// object and mesh readers expect them.
std::string Edit(const std::string& inner) { return "<_3D3D_EDIT3DS>" + inner + "</_3D3D_EDIT3DS>"; }
// Every mesh built here sits in an object named "o", so only the lists inside the mesh differ
// between tests.
std::string Mesh(const std::string& inner) {
  return "<_4000_OBJECT Name=\"o\"><_4100_TRIMESH>" + inner + "</_4100_TRIMESH></_4000_OBJECT>";
}
// The chunk of the first element of the id below the main element.
Chunk3DS Read(const std::string& inner, uint16_t id) {
  // The tree is kept in a local copy because the found chunk is copied out of it before it goes
  // away.
  const Chunk3DS root = Main(inner);
  const Chunk3DS* hit = root.Find(id);
  // A miss gives a default chunk rather than a null pointer, so a later size check fails as an
  // assertion instead of dereferencing null.
  return hit ? *hit : Chunk3DS();
}

// The id comes from the hex digits between the underscores of the name unless qx3_id gives one,
// and the length comes from qx3_len; an empty qx3_id keeps the name's id.
TEST(Qx3Test, ChunkHeadersFromNamesAndAttributes) {
  struct Case {
    const char* element;
    uint16_t id;
    uint32_t length;
  };
  // Traced from the rows: qx3_id is hex ("4000" gives 0x4000, " 0x3d3d" gives 0x3D3D) and reading
  // stops at the first non-hex character ("1234g" gives 0x1234). qx3_len is decimal, so "120"
  // gives 120 and "-5" gives 0xFFFFFFFB. A value past the 32-bit signed range saturates to
  // 0x7FFFFFFF, and the id keeps its low 16 bits, 0xFFFF. A name without hex digits ("_GGGG_X",
  // "x") gives id 0, while "_1" gives 1.
  const Case cases[] = {
      {"<_4D4D_MAIN3DS/>", 0x4D4D, 0},
      {"<_3D3D_EDIT3DS qx3_id=\"4000\" qx3_len=\"120\"/>", 0x4000, 120},
      {"<_3D3D_EDIT3DS qx3_id=\"\"/>", 0x3D3D, 0},
      {"<_a0ff_X qx3_id=\" 0x3d3d\"/>", 0x3D3D, 0},
      {"<_X qx3_id=\"-1\"/>", 0xFFFF, 0},
      {"<_X qx3_id=\"123456789\"/>", 0xFFFF, 0},  // saturated as a 32-bit long, kept as 16 bits
      {"<_X qx3_id=\"1234g\"/>", 0x1234, 0},
      {"<_X qx3_id=\"zz\" qx3_len=\"12abc\"/>", 0, 12},
      {"<_GGGG_X/>", 0, 0},
      {"<x/>", 0, 0},
      {"<_1/>", 1, 0},
      {"<_X qx3_len=\"-5\"/>", 0, 0xFFFFFFFB},
      {"<_X qx3_len=\"99999999999\"/>", 0, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    // Each case is a lone element parsed as its own document, so its header is read without any
    // parent.
    const Chunk3DS chunk = ChunkFromElementQX3(ParseXml(c.element));
    EXPECT_EQ(chunk.id, c.id) << c.element;
    EXPECT_EQ(chunk.length, c.length) << c.element;
  }
}

// Fewer than three numbers give all zeros. A word that is not a number reads as 0 but still fills
// a slot ("a 2 3" gives 0 2 3). Reading stops at the first character that is not a digit, so "1.9"
// gives 1, "2e3" gives 2 and "0x10" gives 0. A fourth value is ignored, and 99999999999 saturates
// to 2147483647.
TEST(Qx3Test, ThreeIntegers) {
  struct Case {
    const char* text;
    std::array<int32_t, 3> values;
  };
  const Case cases[] = {
      {"255 128 0", {255, 128, 0}},  {"1 2", {0, 0, 0}},          {"", {0, 0, 0}},
      {"\t7\r\n8  9 10", {7, 8, 9}}, {"a 2 3", {0, 2, 3}},        {"-1 +2 3x", {-1, 2, 3}},
      {"1.9 2e3 0x10", {1, 2, 0}},   {"99999999999 0 0", {2147483647, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadThreeIntsQX3(c.text), c.values) << c.text;
}

// The material keeps four children in document order: name, diffuse colour, texture map and the
// unknown 0x9999 element.
TEST(Qx3Test, MaterialsAndTheirColours) {
  const Chunk3DS material = Read(Edit("<_AFFF_MATERIAL><_A000_MAT_NAME01>brick wall</_A000_MAT_NAME01>"
                                     "<_A020_MAT_DIFFUSE><_0011_COL_TRU>255 128 0</_0011_COL_TRU></_A020_MAT_DIFFUSE>"
                                     "<_A200_MAT_TEXMAP><_A300_MAT_MAPNAME>BRICK.TGA</_A300_MAT_MAPNAME></_A200_MAT_TEXMAP>"
                                     "<_9999_OTHER><_A000_MAT_NAME01>x</_A000_MAT_NAME01></_9999_OTHER>"
                                     "</_AFFF_MATERIAL>"),
                                0xAFFF);
  ASSERT_EQ(material.children.size(), 4u);
  EXPECT_EQ(material.children[0].name, "brick wall");
  // "255 128 0" packs red into the low byte: 255 | 128 << 8 | 0 << 16 = 0x0080FF.
  EXPECT_EQ(material.children[1].children[0].value, 0x0080FFu);
  EXPECT_EQ(material.children[2].children[0].name, "BRICK.TGA");
  EXPECT_EQ(material.children[3].id, 0x9999);
  EXPECT_TRUE(material.children[3].children.empty());  // another element's children are not read

  struct Case {
    const char* text;
    uint32_t value;
  };
  // Each value keeps only its low 8 bits, so 511, 256 and -1 give 0xFF, 0x00 and 0xFF, which is
  // 0xFF00FF. A fourth value is dropped, and two values give 0, as in the three-integer reader.
  const Case colors[] = {{"255 128 0", 0x0080FF}, {"255 128", 0}, {"511 256 -1", 0xFF00FF}, {"1 2 3 4", 0x030201}};
  for (const Case& c : colors) {
    // Read returns the first 0x0011 chunk found, which here is the true-colour chunk inside the
    // diffuse element.
    const Chunk3DS color =
        Read(Edit(std::string("<_AFFF_MATERIAL><_A020_MAT_DIFFUSE><_0011_COL_TRU>") + c.text +
                  "</_0011_COL_TRU></_A020_MAT_DIFFUSE></_AFFF_MATERIAL>"),
             0x0011);
    EXPECT_EQ(color.value, c.value) << c.text;
  }
}

// The mesh keeps four children: vertices, mapping coordinates, faces and the 0x4160 element; the
// smoothing element inside the face list is not kept.
TEST(Qx3Test, MeshLists) {
  const Chunk3DS mesh = Read(Edit(Mesh(
                                 "<_4110_VERTEXL Count=\"8\"><vPosition>1 2 3</vPosition><vPosition>4 5</vPosition>"
                                 "<vPosition>\n0.5\t-1e3 7 8</vPosition><other>9 9 9</other></_4110_VERTEXL>"
                                 "<_4140_MAPPINGCOORS Count=\"1\"><tPosition>0.25 0.75</tPosition><tPosition>1</tPosition>"
                                 "</_4140_MAPPINGCOORS>"
                                 "<_4120_FACEL Count=\"70000\"><_4130_MATERIAL Name=\"m\" Count=\"2\">0 1 1</_4130_MATERIAL>"
                                 "<vIndex>0 1 2</vIndex><vIndex>-1 70000 2</vIndex><vIndex>3 4</vIndex>"
                                 "<_4150_SMOOTH>1 1 1</_4150_SMOOTH></_4120_FACEL>"
                                 "<_4160_LOCAL><_4110_VERTEXL><vPosition>1 1 1</vPosition></_4110_VERTEXL></_4160_LOCAL>")),
                             0x4100);
  ASSERT_EQ(mesh.children.size(), 4u);
  // One vertex per "vPosition", whatever "Count" says; fewer than three numbers give (0, 0, 0).
  const Chunk3DS& v = mesh.children[0];
  // The word keeps the Count attribute (8) even though only three vertices are read.
  EXPECT_EQ(v.word, 8);
  // The third vPosition shows that floats take exponents and surrounding whitespace, so
  // "\n0.5\t-1e3 7 8" gives (0.5, -1000, 7) and the fourth number is dropped. The "other" element
  // adds no vertex.
  EXPECT_EQ(v.vertices, (std::vector<Vec3f>{Vec3f(1, 2, 3), Vec3f(0, 0, 0), Vec3f(0.5f, -1000, 7)}));
  EXPECT_TRUE(v.children.empty());
  const Chunk3DS& t = mesh.children[1];
  ASSERT_EQ(t.texCoords.size(), 2u);
  EXPECT_EQ(t.texCoords[0].u, 0.25f);
  EXPECT_EQ(t.texCoords[0].v, 0.75f);
  // A tPosition holding one number reads its u as 0.
  EXPECT_EQ(t.texCoords[1].u, 0.0f);
  // Faces kept as 16 bits; only material groups become children, after the faces.
  const Chunk3DS& f = mesh.children[2];
  // The Count of 70000 is cut to 16 bits in the word.
  EXPECT_EQ(f.word, uint16_t(70000));
  // Face indices are cut to 16 bits, so -1 becomes 0xFFFF and 70000 wraps. "3 4" has too few
  // numbers and gives all zeros. The fourth field of every face stays 0.
  EXPECT_EQ(f.faces, (std::vector<ChunkFace3DS>{{0, 1, 2, 0}, {0xFFFF, uint16_t(70000), 2, 0}, {0, 0, 0, 0}}));
  ASSERT_EQ(f.children.size(), 1u);
  EXPECT_EQ(f.children[0].name, "m");
  EXPECT_EQ(f.children[0].word, 2);
  // The group's text gives three face numbers while its Count of 2 goes only to the word.
  EXPECT_EQ(f.children[0].faceNumbers, (std::vector<uint16_t>{0, 1, 1}));
  // Another element in the mesh: its id from its name, nothing else.
  const Chunk3DS& other = mesh.children[3];
  // The unknown element's nested vertex list is not read, so neither children nor vertices appear.
  EXPECT_EQ(other.id, 0x4160);
  EXPECT_TRUE(other.children.empty() && other.vertices.empty());
}

// Each hierarchy element keeps its Name, and its text fills three 16-bit numbers.
TEST(Qx3Test, Keyframer) {
  const Chunk3DS root = Main("<_B000_KEYF3DS><_B002_KEYF_OBJDES>"
                             "<_B010_KEYF_OBJHIERARCH Name=\"a\">3 4 5 6</_B010_KEYF_OBJHIERARCH>"
                             "<_B010_KEYF_OBJHIERARCH Name=\"b\">7</_B010_KEYF_OBJHIERARCH>"
                             "<_B010_KEYF_OBJHIERARCH/>"
                             "</_B002_KEYF_OBJDES></_B000_KEYF3DS>");
  const Chunk3DS* objdes = root.Find(0xB002);
  ASSERT_NE(objdes, nullptr);
  ASSERT_EQ(objdes->children.size(), 3u);
  EXPECT_EQ(objdes->children[0].name, "a");
  EXPECT_EQ(objdes->children[0].faceNumbers, (std::vector<uint16_t>{3, 4, 5}));
  // From the traced rows: "3 4 5 6" keeps the first three, while "7" alone and an empty element
  // leave the second slot 0 and the third 0xFFFF.
  EXPECT_EQ(objdes->children[1].faceNumbers, (std::vector<uint16_t>{7, 0, 0xFFFF}));
  EXPECT_EQ(objdes->children[2].faceNumbers, (std::vector<uint16_t>{0, 0, 0xFFFF}));
}

TEST(Qx3Test, AReaderGivenAnotherElementReadsItsHeaderAlone) {
  const Xml_E object = ParseXml("<_4000_OBJECT Name=\"x\" qx3_len=\"9\"><_4100_TRIMESH/></_4000_OBJECT>");
  // Every typed reader except the object reader, when handed an object element, reads only the
  // header (id 0x4000, qx3_len 9) and no name or children.
  for (auto read : {ParseEditQX3, ParseMaterialQX3, ParseTriMeshQX3, ParseVertexListQX3, ParseFaceListQX3,
                    ParseMeshMatGroupQX3, ParseHierarchyQX3, ParseOtherQX3}) {
    const Chunk3DS c = read(object);
    EXPECT_EQ(c.id, 0x4000);
    EXPECT_EQ(c.length, 9u);
    EXPECT_TRUE(c.children.empty() && c.name.empty());
  }
  // Only the object reader takes the Name attribute and the trimesh child.
  EXPECT_EQ(ParseObjectQX3(object).name, "x");
  EXPECT_EQ(ParseObjectQX3(object).children.size(), 1u);
}

// Gives the first plain editor element an id of 0x4000 while its name still says editor.
std::string ReplaceEditId(std::string text) {
  const std::string plain = "<_3D3D_EDIT3DS>";
  return text.replace(text.find(plain), plain.size(), "<_3D3D_EDIT3DS qx3_id=\"4000\">");
}

// The main element is found below the root at any depth, but only when the root is named exactly
// "q_xml_3DS" and the main element has both the exact name and id 0x4D4D.
TEST(Qx3Test, TheMainElementAndTheRoot) {
  const std::string body = Edit(Mesh("<_4110_VERTEXL><vPosition>0 0 0</vPosition><vPosition>1 0 0</vPosition>"
                                     "<vPosition>0 1 0</vPosition></_4110_VERTEXL><_4120_FACEL><vIndex>0 1 2</vIndex>"
                                     "<_4130_MATERIAL Name=\"\">0</_4130_MATERIAL></_4120_FACEL>"));
  struct Case {
    const char* what;
    std::string document;
    size_t parts;
  };
  const Case cases[] = {
      {"main element two levels down", "<q_xml_3DS><a><b><_4D4D_MAIN3DS>" + body + "</_4D4D_MAIN3DS></b></a></q_xml_3DS>", 1},
      {"another root", "<q_xml_3ds><_4D4D_MAIN3DS>" + body + "</_4D4D_MAIN3DS></q_xml_3ds>", 0},
      {"no main element", "<q_xml_3DS><_4D4D_MAIN>" + body + "</_4D4D_MAIN></q_xml_3DS>", 0},
      {"a main element of another id", "<q_xml_3DS><_4D4D_MAIN3DS qx3_id=\"4D4E\">" + body + "</_4D4D_MAIN3DS></q_xml_3DS>", 0},
      // The editor read as such but carrying another id: the conversion finds no editor.
      {"editor of another id",
       "<q_xml_3DS><_4D4D_MAIN3DS>" + ReplaceEditId(body) + "</_4D4D_MAIN3DS></q_xml_3DS>", 0},
      {"not XML", "just text", 0},
  };
  for (const Case& c : cases) {
    // Both routes must agree: the chunk tree converted as a whole, and the direct conversion from
    // the XML tree.
    EXPECT_EQ(ThreeDS_ToGonsA(ParseMainQX3(ParseXml(c.document))).size(), c.parts) << c.what;
    EXPECT_EQ(QX3_ToGonsA(ParseXml(c.document)).size(), c.parts) << c.what;
  }
}

// A square of two triangles in two groups with two materials, as qx3 text
// and as the binary file.
std::string SquareQx3(const std::string& extra = std::string()) {
  // The qx3_len of 999 on the main element does not match its content; the model still matches the
  // binary one. The red group holds face 0, and the blue group holds faces 1 and 0, split by a
  // newline.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<q_xml_3DS>\n<_4D4D_MAIN3DS qx3_len=\"999\">\n"
         "<_3D3D_EDIT3DS>\n"
         "<_AFFF_MATERIAL><_A000_MAT_NAME01>red</_A000_MAT_NAME01><_A020_MAT_DIFFUSE>"
         "<_0011_COL_TRU>255 0 0</_0011_COL_TRU></_A020_MAT_DIFFUSE><_A200_MAT_TEXMAP>"
         "<_A300_MAT_MAPNAME>CHECKER.PNG</_A300_MAT_MAPNAME></_A200_MAT_TEXMAP></_AFFF_MATERIAL>\n"
         "<_AFFF_MATERIAL><_A000_MAT_NAME01>blue</_A000_MAT_NAME01><_A020_MAT_DIFFUSE>"
         "<_0011_COL_TRU>0 0 255</_0011_COL_TRU></_A020_MAT_DIFFUSE></_AFFF_MATERIAL>\n"
         "<_4000_OBJECT Name=\"square\"><_4100_TRIMESH>\n"
         "<_4110_VERTEXL Count=\"4\"><vPosition>0 0 0</vPosition><vPosition>1 0 0</vPosition>"
         "<vPosition>1 1 0</vPosition><vPosition>0 1 0</vPosition></_4110_VERTEXL>\n"
         "<_4140_MAPPINGCOORS Count=\"4\"><tPosition>0 0</tPosition><tPosition>1 0</tPosition>"
         "<tPosition>1 1</tPosition><tPosition>0 1</tPosition></_4140_MAPPINGCOORS>\n"
         "<_4120_FACEL Count=\"2\"><vIndex>0 1 2</vIndex><vIndex>0 2 3</vIndex>"
         "<_4130_MATERIAL Name=\"red\" Count=\"1\">0</_4130_MATERIAL>"
         "<_4130_MATERIAL Name=\"blue\" Count=\"2\">1\n0</_4130_MATERIAL></_4120_FACEL>\n" +
         extra + "</_4100_TRIMESH></_4000_OBJECT>\n</_3D3D_EDIT3DS>\n</_4D4D_MAIN3DS>\n</q_xml_3DS>\n";
}

// Builds the same square with the binary chunk helpers: the same vertices, mapping coordinates,
// faces, materials and groups, in the same order.
std::string Square3ds() {
  using namespace threeds;
  const std::string mesh = VertexListChunk({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                           MapListChunk({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
                           FaceListChunk({{0, 1, 2}, {0, 2, 3}}, {{"red", {0}}, {"blue", {1, 0}}});
  return threeds::Main(threeds::Edit(Material("red", 255, 0, 0, "CHECKER.PNG") + Material("blue", 0, 0, 255) +
                            Object("square", mesh)));
}

// Size is asserted first so the loop never indexes past the shorter model; ToString covers what
// the field checks leave out.
void ExpectSameModel(const GonsA& a, const GonsA& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].vertices, b[i].vertices) << i;
    EXPECT_EQ(a[i].normals, b[i].normals) << i;
    EXPECT_EQ(a[i].texCoords, b[i].texCoords) << i;
    EXPECT_EQ(a[i].faces, b[i].faces) << i;
    EXPECT_EQ(a[i].ToString(), b[i].ToString()) << i;
  }
}

TEST(Qx3Test, TheSameModelAsTheBinaryFile) {
  const GonsA fromXml = ThreeDS_ToGonsA(ParseMainQX3(ParseXml(SquareQx3())));
  ExpectSameModel(fromXml, ThreeDS_ToGonsA(ParseMain3DS(threeds::ToBytes(Square3ds()))));
  ASSERT_EQ(fromXml.size(), 2u);
  // Red (255 0 0) packs to 0x0000FF with red in the low byte, and the texture name is kept as
  // written because no file is read here.
  EXPECT_EQ(fromXml[0].GetColor(), 0x0000FF);
  EXPECT_EQ(fromXml[0].GetTexture(), "CHECKER.PNG");
  EXPECT_EQ(fromXml[1].GetName(), "blue");
  EXPECT_EQ(fromXml[1].faces.size(), 2u);
}

// Counts and lengths in attributes only fill the word and the length: no
// list is sized by them.
TEST(Qx3Test, CountsAndLengthsSizeNothing) {
  // Counts and lengths far past their fields saturate or wrap into the word and the length, while
  // the lists hold only what the elements hold.
  const std::string lies = "<_4110_VERTEXL Count=\"4294967295\" qx3_len=\"99999999999999\"><vPosition>5 5 5</vPosition>"
                           "</_4110_VERTEXL><_4140_MAPPINGCOORS Count=\"-1\"/>"
                           "<_4120_FACEL Count=\"65535\"><_4130_MATERIAL Count=\"65535\">0</_4130_MATERIAL></_4120_FACEL>";
  const Chunk3DS mesh = Read(Edit(Mesh(lies)), 0x4100);
  ASSERT_EQ(mesh.children.size(), 3u);
  // A Count of 4294967295 is kept as 16 bits, 0xFFFF, and qx3_len saturates to 0x7FFFFFFF.
  EXPECT_EQ(mesh.children[0].word, 0xFFFF);
  EXPECT_EQ(mesh.children[0].length, 0x7FFFFFFFu);
  EXPECT_EQ(mesh.children[0].vertices.size(), 1u);
  EXPECT_TRUE(mesh.children[1].texCoords.empty());
  EXPECT_TRUE(mesh.children[2].faces.empty());
  EXPECT_EQ(mesh.children[2].children[0].faceNumbers, std::vector<uint16_t>{0});
  // The lone group names a face that is not there: nothing to draw, no part.
  EXPECT_TRUE(ThreeDS_ToGonsA(Main(Edit(Mesh(lies)))).empty());
}

// A list holding fewer entries than its "Count" is said once, with how many
// of how many its kind holds over the file, on the error stream and in the
// debug dump; objects the parse leaves out (no part) are counted too. The
// model is the one read before.
TEST(Qx3Test, ListsShortOfTheirCountAreSaid) {
  // A pattern that is not found is flagged by the EXPECT and leaves the text unchanged, so a stale
  // pattern cannot pass silently.
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string square = SquareQx3();
  const std::string noFaces = "<_4000_OBJECT Name=\"e\"><_4100_TRIMESH><_4110_VERTEXL Count=\"5\">"
                              "<vPosition>0 0 0</vPosition></_4110_VERTEXL></_4100_TRIMESH></_4000_OBJECT>\n";
  // Counts are summed over the file per kind. A red group declared as 3 while holding 1 gives 1+2
  // of 3+2 group faces, "3 of 5". The faceless object adds 1 of 5 vertices to the square's 4 of 4,
  // giving "5 of 9".
  struct Case {
    const char* what;
    std::string text;
    size_t parts;
    const char* said;  // before " read, the file holds fewer than it declares: <path>"; empty for nothing
  } cases[] = {
      {"counts met", square, 2, ""},
      {"vertices short", replace(square, "VERTEXL Count=\"4\"", "VERTEXL Count=\"6\""), 2, "4 of 6 vertices"},
      {"texture coordinates and faces short",
       replace(replace(square, "MAPPINGCOORS Count=\"4\"", "MAPPINGCOORS Count=\"7\""), "FACEL Count=\"2\"",
               "FACEL Count=\"3\""),
       2, "4 of 7 texture coordinates and 2 of 3 faces"},
      {"a group short", replace(square, "Name=\"red\" Count=\"1\"", "Name=\"red\" Count=\"3\""), 2,
       "3 of 5 faces of material groups"},
      {"an object without faces, left out by the parse",
       replace(square, "</_3D3D_EDIT3DS>", noFaces + "</_3D3D_EDIT3DS>"), 2, "5 of 9 vertices"},
      {"cut in the vertices", square.substr(0, square.find("<vPosition>1 1 0")), 0, "2 of 4 vertices"},
  };
  testsupport::Scratch scratch;
  // The texture named in the square resolves to this file, as the file entry test shows.
  scratch.Write("checker.png", "png");
  const Text path = scratch.Join("m.qx3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.Write("m.qx3", c.text);
    // An empty "said" means no line is expected on either the stream or the dump.
    const std::string line =
        *c.said ? std::string(c.said) + " read, the file holds fewer than it declares: " + path : "";
    GonsA model;
    // SaidBy captures both what goes to the error stream and the debug dump while the file is
    // read.
    const testsupport::Said said =
        testsupport::SaidBy([&] { model = testsupport::ReadFile(QX3_FileToGonsA, path); });
    EXPECT_EQ(said.stream, testsupport::SaidOnce(line).stream);
    // The line must appear in the dump exactly once, or not at all when nothing is expected.
    EXPECT_EQ(std::count(said.dump.begin(), said.dump.end(), line), line.empty() ? 0 : 1);
    EXPECT_EQ(model.size(), c.parts);
  }
}

// A mesh written without material groups, as in the binary form: its faces
// make one part of the default material.
TEST(Qx3Test, MeshWithoutGroups) {
  // A face list without any material group element, matched by a binary face list whose group list
  // is empty.
  const std::string mesh =
      "<_4110_VERTEXL><vPosition>0 0 0</vPosition><vPosition>1 0 0</vPosition><vPosition>1 1 0</vPosition>"
      "<vPosition>0 1 0</vPosition></_4110_VERTEXL><_4120_FACEL Count=\"2\"><vIndex>0 1 2</vIndex>"
      "<vIndex>0 2 3</vIndex></_4120_FACEL>";
  const GonsA fromXml = ThreeDS_ToGonsA(Main(Edit(Mesh(mesh))));
  using namespace threeds;
  const std::string binary = VertexListChunk({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                             FaceListChunk({{0, 1, 2}, {0, 2, 3}}, {});
  ExpectSameModel(fromXml, ThreeDS_ToGonsA(ParseMain3DS(ToBytes(threeds::Main(threeds::Edit(Object("o", binary)))))));
  ASSERT_EQ(fromXml.size(), 1u);
  EXPECT_EQ(fromXml[0].faces.size(), 2u);
  // Both sources give one part in the default colour 0xC0C0C0.
  EXPECT_EQ(fromXml[0].GetColor(), 0xC0C0C0);
}

// The conversion that reads the editor's objects one at a time gives the
// model of the whole chunk tree, also where ids and names disagree.
TEST(Qx3Test, ObjectByObjectGivesTheTreesModel) {
  // The red group holds only face 1, so face 0 is in no group.
  const std::string square =
      "<_4000_OBJECT Name=\"o\"><_4100_TRIMESH><_4110_VERTEXL><vPosition>0 0 0</vPosition><vPosition>1 0 0</vPosition>"
      "<vPosition>1 1 0</vPosition><vPosition>0 1 0</vPosition></_4110_VERTEXL><_4120_FACEL><vIndex>0 1 2</vIndex>"
      "<vIndex>0 2 3</vIndex><_4130_MATERIAL Name=\"red\">1</_4130_MATERIAL></_4120_FACEL></_4100_TRIMESH></_4000_OBJECT>";
  const std::string red =
      "<_AFFF_MATERIAL><_A000_MAT_NAME01>red</_A000_MAT_NAME01><_A020_MAT_DIFFUSE><_0011_COL_TRU>255 0 0"
      "</_0011_COL_TRU></_A020_MAT_DIFFUSE></_AFFF_MATERIAL>";
  auto document = [](const std::string& mainInner) {
    return "<q_xml_3DS><_4D4D_MAIN3DS>" + mainInner + "</_4D4D_MAIN3DS></q_xml_3DS>";
  };
  // Inserts a qx3_id attribute right after the first occurrence of the tag, so an element's name
  // and its id disagree.
  auto withId = [](std::string text, const std::string& tag, const std::string& id) {
    return text.replace(text.find(tag), tag.size(), tag + " qx3_id=\"" + id + "\"");
  };
  struct Case {
    const char* what;
    std::string document;
    size_t parts;
  };
  // From the counts: only the first editor is read, and an element that holds the editor's id
  // under another name is not taken as the editor. An object element carrying id 0x4001 gives no
  // part.
  const Case cases[] = {
      {"materials first", document(Edit(red + square)), 2},
      {"a material after the object", document(Edit(square + red)), 2},
      {"two editors: the first", document(Edit(square) + Edit(red + square + square)), 2},
      {"an object that says it is a material", document(Edit(withId(square, "<_4000_OBJECT", "AFFF") + square)), 2},
      {"a material that says it is an object", document(Edit(withId(red, "<_AFFF_MATERIAL", "4000") + square)), 2},
      {"an unknown element of the editor's id",
       document("<_3D3D_OTHER>" + square + "</_3D3D_OTHER>" + Edit(square)), 0},
      {"the keyframer with the editor's id",
       document(withId("<_B000_KEYF3DS>" + square + "</_B000_KEYF3DS>", "<_B000_KEYF3DS", "3D3D") + Edit(square)), 0},
      {"an object element of another id", document(Edit(withId(square, "<_4000_OBJECT", "4001"))), 0},
      {"no editor", document(square), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Xml_E root = ParseXml(c.document);
    const GonsA byObject = QX3_ToGonsA(root);
    ExpectSameModel(byObject, ThreeDS_ToGonsA(ParseMainQX3(root)));
    EXPECT_EQ(byObject.size(), c.parts) << c.what;
    // Parsing from text must give the same model as converting the already-parsed tree.
    ExpectSameModel(QX3_TextToGonsA(c.document), byObject);
  }
}

// The parse leaves out the editor's objects that give no part; the model is
// the one of the whole tree.
TEST(Qx3Test, ObjectsWithoutFacesAreLeftOutOfTheParse) {
  // One triangle, the only object in these documents that yields faces.
  const std::string square =
      "<_4000_OBJECT Name=\"o\"><_4100_TRIMESH><_4110_VERTEXL><vPosition>0 0 0</vPosition><vPosition>1 0 0</vPosition>"
      "<vPosition>1 1 0</vPosition></_4110_VERTEXL><_4120_FACEL><vIndex>0 1 2</vIndex></_4120_FACEL></_4100_TRIMESH>"
      "</_4000_OBJECT>";
  // An object holding only a group, with no vertices or faces.
  const std::string empty = "<_4000_OBJECT Name=\"e\"><_4100_TRIMESH><_4120_FACEL><_4130_MATERIAL Name=\"red\">0"
                            "</_4130_MATERIAL></_4120_FACEL></_4100_TRIMESH></_4000_OBJECT>";
  // An object that says it is a material: a material of an empty name and the default colour.
  const std::string material = "<_4000_OBJECT qx3_id=\"AFFF\"/>";
  // Forty vertices with an empty face list still give no part.
  std::string big = "<_4000_OBJECT><_4100_TRIMESH><_4110_VERTEXL>";
  for (int i = 0; i < 40; ++i) big += "<vPosition>1 2 3</vPosition>";
  big += "</_4110_VERTEXL><_4120_FACEL/></_4100_TRIMESH></_4000_OBJECT>";
  const std::string documents[] = {
      "<q_xml_3DS><_4D4D_MAIN3DS>" + Edit(empty + square + empty + "<_4000_OBJECT/>" + big + empty) +
          "</_4D4D_MAIN3DS></q_xml_3DS>",
      "<q_xml_3DS><_4D4D_MAIN3DS>" + Edit(empty + material + "<_AFFF_MATERIAL><_A000_MAT_NAME01/></_AFFF_MATERIAL>" +
                                          "<_4000_OBJECT><_4100_TRIMESH><_4120_FACEL><vIndex>0 0 0</vIndex>"
                                          "<_4130_MATERIAL Name=\"\">0</_4130_MATERIAL></_4120_FACEL></_4100_TRIMESH>"
                                          "</_4000_OBJECT>") +
          "</_4D4D_MAIN3DS></q_xml_3DS>",
      // The main element the conversion looks for, inside an empty object.
      "<q_xml_3DS>" + Edit("<_4000_OBJECT><_4D4D_MAIN3DS>" + Edit(square) + "</_4D4D_MAIN3DS></_4000_OBJECT>") +
          "<_4D4D_MAIN3DS>" + Edit(square + square) + "</_4D4D_MAIN3DS></q_xml_3DS>",
  };
  // Each document yields one part, and the object-by-object parse matches the whole-tree
  // conversion.
  const size_t parts[] = {1, 1, 1};
  for (size_t i = 0; i < std::size(documents); ++i) {
    SCOPED_TRACE(i);
    const GonsA model = QX3_TextToGonsA(documents[i]);
    ExpectSameModel(model, ThreeDS_ToGonsA(ParseMainQX3(ParseXml(documents[i]))));
    EXPECT_EQ(model.size(), parts[i]);
  }
}

// Elements deeper than the parser keeps are left out of the tree; the
// reader reads the rest.
TEST(Qx3Test, TreesDeeperThanTheParserReadsEndCleanly) {
  // Nests 100 levels past the parser's bound so the cut falls well inside the test document.
  const size_t deep = kXmlMaxDepth + 100;
  std::string open, close;
  for (size_t i = 0; i < deep; ++i) {
    open += "<_0001_X>";
    close += "</_0001_X>";
  }
  struct Case {
    const char* what;
    std::string document;
    size_t parts;
  };
  // A main element below the bound is not in the tree, so nothing is found; deep nesting inside a
  // list or an unknown mesh element leaves the square's two parts intact.
  const Case cases[] = {
      {"the main element below the bound", "<q_xml_3DS>" + open + "<_4D4D_MAIN3DS/>" + close + "</q_xml_3DS>", 0},
      {"deep inside a vertex list", SquareQx3("<_4110_VERTEXL><vPosition>" + open + close + "</vPosition></_4110_VERTEXL>"),
       2},
      {"deep inside an unknown mesh element", SquareQx3(open + close), 2},
  };
  for (const Case& c : cases) {
    const Xml_E root = ParseXml(c.document);
    const GonsA model = ThreeDS_ToGonsA(ParseMainQX3(root));
    EXPECT_EQ(model.size(), c.parts) << c.what;
  }
}

TEST(Qx3Test, FileEntry) {
  testsupport::Scratch scratch;
  scratch.Write("square.qx3", SquareQx3());
  scratch.Write("checker.png", "png");
  scratch.Write("other.qx3", "<?xml version=\"1.0\"?><X3D/>");
  // Reading from a file names the model by its path and marks it modified.
  const GonsA model = testsupport::ReadFile(QX3_FileToGonsA, scratch.Join("square.qx3"));
  EXPECT_EQ(model.GetName(), scratch.Join("square.qx3"));
  EXPECT_TRUE(model.IsModified());
  ASSERT_EQ(model.size(), 2u);
  // The texture written in the model as CHECKER.PNG resolves to the lower-case file beside the
  // model, with the full path.
  EXPECT_EQ(model[0].GetTexture(), scratch.Join("checker.png"));
  // Reads only the chunk tree through a ModelSource, with no conversion to a model.
  auto chunks = [](const Text& path) {
    ModelSource source(path);
    return ReadChunksQX3(source);
  };
  EXPECT_EQ(chunks(scratch.Join("square.qx3")).Find(0x4110)->vertices.size(), 4u);

  // XML under another root and a file that does not exist both give an empty chunk tree and an
  // empty model, which is still named by its path.
  for (const char* name : {"other.qx3", "missing.qx3"}) {
    EXPECT_TRUE(chunks(scratch.Join(name)).IsEmpty()) << name;
    const GonsA none = testsupport::ReadFile(QX3_FileToGonsA, scratch.Join(name));
    EXPECT_TRUE(none.empty()) << name;
    EXPECT_EQ(none.GetName(), scratch.Join(name));
  }
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(Qx3CoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  // The helper places each non-number word at position "at" of the fourth vertex. The face "1 2 3"
  // uses that vertex and is left out, while "2 1 4" uses the "1.5abc" vertex, which reads as 1.5.
  testsupport::ExpectNotNumbersAreNaN(QX3_FileToGonsA, "m.qx3", [](const std::string& word, int at) {
    std::string points;
    for (const std::string& p : {std::string("0 0 0"), std::string("1 0 0"), std::string("0 1 0"),
                                 testsupport::NotNumberVertex(word, at, " "), std::string("1.5abc 1 1")})
      points += "<vPosition>" + p + "</vPosition>";
    return "<?xml version=\"1.0\"?>\n<q_xml_3DS><_4D4D_MAIN3DS><_3D3D_EDIT3DS><_4000_OBJECT Name=\"o\"><_4100_TRIMESH>"
           "<_4110_VERTEXL Count=\"5\">" +
           points +
           "</_4110_VERTEXL><_4120_FACEL Count=\"3\"><vIndex>0 1 2</vIndex><vIndex>1 2 3</vIndex><vIndex>2 1 4</vIndex>"
           "</_4120_FACEL></_4100_TRIMESH></_4000_OBJECT></_3D3D_EDIT3DS></_4D4D_MAIN3DS></q_xml_3DS>\n";
  });
}

}  // namespace
