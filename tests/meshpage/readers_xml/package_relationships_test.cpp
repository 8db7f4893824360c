// The start part of an unpacked package: which relationship counts, and which
// targets name a file of the package (escapes decoded as part names allow,
// never a file outside it).
#include "meshpage/readers_xml/package_relationships.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "meshpage/readers_xml/xml_parser.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

const char kType[] = "http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel";

TEST(PackageRelationshipsTest, TheFirstRelationshipOfTheTypeCounts) {
  struct Case {
    std::string document;
    const char* target;  // null: none
  };
  const std::string model = std::string(" Type='") + kType + "'";
  const Case cases[] = {
      {"<Relationships><Relationship Target='a'" + model + "/><Relationship Target='b'" + model +
           "/></Relationships>",
       "a"},
      {"<Relationships><Relationship Target='t' Type='x/3dmodel/thumbnail'/><x Target='x'" + model +
           "/><Relationship Target='b'" + model + "/></Relationships>",
       "b"},
      {"<Relationships><Relationship Target='a' Type='" + std::string(kType) + "x'/></Relationships>", nullptr},
      {"<Relationships><Relationship" + model + "/></Relationships>", nullptr},  // no target
      {"<r:Relationships><r:Relationship Target='a'" + model + "/></r:Relationships>", nullptr},
      {"<Other><Relationship Target='a'" + model + "/></Other>", nullptr},
      {"<Relationships><Relationships><Relationship Target='a'" + model + "/></Relationships></Relationships>",
       nullptr},
      {"not XML", nullptr},
  };
  for (const Case& c : cases) {
    const Xml_E tree = ParseXml(c.document);
    const Text* target = FirstRelationshipTarget(tree, "/3dmodel");
    if (!c.target) {
      EXPECT_EQ(target, nullptr) << c.document;
    } else {
      ASSERT_NE(target, nullptr) << c.document;
      EXPECT_EQ(*target, c.target) << c.document;
    }
  }
}

TEST(PackageRelationshipsTest, TargetsNameFilesOfThePackageOnly) {
  testsupport::Scratch scratch;
  fs::create_directories(scratch.Join("pkg/3D/sub.model"));
  scratch.Write("pkg/3D/3dmodel.model", "m");
  scratch.Write("pkg/3D/my part.model", "m");
  scratch.Write("pkg/3D/a%2.model", "m");
  scratch.Write("pkg/3D/\xE6\xA8\xA1\xE5\x9E\x8B.model", "m");  // in UTF-8 on disk
  scratch.Write("pkg/top.model", "m");
  scratch.Write("outside.model", "m");
  scratch.Write("pkg.model", "m");
  const Text root = scratch.Join("pkg");
  struct Case {
    const char* target;
    const char* file;  // below the package; empty: none
  };
  const Case cases[] = {
      {"/3D/3dmodel.model", "3D/3dmodel.model"},
      {"3D/3dmodel.model", "3D/3dmodel.model"},
      {"/3D/3DModel.model", "3D/3dmodel.model"},  // a part name is the same in any letter case
      {"/3D/my%20part.model", "3D/my part.model"},
      {"/%33D/my%20p%61rt.model", "3D/my part.model"},
      {"/3D/a%2.model", "3D/a%2.model"},  // no escape: as written
      {"/3D/%E6%A8%A1%E5%9E%8B.model", "3D/\x96\xCD\x8C\x5E.model"},  // UTF-8 escapes, code page 932 name
      {"/../../3D/3dmodel.model", "3D/3dmodel.model"},
      {"/%2E%2E/top.model", "top.model"},
      {"../outside.model", ""},  // climbs no higher than the top, where it is not
      {"/3D%2F3dmodel.model", ""},
      {"/3D%5c3dmodel.model", ""},
      {"/3D/3dmodel.model%00.txt", ""},
      {"/3D/%FF.model", ""},  // no UTF-8
      {"/3D/sub.model", ""},  // a folder
      {"/", ""},
      {"", ""},
      {"..", ""},
      {"../pkg.model", ""},
      {"/3D/missing.model", ""},
  };
  for (const Case& c : cases) {
    const std::string expected = *c.file ? root + "/" + c.file : "";
    EXPECT_EQ(PackagePartFile(root, c.target), expected) << c.target;
  }
}

TEST(PackageRelationshipsTest, TheStartPartOfAPackage) {
  testsupport::Scratch scratch;
  fs::create_directories(scratch.Join("pkg/_rels"));
  scratch.Write("pkg/3D/3dmodel.model", "m");
  const Text root = scratch.Join("pkg");
  EXPECT_EQ(PackageStartPart(root, "/3dmodel"), "");  // no relationships
  scratch.Write("pkg/_rels/.rels", "<Relationships><Relationship Target='/3D/3dmodel.model' Type='" +
                                       std::string(kType) + "'/></Relationships>");
  EXPECT_EQ(PackageStartPart(root, "/3dmodel"), root + "/3D/3dmodel.model");
  EXPECT_EQ(PackageStartPart(root + "/", "/3dmodel"), root + "/3D/3dmodel.model");
  EXPECT_EQ(PackageStartPart(root, "/thumbnail"), "");
}

}  // namespace
