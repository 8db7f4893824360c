#include "meshpage/app/reader_selection.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch.h"

namespace {

// Recording readers: each notes its name; the one named in g_gives returns a part.
std::string g_calls;
std::string g_gives;

GonsA Record(const char* name) {
  if (!g_calls.empty()) g_calls += ",";
  g_calls += name;
  GonsA model;
  if (g_gives == name) model.push_back(Gons());
  return model;
}

#define RECORDER(field) \
  +[](const Text&) { return Record(#field); }

ReaderTable Recorders() {
  ReaderTable t;
  t.obj = RECORDER(obj);
  t.x3d = RECORDER(x3d);
  t.wrl = RECORDER(wrl);
  t.ac3d = RECORDER(ac3d);
  t.nxr = RECORDER(nxr);
  t.amf = RECORDER(amf);
  t.threemf = RECORDER(threemf);
  t.threeds = RECORDER(threeds);
  t.qx3 = RECORDER(qx3);
  t.dae = RECORDER(dae);
  t.zae = RECORDER(zae);
  t.stl = RECORDER(stl);
  t.qpl = RECORDER(qpl);
  t.zip = RECORDER(zip);
  t.ply = RECORDER(ply);
  t.mqo = RECORDER(mqo);
  return t;
}

class ReaderSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetReaders(Recorders());
    g_calls.clear();
    g_gives.clear();
  }
  void TearDown() override { SetReaders(previous_); }
  Text Put(const std::string& name, const std::string& bytes) {
    scratch_.Write(name, bytes);
    return scratch_.Join(name);
  }
  testsupport::Scratch scratch_;
  ReaderTable previous_;
};

const std::string kZip = std::string("PK\x03\x04", 4) + std::string(26, '\0') + "binary";
const std::string kBinary = std::string("\x01\x02\x00\x00\x00\x05\x00\x00", 8) + std::string(64, '\0');

struct Case {
  const char* name;     // file name (the extension matters)
  std::string content;
  const char* gives;    // the reader that returns a model, "" for none
  const char* calls;    // readers called, in order
};

TEST_F(ReaderSelection, ExtensionThenContent) {
  const Case cases[] = {
      {"a.obj", "v 0 0 0\n", "obj", "obj"},
      {"a.QMO", "v 0 0 0\n", "obj", "obj"},
      {"a.stl", "solid x\n", "stl", "stl"},
      {"a.x3dv", "#X3D V3.0 utf8\n", "wrl", "wrl"},
      {"a.model", "<?xml version=\"1.0\"?><model/>", "threemf", "threemf"},
      {"a.qpl", "anything", "qpl", "qpl"},
      // A ZIP archive with any other extension goes to the ZIP reader and is not text.
      {"a.zip", kZip, "", "zip"},
      {"a.foo", kZip, "zip", "zip"},
      // A ZIP-packed AMF file goes to its own reader by extension.
      {"a.amf", kZip, "", "amf"},
      // An ASCII PLY with an unlisted extension is sniffed; mqo only by content or as the last resort.
      {"a.txt", "ply\nformat ascii 1.0\n", "ply", "ply"},
      {"a.mqo", "Metasequoia Document\nvertex 3\n", "mqo", "mqo"},
      {"a.mqo", "nothing here", "mqo", "mqo"},
      // The extension's reader gave nothing: the content picks a reader, the same one again.
      {"a.stl", "solid x\n", "", "stl,stl"},
      {"a.dat", "mtllib a.mtl\n", "obj", "obj"},
      {"a.dat", "#VRML V2.0 utf8\n", "wrl", "wrl"},
      {"a.dat", "AC3Db\n", "ac3d", "ac3d"},
      // A blank before "solid": no format word.
      {"a.dat", " solid x\n", "", ""},
      // XML files go by their root element; the sniffer is not tried for them.
      {"a.xml", "<?xml version=\"1.0\"?>\r\n<X3D profile='x'>", "x3d", "x3d"},
      {"a.xml", "<?xml version=\"1.0\"?><COLLADA xmlns='x'>", "dae", "dae"},
      {"a.xml", "<?xml version=\"1.0\"?><!-- mtllib --><a/>", "", ""},
      {"a.xml", "<?xml version=\"1.0\"?><amf unit='mm'>", "amf", "amf"},
      {"a.xml", "<?xml version=\"1.0\"?><q_xml_3DS>", "qx3", "qx3"},
      // A binary file of an unknown format: nothing.
      {"a.bin", kBinary, "", ""},
      // An empty file counts as text but no reader takes it.
      {"a.none", "", "", ""},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    g_gives = c.gives;
    const Text path = Put(c.name, c.content);
    GonsA model = ImportModel(path);
    EXPECT_EQ(g_calls, c.calls) << c.name << " / " << c.content;
    EXPECT_EQ(model.size(), std::string(c.gives).empty() ? 0u : 1u) << c.name << " / " << c.content;
  }
}

TEST_F(ReaderSelection, ContentTests) {
  EXPECT_TRUE(IsZipFile(Put("z.bin", kZip)));
  EXPECT_FALSE(IsZipFile(Put("y.bin", "PK\x01\x02")));
  EXPECT_FALSE(IsZipFile(scratch_.Join("missing.zip")));
  EXPECT_TRUE(IsTextFile(Put("e.txt", "")));
  EXPECT_FALSE(IsTextFile(Put("b.bin", kBinary)));
  EXPECT_FALSE(IsTextFile(Put("z2.bin", kZip)));
  // UTF-16 XML with a byte-order mark is found by the second test.
  std::string utf16 = "\xFF\xFE";
  for (char ch : std::string("<?xml version=\"1.0\"?><X3D>")) utf16 += std::string{ch, '\0'};
  const Text u = Put("u.x3d", utf16);
  EXPECT_TRUE(IsXmlFile(u));
  EXPECT_EQ(XmlRootName(u), "X3D");
}

TEST(RootElementName, DeclarationDoctypeAndComments) {
  const struct {
    const char* text;
    const char* root;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE X3D PUBLIC \"x\" \"y\">\n<X3D profile=\"Immersive\">", "X3D"},
      {"<?xml version=\"1.0\"?><!-- c --><X3D>", "!--"},
      {"<?xml version=\"1.0\"?>\n<amf>", "amf"},
      {"<?xml version=\"1.0\"?><model\txmlns='x'>", "model"},
      {"<x3d>", ""},
      {"<?xml version=\"1.0\"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RootElementName(c.text), c.root) << c.text;
}

TEST(GetDeclaredEncoding, Passes) {
  const struct {
    TextList lines;
    unsigned code;
  } cases[] = {
      {{"<?xml version=\"1.0\" encoding=\"shift_jis\"?>"}, 74},
      {{"<?xml version=\"1.0\" encoding='utf-8'?>"}, 8},
      {{"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"}, 16},
      // Unknown in the XML pass: the HTML pass is tried.
      {{"<?xml version=\"1.0\" encoding=\"EUC-JP\"?>", "<html><meta charset=\"UTF-8\">"}, 8},
      {{"#VRML V2.0 utf8"}, 8},
      {{"#X3D V3.0"}, 0},
      {{"plain text"}, 0},
      {{}, 0},
      // Only the first 10 lines count.
      {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "<?xml encoding=\"UTF-8\"?>"}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDeclaredEncoding(c.lines), c.code) << (c.lines.empty() ? "" : c.lines[0]);
}

TEST_F(ReaderSelection, SniffWordsInOrder) {
  const struct {
    const char* content;
    const char* word;
  } cases[] = {
      {"Metasequoia Document\nvertex", "mqo"},
      {"Metasequoia only", "non"},
      {"ply\nformat ascii 1.0", "ply"},
      {"ply\nformat binary_little_endian 1.0", "non"},
      {"# x\nmtllib a.mtl", "obj"},
      {"#VRML V1.0 ascii", "wrl"},
      {"#Inventor V2.1 ascii", "wrl"},
      {"AC3Db", "ac3"},
      {"solid cube", "stl"},
      {"Solid cube", "non"},
  };
  for (const auto& c : cases) EXPECT_EQ(SniffFormat(Put("s.dat", c.content)), c.word) << c.content;
  EXPECT_EQ(SniffFormat(scratch_.Join("missing.dat")), "non");
}

}  // namespace
