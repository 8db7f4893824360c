/*
 * Checks the content sniffers: zip and gzip signatures, the text test, and XML detection,
 * including UTF-16 with a byte-order mark. It also covers root element names, declared encodings
 * and the format word SniffFormat returns. The fixture writes each sample to a scratch folder so
 * the file-based checks read real files, while the pure functions take strings or byte vectors
 * directly. A missing file gives false or "non" rather than an error.
 */
#include "meshpage/io/content_tests.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch.h"

namespace {

class ContentTests : public ::testing::Test {
 protected:
  // Writes the bytes under the given name and returns the full path for the file-based checks.
  Text Put(const std::string& name, const std::string& bytes) {
    scratch_.Write(name, bytes);
    return scratch_.Join(name);
  }
  testsupport::Scratch scratch_;
};

// The four signature bytes plus 26 zero bytes make the 30-byte fixed part of a zip local header,
// followed by the data.
const std::string kZip = std::string("PK\x03\x04", 4) + std::string(26, '\0') + "binary";
const std::string kBinary = std::string("\x01\x02\x00\x00\x00\x05\x00\x00", 8) + std::string(64, '\0');

TEST_F(ContentTests, SignatureTextAndXml) {
  EXPECT_TRUE(IsZipFile(Put("z.bin", kZip)));
  // A different PK signature at the start is not taken as a zip.
  EXPECT_FALSE(IsZipFile(Put("y.bin", "PK\x01\x02")));
  EXPECT_FALSE(IsZipFile(scratch_.Join("missing.zip")));
  // An empty file counts as text.
  EXPECT_TRUE(IsTextFile(Put("e.txt", "")));
  EXPECT_FALSE(IsTextFile(Put("b.bin", kBinary)));
  // The zero bytes in the header make the zip sample binary.
  EXPECT_FALSE(IsTextFile(Put("z2.bin", kZip)));
  // UTF-16 XML with a byte-order mark is found by the second test.
  std::string utf16 = "\xFF\xFE";
  // Following each ASCII character with a zero byte, after the FF FE mark, gives UTF-16
  // little-endian.
  for (char ch : std::string("<?xml version=\"1.0\"?><X3D>")) utf16 += std::string{ch, '\0'};
  const Text u = Put("u.x3d", utf16);
  EXPECT_TRUE(IsXmlFile(u));
  EXPECT_EQ(XmlRootName(u), "X3D");
}

TEST(HasGzipSignature, TheThreeBytesAtTheStart) {
  const struct {
    std::string bytes;
    bool gzip;
  } cases[] = {
      {std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8), true},
      {"\x1f\x8b\x08", true},
      {"\x1f\x8b", false},             // cut short
      {"\x1f\x8b\x07rest", false},     // no deflate method
      {"x\x1f\x8b\x08", false},         // not at the start
      {"#VRML V2.0 utf8\n", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HasGzipSignature(Bytes(c.bytes.begin(), c.bytes.end())), c.gzip) << c.bytes;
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
  // A DOCTYPE is skipped but a comment is not, so its "!--" comes back as the name. With no XML
  // declaration, or an unfinished one, the result is empty.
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
  // Encodings come back as numeric codes, with 0 when none is found; an XML name the first pass
  // cannot map still yields a code through the HTML meta charset.
  for (const auto& c : cases) EXPECT_EQ(GetDeclaredEncoding(c.lines), c.code) << (c.lines.empty() ? "" : c.lines[0]);
}

TEST_F(ContentTests, SniffWordsInOrder) {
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
  // Matching is case-sensitive and also looks at what follows the first word, so "Solid", a binary
  // PLY header and a lone "Metasequoia" all give "non".
  for (const auto& c : cases) EXPECT_EQ(SniffFormat(Put("s.dat", c.content)), c.word) << c.content;
  EXPECT_EQ(SniffFormat(scratch_.Join("missing.dat")), "non");
}

}  // namespace
