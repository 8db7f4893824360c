#include "meshpage/io/left_out_nodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshpage/io/no_model_notes.h"
#include "meshpage/io/referenced_files.h"
#include "tests/support/said_lines.h"

namespace {

// Kinds come in alphabetical order whatever order the file has, those of
// the table, the transforms and the others together, then the face sets
// after a shape's first, the shapes by USE last; read kinds and words of no
// geometry kind count nothing. An Inline adds itself to what is not
// followed; a transform says transforms are not applied.
TEST(LeftOutNodesTest, TheLine) {
  struct Case {
    const char* what;
    // "USE" for a shape by USE, "+Name" for a kind outside the table,
    // "@Name" for an Inline, "#" for a face set after a shape's first,
    // "~Name" for a transform node, "%Name" for coordinates by USE, "&Name"
    // for a material by USE, "^Name" for a texture or texture coordinates
    // by USE.
    std::vector<std::string> nodes;
    bool x3dReader;    // the XML X3D reader's kinds read
    const char* line;  // empty: nothing said
  } cases[] = {
      {"nothing", {}, false, ""},
      {"read kinds and other words", {"IndexedFaceSet", "Transform", "box", "Shape"}, false, ""},
      {"kinds in the table's order",
       {"Text", "Box", "Cylinder", "Box", "USE", "IndexedLineSet", "USE"},
       false,
       "left out (only IndexedFaceSet shapes are read, USE is not followed): 2 Box, 1 Cylinder, 1 IndexedLineSet, "
       "1 Text, 2 shapes by USE"},
      {"one shape by USE", {"USE"}, false,
       "left out (only IndexedFaceSet shapes are read, USE is not followed): 1 shape by USE"},
      {"line sets read", {"IndexedLineSet", "TriangleSet2D", "TriangleSet"}, true,
       "left out (only IndexedFaceSet and IndexedLineSet shapes are read, USE is not followed): 1 TriangleSet, "
       "1 TriangleSet2D"},
      {"other kinds among the table's",
       {"Text", "+MyBox", "USE", "+CoordinateDouble", "#", "Box", "+MyBox", "+aBox", "#", "+Box"},
       false,
       "left out (only IndexedFaceSet shapes are read, USE is not followed): 2 Box, 1 CoordinateDouble, 2 MyBox, "
       "1 Text, 1 aBox, 2 IndexedFaceSet after a shape's first, 1 shape by USE"},
      {"Inline", {"@Inline", "USE", "@Inline", "Cone"}, false,
       "left out (only IndexedFaceSet shapes are read, USE and Inline are not followed): 1 Cone, 2 Inline, "
       "1 shape by USE"},
      {"WWWInline", {"@WWWInline"}, true,
       "left out (only IndexedFaceSet and IndexedLineSet shapes are read, USE and Inline are not followed): "
       "1 WWWInline"},
      {"transforms among the kinds", {"~Transform", "Box", "~Translation", "+Wall", "~Transform", "USE", "~Rotation",
                                      "~Scale", "~MatrixTransform"},
       false,
       "left out (only IndexedFaceSet shapes are read, USE is not followed, transforms are not applied): 1 Box, "
       "1 MatrixTransform, 1 Rotation, 1 Scale, 2 Transform, 1 Translation, 1 Wall, 1 shape by USE"},
      {"transforms alone, with Inline", {"~Transform", "@Inline", "~Group", "~transform"}, true,
       "left out (only IndexedFaceSet and IndexedLineSet shapes are read, USE and Inline are not followed, "
       "transforms are not applied): 1 Inline, 1 Transform"},
      {"no transform kind", {"~Group", "~Billboard"}, false, ""},
      {"coordinates by USE after the face sets, before the shapes",
       {"%Coordinate", "USE", "%CoordinateDouble", "#", "%Coordinate", "Box", "%Coordinate3", "~Transform"}, false,
       "left out (only IndexedFaceSet shapes are read, USE is not followed, transforms are not applied): 1 Box, "
       "1 Transform, 1 IndexedFaceSet after a shape's first, 2 Coordinate by USE, 1 Coordinate3 by USE, "
       "1 CoordinateDouble by USE, 1 shape by USE"},
      {"coordinates by USE alone", {"%Coordinate3"}, false,
       "left out (only IndexedFaceSet shapes are read, USE is not followed): 1 Coordinate3 by USE"},
      {"no coordinate kind", {"%Box", "%coordinate", "%TextureCoordinate", "%Material"}, false, ""},
      {"material nodes by USE among the coordinates",
       {"&Material", "&Appearance", "%CoordinateDouble", "&Material", "&Coordinate", "&ImageTexture", "USE"}, false,
       "left out (only IndexedFaceSet shapes are read, USE is not followed): 1 Appearance by USE, "
       "1 CoordinateDouble by USE, 2 Material by USE, 1 shape by USE"},
      {"textures and their coordinates by USE among the nodes by USE",
       {"^TextureCoordinate", "^ImageTexture", "&Material", "USE", "^Texture2", "^TextureCoordinate2", "^ImageTexture",
        "%Coordinate", "^PixelTexture", "^MultiTextureCoordinate", "^TextureCoordinateGenerator"},
       false,
       "left out (only IndexedFaceSet shapes are read, USE is not followed): 1 Coordinate by USE, "
       "2 ImageTexture by USE, 1 Material by USE, 1 MultiTextureCoordinate by USE, 1 PixelTexture by USE, "
       "1 Texture2 by USE, 1 TextureCoordinate by USE, 1 TextureCoordinate2 by USE, "
       "1 TextureCoordinateGenerator by USE, 1 shape by USE"},
      {"no texture kind", {"^Material", "^Appearance", "^Coordinate", "^texture", "^Box"}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LeftOutNodes leftOut(kX3dGeometry, c.x3dReader ? GeometryKinds(kReadsFaceAndLineSets) : kReadsFaceSets);
    for (const std::string& node : c.nodes)
      if (node == "USE") leftOut.AddShapesByUse(1);
      else if (node == "#") leftOut.AddFaceSetsAfterFirst(1);
      else if (node[0] == '+') leftOut.AddOther(node.substr(1));
      else if (node[0] == '@') leftOut.AddInline(node.substr(1));
      else if (node[0] == '~') leftOut.AddTransform(node.substr(1));
      else if (node[0] == '%') leftOut.AddCoordinatesByUse(node.substr(1));
      else if (node[0] == '&') leftOut.AddMaterialByUse(node.substr(1));
      else if (node[0] == '^') leftOut.AddTextureByUse(node.substr(1));
      else leftOut.AddIfLeftOut(node);
    EXPECT_EQ(leftOut.Line(), c.line);
    EXPECT_EQ(leftOut.Empty(), std::string(c.line).empty());
  }
}

// A file of ever new PROTO names says the first kMaxKinds names and counts
// the rest together; counts that overflow stay at the largest.
TEST(LeftOutNodesTest, KindsAndCountsBounded) {
  LeftOutNodes leftOut(kX3dGeometry, kReadsFaceSets);
  std::string said;
  for (size_t k = 0; k < LeftOutNodes::kMaxKinds + 3; ++k) {
    const std::string name = "P" + std::to_string(1000 + k);
    leftOut.AddOther(name);
    if (k < LeftOutNodes::kMaxKinds) said += "1 " + name + ", ";
  }
  leftOut.AddOther("P1000");
  said.replace(0, 7, "2 P1000");
  leftOut.AddShapesByUse(UINT64_MAX - 1);
  leftOut.AddShapesByUse(2);
  leftOut.AddTransform("Transform", UINT64_MAX);
  leftOut.AddTransform("Transform");
  EXPECT_EQ(leftOut.Counts(),
            said + "18446744073709551615 Transform, 3 nodes of other kinds, 18446744073709551615 shapes by USE");
}

// Readers of other leftovers build the same line from their own counts:
// those above zero in the order given, each in its plural past one.
TEST(LeftOutNodesTest, LinesOfOtherReaders) {
  const LeftOutCount counts[] = {{9, "build item", "build items"}, {0, "component", "components"},
                                 {1, "object placed more than once", "objects placed more than once"},
                                 {2, "translate"}};
  EXPECT_EQ(LeftOutLine("placements are not read", counts),
            "left out (placements are not read): 9 build items, 1 object placed more than once, 2 translate");
  const LeftOutCount none[] = {{0, "build item", "build items"}};
  EXPECT_EQ(LeftOutLine("placements are not read", none), "");
  EXPECT_EQ(SayCounts({}), "");
}

// A value changes what its transform places unless it is the identity of
// its form; numbers missing (or after a word that is none) take the
// identity's values.
TEST(LeftOutNodesTest, TransformChanges) {
  using enum TransformValue;
  const struct {
    TransformValue form;
    const char* value;
    bool changes;
  } cases[] = {
      {kTranslation, "0 0 0", false},
      {kTranslation, " 0, 0.0 -0 ", false},
      {kTranslation, "", false},
      {kTranslation, "IS position", false},
      {kTranslation, "0 0 1e-9", true},
      {kTranslation, "0 -2", true},
      {kTranslation, "0 0 0 5", false},  // a fourth number is not the translation's
      {kScale, "1 1 1", false},
      {kScale, "", false},
      {kScale, "1 1 1.5", true},
      {kScale, "0 0 0", true},
      {kScale, "2 scaleOrientation", true},
      {kRotation, "0 0 1 0", false},
      {kRotation, "1 0 0 0.0", false},
      {kRotation, "0 0 0 1.57", false},  // no axis to turn about
      {kRotation, "0 1 0 1.57", true},
      {kRotation, "0 1 0 -.5", true},
      {kRotation, "0 1 0", false},
      {kMatrix4x4, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", false},
      {kMatrix4x4, "1 0 0 0 0 1 0 0 0 0 1 0 5 0 0 1", true},
      {kMatrix4x4, "2", true},
      {kMatrix4x3, "1 0 0 0 1 0 0 0 1 0 0 0", false},
      {kMatrix4x3, "1 0 0 0 1 0 0 0 1 10 20 0", true},
      {kMatrix4x3, "0 1 0 -1 0 0 0 0 1 0 0 0", true},
      {kMatrix4x3, "", false},
      {kMatrix3x3, "1 0 0 0 1 0 0 0 1", false},
      {kMatrix3x3, "1 -0 0 0 1.0 0 0 0 1 5", false},  // a tenth number is not the matrix's
      {kMatrix3x3, "1 0 0 0 1", false},
      {kMatrix3x3, "", false},
      {kMatrix3x3, "0 -1 0 1 0 0 0 0 1", true},
      {kMatrix3x3, "1 0 0 0 1 0 0 0 -1", true},
      {kMatrix3x3, "1 0 0 0 1 0 0 0.5", true},
      {kMatrix3x3, "2", true},
      {kLookAt, "0 0 0 0 0 -1 0 1 0", false},
      {kLookAt, "0 0 0 0 0 -5 0 2 3", false},
      {kLookAt, "0 0 10 0 0 0 0 1 0", true},
      {kLookAt, "0 0 0 0 0 1 0 1 0", true},
      {kLookAt, "0 0 0 0 0 -1 1 0 0", true},
      {kSkew, "0 1 0 0 0 1 0", false},
      {kSkew, "45 1 0 0 0 1 0", true},
  };
  for (const auto& c : cases) EXPECT_EQ(TransformChanges(c.form, c.value), c.changes) << c.value;
}

// A shape says one thing it leaves out: its geometry's kind not read, else
// the other type of its geometry, else itself by USE (it or its geometry),
// else its coordinates by USE, else its CoordinateDouble; a shape drawn
// also its colour, texture and texture coordinates by USE and its colour
// node.
TEST(LeftOutNodesTest, WhatAShapeLeavesOut) {
  const LeftOutNodes kinds(kX3dGeometry, kReadsFaceSets);
  const int box = kinds.KindOf("Box"), faces = kinds.KindOf("IndexedFaceSet");
  // kind, other, byUse, coordinatesByUse, coordinate, coordinateDouble, drawn, materialByUse, colors,
  // textureByUse, texCoordinatesByUse
  const struct {
    ShapeSeen seen;
    const char* counts;
  } cases[] = {
      {{box, "", true, "Coordinate", false, false}, "1 Box"},
      {{-1, "MyBox", false, "Coordinate", false, false}, "1 MyBox"},
      {{faces, "", true, "Coordinate", false, false}, "1 shape by USE"},
      {{faces, "", false, "Coordinate", false, true}, "1 Coordinate by USE"},
      {{faces, "", false, "Coordinate3", false, false}, "1 Coordinate3 by USE"},
      {{faces, "", false, "", false, true}, "1 CoordinateDouble"},
      {{faces, "", false, "", true, true}, ""},
      {{faces, "", false, "", false, false}, ""},
      {{faces, "", false, "", true, false, true, "Material", "Color"}, "1 Color, 1 Material by USE"},
      {{faces, "", false, "", true, false, true, "Appearance", ""}, "1 Appearance by USE"},
      {{faces, "", false, "", true, false, true, "", "ColorRGBA"}, "1 ColorRGBA"},
      {{faces, "", false, "", true, false, false, "Material", "Color"}, ""},
      {{box, "", false, "", false, false, false, "Material", "Color"}, "1 Box"},
      {{faces, "", false, "", true, false, true, "", "", "ImageTexture", "TextureCoordinate"},
       "1 ImageTexture by USE, 1 TextureCoordinate by USE"},
      {{faces, "", false, "", true, false, true, "Appearance", "", "", "TextureCoordinateGenerator"},
       "1 Appearance by USE, 1 TextureCoordinateGenerator by USE"},
      {{faces, "", false, "", true, false, false, "", "", "ImageTexture", "TextureCoordinate"}, ""},
      {{box, "", false, "", false, false, false, "", "", "Texture2", "TextureCoordinate2"}, "1 Box"},
  };
  for (const auto& c : cases) {
    LeftOutNodes leftOut(kX3dGeometry, kReadsFaceSets);
    leftOut.AddShape(c.seen);
    EXPECT_EQ(leftOut.Counts(), c.counts);
  }
}

TEST(LeftOutNodesTest, EachLanguageItsOwnKinds) {
  const LeftOutNodes vrml1(kVrml1Geometry, kReadsFaceSets), x3d(kX3dGeometry, kReadsFaceSets);
  EXPECT_GE(vrml1.KindOf("Cube"), 0);
  EXPECT_GE(vrml1.KindOf("AsciiText"), 0);
  EXPECT_LT(vrml1.KindOf("Box"), 0);
  EXPECT_LT(x3d.KindOf("Cube"), 0);
  EXPECT_GE(x3d.KindOf("Box"), 0);
  EXPECT_GE(x3d.KindOf("NurbsTrimmedSurface"), 0);
  EXPECT_LT(x3d.KindOf("NurbsCurve2D"), 0);  // a trimming curve, no geometry of its own
  EXPECT_TRUE(x3d.IsRead(x3d.KindOf("IndexedFaceSet")));
  EXPECT_FALSE(x3d.IsRead(x3d.KindOf("IndexedLineSet")));
  EXPECT_FALSE(x3d.IsRead(-1));
}

// A file the user chose that gave no model: the line is why (the note); any
// other file (one with a model, one unpacked from an archive): said with its
// path, once per conversion.
TEST(LeftOutNodesTest, SaidOnceOrAsWhyNoModel) {
  LeftOutNodes leftOut(kX3dGeometry, kReadsFaceSets);
  leftOut.AddIfLeftOut("Box");
  const std::string line = "left out (only IndexedFaceSet shapes are read, USE is not followed): 1 Box";
  ModelSource source("in/house.wrl");
  const ReadContext chosen(source, nullptr, 0), unpacked(source, nullptr, 1);
  {
    const ReferencedFilesScope once;
    const NoModelNotesScope notes;
    const testsupport::Said said = testsupport::SaidBy([&] {
      leftOut.Tell(chosen, false);
      leftOut.Tell(chosen, false);
    });
    EXPECT_EQ(said, testsupport::Said());
    EXPECT_EQ(NoModelNotes(), TextList{line});
  }
  const struct {
    const ReadContext* context;
    bool modelRead;
  } others[] = {{&chosen, true}, {&unpacked, false}, {&unpacked, true}};
  for (const auto& other : others) {
    const ReferencedFilesScope once;
    const NoModelNotesScope notes;
    const testsupport::Said said = testsupport::SaidBy([&] {
      leftOut.Tell(*other.context, other.modelRead);
      leftOut.Tell(*other.context, other.modelRead);
    });
    EXPECT_EQ(said, testsupport::SaidOnce(line + ": in/house.wrl"));
    EXPECT_TRUE(NoModelNotes().empty());
  }
  const testsupport::Said nothing = testsupport::SaidBy([&] { LeftOutNodes().Tell(chosen, true); });
  EXPECT_EQ(nothing, testsupport::Said());
}

// While the conversion holds them, the lines wait, each once, to be told with
// their paths when something is drawn, or given as the refusal's reason (a
// file unpacked from an archive by its name); the chosen file that gave no
// model still notes its line. Outside the scope a line is said at once.
TEST(LeftOutNodesTest, HeldUntilTheConversionKnows) {
  const std::string box = "left out (only IndexedFaceSet shapes are read, USE is not followed): 1 Box";
  const std::string cone = "left out (only IndexedFaceSet shapes are read, USE is not followed): 1 Cone";
  ModelSource house("in/house.wrl"), shed("unpacked/a.zip/shed.wrl");
  const ReadContext chosen(house, nullptr, 0), unpacked(shed, nullptr, 1);
  const ReferencedFilesScope once;
  const NoModelNotesScope notes;
  {
    const HeldLeftOutScope held;
    const testsupport::Said said = testsupport::SaidBy([&] {
      TellLeftOut(box, chosen, true);
      TellLeftOut(box, chosen, true);
      TellLeftOut(cone, unpacked, false);
      TellLeftOut(cone, chosen, false);
      TellLeftOut("", chosen, true);
    });
    EXPECT_EQ(said, testsupport::Said());
    EXPECT_EQ(NoModelNotes(), TextList{cone});
    {
      const HeldLeftOutScope inner;  // joins the outer scope
      EXPECT_EQ(HeldLeftOut(), (TextList{box, "shed.wrl: " + cone}));
    }
    const testsupport::Said told = testsupport::SaidBy([] { TellHeldLeftOut(); });
    EXPECT_EQ(told.stream, (std::vector<std::string>{"meshpage: " + box + ": in/house.wrl",
                                                     "meshpage: " + cone + ": unpacked/a.zip/shed.wrl"}));
    EXPECT_TRUE(HeldLeftOut().empty());
  }
  ModelSource barn("in/barn.wrl");
  const ReadContext other(barn, nullptr, 0);
  EXPECT_EQ(testsupport::SaidBy([&] { TellLeftOut(box, other, true); }), testsupport::SaidOnce(box + ": in/barn.wrl"));
  EXPECT_TRUE(HeldLeftOut().empty());
}

// A refusal gives only what took something away: the transforms not applied
// stay out of it (and a line of nothing else is no reason at all), while the
// whole line is said when something is drawn. A line from a reader without
// its context (a file's declared counts) is held the same way, named by its
// file when it is not the one the scope was opened for.
TEST(LeftOutNodesTest, ARefusalGivesOnlyWhatTookSomethingAway) {
  LeftOutNodes boxes(kX3dGeometry, kReadsFaceSets), moved(kX3dGeometry, kReadsFaceSets);
  boxes.AddIfLeftOut("Box");
  boxes.AddShapesByUse(2);
  boxes.AddCoordinatesByUse("Coordinate");
  boxes.AddInline("Inline");
  for (LeftOutNodes* n : {&boxes, &moved}) n->AddTransform("Transform", 3);
  EXPECT_EQ(boxes.RemovedLine(), "left out (only IndexedFaceSet shapes are read, USE and Inline are not followed): "
                                 "1 Box, 1 Inline, 1 Coordinate by USE, 2 shapes by USE");
  EXPECT_EQ(moved.RemovedLine(), "");
  EXPECT_NE(moved.Line(), "");
  // A shape drawn without its colour by USE or its colour node is no shape taken away.
  for (std::string_view colour : {"Material", "Appearance"}) {
    LeftOutNodes grey(kX3dGeometry, kReadsFaceSets);
    grey.AddShape(ShapeSeen{.drawn = true, .materialByUse = colour, .colors = "Color"});
    grey.AddShape(ShapeSeen{.drawn = true, .colors = "ColorRGBA"});
    grey.AddTextureByUse("ImageTexture");
    grey.AddTextureByUse("TextureCoordinate");
    EXPECT_NE(grey.Line(), "") << colour;
    EXPECT_EQ(grey.RemovedLine(), "") << colour;
  }

  ModelSource house("in/house.wrl"), shed("unpacked/a.zip/shed.wrl");
  const ReadContext chosen(house, nullptr, 0), unpacked(shed, nullptr, 1);
  const ReferencedFilesScope once;
  const NoModelNotesScope notes;
  const HeldLeftOutScope held("in/house.wrl");
  const std::string cut = "0 of 2 faces read, the file ends before the rest";
  const testsupport::Said said = testsupport::SaidBy([&] {
    moved.Tell(chosen, false);  // no model, and nothing taken away: no reason
    moved.Tell(unpacked, true);
    boxes.Tell(unpacked, true);
    TellLeftOutOf(cut, "in/house.wrl");
    TellLeftOutOf(cut, "unpacked/a.zip/shed.wrl");
  });
  EXPECT_EQ(said, testsupport::Said());
  EXPECT_EQ(NoModelNotes(), TextList{});
  EXPECT_EQ(HeldLeftOut(), (TextList{"shed.wrl: " + boxes.RemovedLine(), cut, "shed.wrl: " + cut}));
  const testsupport::Said told = testsupport::SaidBy([] { TellHeldLeftOut(); });
  EXPECT_EQ(told.stream, (std::vector<std::string>{"meshpage: " + moved.Line() + ": unpacked/a.zip/shed.wrl",
                                                   "meshpage: " + boxes.Line() + ": unpacked/a.zip/shed.wrl",
                                                   "meshpage: " + cut + ": in/house.wrl",
                                                   "meshpage: " + cut + ": unpacked/a.zip/shed.wrl"}));
}

}  // namespace
