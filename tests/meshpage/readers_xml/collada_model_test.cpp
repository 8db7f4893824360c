// The COLLADA conversion: materials from effects and images (the image a
// colour channel names), instances resolved to geometries, material
// bindings, the scene drawn, placement by the node transforms, what is left
// out, the quarter turn and the unit, the matrix lines, the summary, the
// dumps, the file entry, and instancing that would blow the model up.
#include "meshpage/readers_xml/collada_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_xml/collada_mesh.h"
#include "meshpage/readers_xml/collada_read.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/meshpage/readers_xml/collada_fixtures.h"
#include "tests/meshpage/model/model_fixtures.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/said_lines.h"
#include "tests/support/scratch.h"

namespace {

using collada_test::Document;
using collada_test::Input;
using collada_test::Source;
using collada_test::Vertices;

// One triangle per material symbol, over the unit square's corners.
std::string Mesh(const std::vector<std::string>& symbols) {
  // Four corners of the unit square in the XY plane, (0,0,0), (1,0,0), (1,1,0) and (0,1,0), with a
  // single normal (0,0,1) and one texture coordinate per corner. The positions reach the parts
  // only through the vertices element.
  std::string mesh = Source("pos", "0 0 0 1 0 0 1 1 0 0 1 0", 3) + Source("nor", "0 0 1", 3) +
                     Source("uv", "0 0 1 0 1 1 0 1", 2) + Vertices("pos");
  // Triangle i takes corners i%4, (i+1)%4 and (i+2)%4. In a mesh of two symbols the first triangle
  // therefore starts at (0,0,0) and the second at (1,0,0), and the placement test reads that first
  // x.
  for (size_t i = 0; i < symbols.size(); ++i) {
    const std::string a = std::to_string(i % 4), b = std::to_string((i + 1) % 4), c = std::to_string((i + 2) % 4);
    // The symbol "-" leaves out the material attribute altogether, which gives a part with no
    // symbol to bind. Each corner writes its corner index for the vertex (offset 0), normal index
    // 0 (offset 1) and the same corner index for the texture coordinate (offset 2).
    mesh += "<polylist count='1'" + (symbols[i] == "-" ? std::string() : " material='" + symbols[i] + "'") + ">" +
            Input("VERTEX", 0) + Input("NORMAL", 1) + Input("TEXCOORD", 2) + "<vcount>3</vcount><p>" + a + " 0 " + a +
            " " + b + " 0 " + b + " " + c + " 0 " + c + "</p></polylist>";
  }
  return mesh;
}

// Shared fixture. e1 draws img1 through a sampler of a surface, e2 is the plain colour 0 0 1 1,
// and "orphan" names an effect the document does not hold. Geometry g holds two triangles under
// symbols m1 and m2; "bare" holds one triangle with no material attribute.
const std::string kLibraries =
    "<library_images><image id='img1'><init_from>tex.png</init_from></image></library_images>"
    "<library_effects>"
    "<effect id='e1'><profile_COMMON><newparam sid='surf'><surface><init_from>img1</init_from></surface></newparam>"
    "<newparam sid='samp'><sampler2D><source>surf</source></sampler2D></newparam>"
    "<technique><lambert><diffuse><texture texture='samp' texcoord='uv'/></diffuse></lambert></technique>"
    "</profile_COMMON></effect>"
    "<effect id='e2'><profile_COMMON><technique><lambert><diffuse><color>0 0 1 1</color></diffuse></lambert>"
    "</technique></profile_COMMON></effect>"
    "</library_effects>"
    "<library_materials>"
    "<material id='mat1'><instance_effect url='#e1'/></material>"
    "<material id='mat2'><instance_effect url='#e2'/></material>"
    "<material id='orphan'><instance_effect url='#missing'/></material>"
    "</library_materials>"
    "<library_geometries><geometry id='g'><mesh>" +
    Mesh({"m1", "m2"}) + "</mesh></geometry><geometry id='bare'><mesh>" + Mesh({"-"}) +
    "</mesh></geometry></library_geometries>";

// The target gets the '#' of a local url, while the symbol is written as given, so an empty symbol
// yields symbol=''.
std::string Binding(const std::string& symbol, const std::string& target) {
  return "<instance_material symbol='" + symbol + "' target='#" + target + "'/>";
}

// With no bindings, no bind_material element is written at all, which is a different document from
// an empty bind_material.
std::string Instance(const std::string& url, const std::string& bindings = "") {
  return "<instance_geometry url='#" + url + "'>" +
         (bindings.empty() ? std::string()
                           : "<bind_material><technique_common>" + bindings + "</technique_common></bind_material>") +
         "</instance_geometry>";
}

// One library holding one visual scene of id "s" around the given nodes.
std::string Scene(const std::string& nodes) {
  return "<library_visual_scenes><visual_scene id='s'>" + nodes + "</visual_scene></library_visual_scenes>";
}

// Read and converted, Z up (not turned) and in millimetres unless the asset says otherwise.
GonsA Convert(const std::string& inner, const std::string& asset = "<up_axis>Z_UP</up_axis><unit meter='0.001'/>") {
  // With Z up and a unit of 0.001, the file's numbers come out unchanged. The up-axis test shows a
  // Z-up file without a unit scaling (1,1,0) to (1000,1000,0), so the millimetre unit gives a
  // factor of one and positions can be compared as written.
  return to_GonsA(ReadDaeDocument(ParseXml(Document(inner, asset))));
}

// The look of one part as the tests compare it: its name, its colour as 32 bits and its texture
// path. Equality comes from the defaulted operator.
struct PartLook {
  std::string name;
  uint32_t color;
  std::string texture;
  bool operator==(const PartLook&) const = default;
};

// Prints the colour in hex and switches back to decimal, so gtest failure messages show colours as
// the cases write them.
std::ostream& operator<<(std::ostream& out, const PartLook& p) {
  return out << p.name << " " << std::hex << p.color << std::dec << " " << p.texture;
}

// Gives one entry per part in the model's order, so a comparison of the result also checks the
// order the parts come out in.
std::vector<PartLook> Looks(const GonsA& model) {
  std::vector<PartLook> out;
  for (const Gons& part : model)
    out.push_back({part.GetName(), static_cast<uint32_t>(part.GetColor()), part.GetTexture()});
  return out;
}

// Materials are made straight from the read document without a scene, so every material of the
// library comes out, whether bound or not.
TEST(ColladaModelTest, MaterialsFromEffectsAndImages) {
  // Two images share the id img1 and two effects share e1. e3's surface names an image id,
  // "nothing", that no image has.
  const std::vector<GonsMtl> materials = DAE_MakeMaterials(ReadDaeDocument(ParseXml(
      Document("<library_images><image id='img1'><init_from>first.png</init_from></image>"
               "<image id='img1'><init_from>second.png</init_from></image></library_images>"
               "<library_effects><effect id='e1'><profile_COMMON><newparam sid='s'><surface><init_from>img1</init_from>"
               "</surface></newparam><technique><constant><emission><texture texture='s'/></emission></constant>"
               "</technique></profile_COMMON></effect>"
               "<effect id='e1'><profile_COMMON/></effect>"
               "<effect id='e3'><profile_COMMON><newparam sid='s'><surface><init_from>nothing</init_from></surface>"
               "</newparam><technique><constant><emission><texture texture='s'/></emission></constant></technique>"
               "</profile_COMMON></effect></library_effects>"
               "<library_materials><material id='a'><instance_effect url='#e1'/></material>"
               "<material id='b'><instance_effect url='#missing'/></material>"
               "<material id='c'><instance_effect url='#e3'/></material></library_materials>"))));
  // One material per material element (a, b and c) in document order.
  ASSERT_EQ(materials.size(), 3u);
  // The first effect and image of an id; a missing effect gives the default
  // colour, an image id naming no image no texture.
  EXPECT_EQ(materials[0].name, "a");
  // A constant effect's emission texture: the grey of a channel without colour
  // (mended: the orange default no file gives).
  EXPECT_EQ(static_cast<uint32_t>(materials[0].color), 0xFFC0C0C0u);
  // first.png shows that the first image of id img1 is taken. It also shows the first e1 is taken,
  // because the second e1 has an empty profile and could give no texture.
  EXPECT_EQ(materials[0].texture, "first.png");
  // b's effect is not in the document, so b gets 0xFF4080C0, the same value the Bindings test
  // expects for a material whose effect is missing.
  EXPECT_EQ(static_cast<uint32_t>(materials[1].color), 0xFF4080C0u);
  EXPECT_EQ(materials[1].texture, "");
  // c's surface names no image, so its texture stays empty while the material itself is still
  // made.
  EXPECT_EQ(materials[2].texture, "");
}

// Each case places one instance in node n over the shared libraries and compares the parts' looks
// in order.
TEST(ColladaModelTest, Bindings) {
  struct Case {
    const char* what;
    std::string instance;
    std::vector<PartLook> parts;
  };
  // A bound part is named after the geometry. m1 through mat1 takes e1's grey and tex.png; m2
  // through mat2 takes e2's colour. The colour 0 0 1 reads as 0xFFFF0000, with red in the low byte
  // and blue in the third.
  const PartLook m1Bound{"g", 0xFFC0C0C0, "tex.png"}, m2Bound{"g", 0xFFFF0000, ""};
  // A part with no binding that applies keeps its symbol as its name and takes kDefaultPartColor
  // without a texture.
  const PartLook m1Own{"m1", kDefaultPartColor, ""}, m2Own{"m2", kDefaultPartColor, ""};
  // The cases show several rules. A binding renames the part after the geometry, and an unbound
  // symbol keeps the part's own material. The empty symbol of a part without a material attribute
  // can still be bound. An instance naming a node, or no geometry, adds no part.
  const Case cases[] = {
      {"both symbols bound (mended: before, only the last binding's part came out)",
       Instance("g", Binding("m1", "mat1") + Binding("m2", "mat2")),
       {m1Bound, m2Bound}},
      {"one symbol bound: the other part keeps its own material (mended: it was lost)",
       Instance("g", Binding("m2", "mat2")),
       {m1Own, m2Bound}},
      {"a target naming no material keeps the part's own", Instance("g", Binding("m1", "nothing")), {m1Own, m2Own}},
      {"no bind_material: every part with its own material (mended: the instance was dropped)",
       Instance("g"),
       {m1Own, m2Own}},
      {"a material whose effect is missing", Instance("g", Binding("m1", "orphan")), {{"g", 0xFF4080C0, ""}, m2Own}},
      {"a part without material attribute (mended: kept without binding)",
       Instance("bare"),
       {{"", kDefaultPartColor, ""}}},
      {"... and bound through the empty symbol", Instance("bare", Binding("", "mat2")), {{"bare", 0xFFFF0000, ""}}},
      {"an instance naming a node or nothing gives no part", "<instance_node url='#lib'/>" + Instance("none"), {}},
  };
  // The error stream and the dumps are caught for the whole test, and each conversion below writes
  // its summary and dumps into these objects.
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // Every case builds a fresh document; the cases share nothing but the caught output.
  for (const Case& c : cases)
    EXPECT_EQ(Looks(Convert(kLibraries + Scene("<node id='n'>" + c.instance + "</node>"))), c.parts) << c.what;
}

// Neither conversion has a visual scene, so both models are empty.
TEST(ColladaModelTest, NoScenesNoModel) {
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // kLibraries still holds geometries g and bare, and each is read and dumped as a mesh. These are
  // the two dumps counted below.
  EXPECT_TRUE(Convert(kLibraries).empty());
  // An empty document holds no geometry, so it adds no dump.
  EXPECT_TRUE(Convert("").empty());
  // Only the mesh dumps; the empty model is not dumped.
  EXPECT_EQ(dumps.dumps().size(), 2u);
}

// A node translated by x along X. The matrix is written row by row with the translation in the
// fourth column. std::to_string writes 10 as "10.000000", which reads back as the same number.
std::string Translated(const std::string& id, double x, const std::string& instance) {
  return "<node id='" + id + "'><matrix>1 0 0 " + std::to_string(x) + " 0 1 0 0 0 0 1 0 0 0 0 1</matrix>" + instance +
         "</node>";
}

// Parts come out in scene order: a's two, b's one, c's two and d's two.
TEST(ColladaModelTest, PlacementMatrixLinesAndDumps) {
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // g instanced three times (moved, moved, in place), bare once in between.
  const GonsA model =
      Convert(kLibraries + Scene(Translated("a", 10, Instance("g")) + "<node id='b'>" + Instance("bare") + "</node>" +
                                 Translated("c", -5, Instance("g")) + "<node id='d'>" + Instance("g") + "</node>"));
  // Three instances of g with two parts each, plus one of bare: 3 × 2 + 1 = 7.
  ASSERT_EQ(model.size(), 7u);
  // Each instance gets the whole geometry placed by its own matrix; the last
  // use of a geometry gives its lists up and the earlier ones keep theirs.
  const double shift[] = {10, 10, 0, -5, -5, 0, 0};
  for (size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(model[i].faces.size(), 1u) << i;
    ASSERT_EQ(model[i].faces[0].size(), 3u) << i;
    ASSERT_EQ(model[i].texCoords.size(), 3u) << i;
    const Vec3d first = model[i].vertices[model[i].faces[0][0].vertex];
    // Parts 1, 4 and 6 are g's m2 triangles, whose first corner is (1,0,0); the other parts start
    // at the origin. For part 4: 1 + (−5) = −4.
    EXPECT_EQ(first.x, (i == 1 || i == 4 || i == 6 ? 1 : 0) + shift[i]) << i;
  }
  // The normals go through the same transform, translation included.
  EXPECT_EQ(model[0].normals, (std::vector<Vec3d>{{10, 0, 1}}));

  // Matrix lines for the moved instances only, one per part placed.
  const std::string moved10 = "1\t0\t0\t10\r\n0\t1\t0\t0\r\n0\t0\t1\t0\r\n0\t0\t0\t1\r\n\n";
  const std::string moved5 = "1\t0\t0\t-5\r\n0\t1\t0\t0\r\n0\t0\t1\t0\r\n0\t0\t0\t1\r\n\n";
  const std::string written = errors.Written();
  // g has two parts, so each moved instance writes its matrix twice, and a's come before c's.
  const size_t at = written.find(moved10 + moved10 + moved5 + moved5);
  EXPECT_NE(at, std::string::npos) << written;
  // No further last row appears after those four blocks, so the unmoved instances in b and d write
  // no matrix.
  EXPECT_EQ(written.find("0\t0\t0\t1\r\n", at + 2 * (moved10.size() + moved5.size())), std::string::npos);

  // Two mesh dumps, two per moved part (before and after), then the model.
  const std::vector<std::string> names = dumps.Names();
  // Mesh dumps for g and bare, a before and an after dump for each of the four moved parts, and
  // the model: 2 + 8 + 1 = 11.
  ASSERT_EQ(names.size(), 2u + 8u + 1u);
  // Past its first four characters, a dump's name ends in its index: 0002 for the third dump,
  // which is the first of the placement dumps.
  EXPECT_EQ(names[2].substr(4), "_0002.qmo");
  EXPECT_EQ(names.back().substr(4), "_0010.7.qmo");
  // The third and fourth dumps hold the first moved part before and after its placement.
  const GonsA& before = dumps.dumps()[2].model;
  const GonsA& after = dumps.dumps()[3].model;
  ASSERT_EQ(before.size(), 1u);
  // One part, named by its symbol, since no binding renames it.
  EXPECT_EQ(before[0].GetName(), "m1");
  // d's instance is the last use of g and stays in place, so its part 5 holds the vertices as
  // read. They match the dump taken before a's move.
  EXPECT_EQ(before[0].vertices, model[5].vertices);  // as read (the last instance is in place)
  EXPECT_EQ(after[0].vertices, model[0].vertices);   // as placed
  // Placement moves only the vertices; the face indices are dumped unchanged.
  EXPECT_EQ(after[0].faces, before[0].faces);
}

// The transform elements other than "matrix" are not applied: those that
// change what their node places are counted by kind, each element once,
// when an instance of a geometry stands in the node or below it. The model
// is the same as without them.
TEST(ColladaModelTest, TransformsNotAppliedAreCounted) {
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // Wraps the given elements in a node without an id.
  auto node = [](const std::string& inner) { return "<node>" + inner + "</node>"; };
  // In "each kind", the second translate counts because a child of its node places bare. In
  // "identities and matrices", every transform leaves points where they are and none is counted.
  // In the last case, the translate surrounds only a missing geometry and an instance_node, and
  // the scale stands in a node with nothing placed, so neither counts.
  const struct {
    const char* what;
    std::string nodes;
    const char* line;  // empty: nothing said
  } cases[] = {
      {"each kind",
       node("<translate>1 2 3</translate><rotate>0 0 1 90</rotate><scale>2 2 2</scale>"
            "<lookat>0 0 10 0 0 0 0 1 0</lookat><skew>30 1 0 0 0 1 0</skew>" +
            Instance("g")) +
           node("<translate sid='t'>0 5 0</translate>" + node(Instance("bare"))),
       "left out (node transforms other than matrix are not applied): 1 lookat, 1 rotate, 1 scale, 1 skew, "
       "2 translate"},
      {"identities and matrices",
       node("<translate>0 0 0</translate><rotate>0 0 1 0</rotate><scale>1 1 1</scale>"
            "<lookat>0 0 0 0 0 -1 0 1 0</lookat><skew>0 1 0 0 0 1 0</skew>"
            "<matrix>1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1</matrix>" +
            Instance("g")),
       ""},
      {"each element once, however many instances",
       node("<rotate>1 0 0 45</rotate>" + node("<scale>1 2 1</scale>" + Instance("g") + Instance("bare")) +
            node(Instance("g")) + Instance("g")),
       "left out (node transforms other than matrix are not applied): 1 rotate, 1 scale"},
      {"around no geometry placed (the instance_node not followed is said)",
       node("<translate>1 0 0</translate>" + node(Instance("missing")) + "<instance_node url='#lib'/>") +
           node("<scale>3 3 3</scale>") + node(Instance("g")),
       "left out (instance_node and instance_controller are not followed): 1 instance_node"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case adds a library node "lib" whose inner translate surrounds an instance of g. It is
    // reached only through instance_node, which is not followed, so that translate is never
    // counted.
    const std::string inner = kLibraries + Scene(c.nodes) +
                              "<library_nodes><node id='lib'><node><translate>1 0 0</translate>" + Instance("g") +
                              "</node></node></library_nodes>";
    const std::string asset = "<up_axis>Z_UP</up_axis><unit meter='0.001'/>";
    DAE_LeftOut leftOut;
    // The record is filled through to_GonsA's second argument. Line() gives the reasons in
    // parentheses, then each kind with its count, sorted as the expected texts show.
    const GonsA model = to_GonsA(ReadDaeDocument(ParseXml(Document(inner, asset))), &leftOut);
    EXPECT_EQ(leftOut.Line(), c.line);
    // The same document converted without a record is the reference that the counted model must
    // equal.
    const GonsA plain = Convert(inner, asset);
    ASSERT_EQ(model.size(), plain.size());
    // Keeps the part-by-part comparison below from passing on two empty models.
    ASSERT_FALSE(model.empty());
    for (size_t k = 0; k < model.size(); ++k) ExpectSameGeometry(model[k], plain[k]);
  }
  // Nodes nested five thousand deep, an instance in each: each element once.
  std::string nested;
  // Each level opens a node holding a translate and a bare instance, and all levels are closed
  // after the loop. The scene nests 5000 deep with 5000 translates, each counted once.
  for (int k = 0; k < 5000; ++k) nested += "<node><translate>0 1 0</translate>" + Instance("bare");
  for (int k = 0; k < 5000; ++k) nested += "</node>";
  DAE_LeftOut leftOut;
  // Document() without an asset takes the default axis and unit; only the number of parts and the
  // count of translates are checked.
  EXPECT_EQ(to_GonsA(ReadDaeDocument(ParseXml(Document(kLibraries + Scene(nested)))), &leftOut).size(), 5000u);
  EXPECT_EQ(leftOut.Line(), "left out (node transforms other than matrix are not applied): 5000 translate");
}

// ---- What a material draws: the image its colour channel names ----

// An effect's newparams of a surface of the image and of a sampler of it,
// "<name>-surface" and "<name>-sampler".
std::string Sampler(const std::string& name, const std::string& image) {
  return "<newparam sid='" + name + "-surface'><surface type='2D'><init_from>" + image +
         "</init_from></surface></newparam><newparam sid='" + name + "-sampler'><sampler2D><source>" + name +
         "-surface</source></sampler2D></newparam>";
}

// A texture reference with texcoord UVMap, written in the form exporters use.
std::string Texture(const std::string& name) { return "<texture texture='" + name + "' texcoord='UVMap'/>"; }

// Extra elements go after the phong block but inside the technique, which is where the bump extra
// of the cases is put.
std::string Phong(const std::string& channels, const std::string& extra = "") {
  return "<technique sid='common'><phong>" + channels + "</phong>" + extra + "</technique>";
}

std::string Profile(const std::string& inner) { return "<profile_COMMON>" + inner + "</profile_COMMON>"; }

// Each case is one effect e behind one material m, and only that material's colour and texture are
// checked.
TEST(ColladaModelTest, MaterialsDrawTheImageTheirDiffuseNames) {
  const std::string images =
      "<library_images><image id='diffuse-img'><init_from>diffuse.png</init_from></image>"
      "<image id='spec-img'><init_from>spec.png</init_from></image>"
      "<image id='bump-img'><init_from>bump.png</init_from></image>"
      "<image id='wood-img'><init_from><ref>wood.png</ref></init_from></image>"
      "<image id='glow-img'><init_from>glow.png</init_from></image></library_images>";
  // The diffuse, specular and bump channels name d-, s- and n-sampler. Only the diffuse image is
  // expected as the texture, in whatever order the samplers are declared.
  const std::string diffuse = "<diffuse>" + Texture("d-sampler") + "</diffuse>";
  const std::string specular = "<specular>" + Texture("s-sampler") + "</specular>";
  const std::string bump = "<extra><technique profile='FCOLLADA'><bump>" + Texture("n-sampler") +
                           "</bump></technique></extra>";
  // A textured channel gives 0xFFC0C0C0, and a colour channel gives its own value: 0 1 0 1 gives
  // 0xFF00FF00 and 1 1 0 1 gives 0xFF00FFFF. The bytes run alpha, blue, green, red from high to
  // low. A texture that resolves to nothing keeps the grey and gives an empty path.
  const struct {
    const char* what;
    std::string effect;  // inside "effect"
    uint32_t color;
    const char* texture;
  } cases[] = {
      {"diffuse sampler declared first", Profile(Sampler("d", "diffuse-img") + Sampler("s", "spec-img") +
                                                 Phong(diffuse + specular)),
       0xFFC0C0C0, "diffuse.png"},
      {"specular sampler declared first", Profile(Sampler("s", "spec-img") + Sampler("d", "diffuse-img") +
                                                  Phong(specular + diffuse)),
       0xFFC0C0C0, "diffuse.png"},
      {"a normal map declared last",
       Profile(Sampler("d", "diffuse-img") + Sampler("n", "bump-img") + Phong(diffuse, bump)), 0xFFC0C0C0,
       "diffuse.png"},
      {"texture naming an image id", Profile(Sampler("s", "spec-img") + Phong("<diffuse>" + Texture("diffuse-img") +
                                                                               "</diffuse>" + specular)),
       0xFFC0C0C0, "diffuse.png"},
      {"1.5: the sampler's instance_image, the image's init_from/ref",
       "<newparam sid='w'><sampler2D><instance_image url='#wood-img'/></sampler2D></newparam>" +
           Profile(Sampler("s", "spec-img") + Phong("<diffuse>" + Texture("w") + "</diffuse>" + specular)),
       0xFFC0C0C0, "wood.png"},
      {"parameters in the technique", Profile("<technique sid='t'>" + Sampler("d", "diffuse-img") +
                                              Sampler("s", "spec-img") + "<phong>" + diffuse + "</phong></technique>"),
       0xFFC0C0C0, "diffuse.png"},
      {"a texture naming a surface parameter",
       Profile("<newparam sid='surf'><surface><init_from>diffuse-img</init_from></surface></newparam>" +
               Phong("<diffuse>" + Texture("surf") + "</diffuse>")),
       0xFFC0C0C0, "diffuse.png"},
      {"a colour diffuse with a bump sampler: the colour",
       Profile(Sampler("n", "bump-img") + Phong("<diffuse><color>0 1 0 1</color></diffuse>", bump)), 0xFF00FF00, ""},
      // Mended: a constant effect was drawn in the orange default.
      {"constant: the emission's texture", Profile(Sampler("e", "glow-img") + Sampler("s", "spec-img") +
                                                   "<technique><constant><emission>" + Texture("e-sampler") +
                                                   "</emission></constant></technique>"),
       0xFFC0C0C0, "glow.png"},
      {"constant with an emission colour", Profile(Sampler("e", "glow-img") +
                                                   "<technique><constant><emission><color>1 1 0 1</color></emission>"
                                                   "</constant></technique>"),
       0xFF00FFFF, ""},
      // Mended: images declared in effects, and surfaces by init_planar, drew no texture.
      {"an image inside the effect",
       "<image id='own'><init_from>own.png</init_from></image>" +
           Profile(Sampler("d", "own") + Phong(diffuse)),
       0xFFC0C0C0, "own.png"},
      {"an image inside the profile",
       Profile("<image id='own'><init_from>own.png</init_from></image>" + Sampler("d", "own") + Phong(diffuse)),
       0xFFC0C0C0, "own.png"},
      {"an image inside the technique, named by the texture",
       Profile("<technique sid='t'><image id='own'><init_from>own.png</init_from></image>"
               "<lambert><diffuse>" + Texture("own") + "</diffuse></lambert></technique>"),
       0xFFC0C0C0, "own.png"},
      {"a surface by init_planar",
       Profile("<newparam sid='d-surface'><surface type='2D'><init_planar><all ref='diffuse-img'/></init_planar>"
               "<format>A8R8G8B8</format></surface></newparam>"
               "<newparam sid='d-sampler'><sampler2D><source>d-surface</source></sampler2D></newparam>" +
               Phong(diffuse)),
       0xFFC0C0C0, "diffuse.png"},
      {"a surface by init_planar naming nothing",
       Profile("<newparam sid='d-surface'><surface type='2D'><init_planar><all ref='nothing'/></init_planar>"
               "</surface></newparam>"
               "<newparam sid='d-sampler'><sampler2D><source>d-surface</source></sampler2D></newparam>" +
               Phong(diffuse)),
       0xFFC0C0C0, ""},
      {"a library image wins over an effect's of its id",
       "<image id='diffuse-img'><init_from>other.png</init_from></image>" +
           Profile(Sampler("d", "diffuse-img") + Phong(diffuse)),
       0xFFC0C0C0, "diffuse.png"},
      {"a texture naming nothing found", Profile(Sampler("s", "spec-img") +
                                                 Phong("<diffuse>" + Texture("nothing") + "</diffuse>" + specular)),
       0xFFC0C0C0, ""},
      {"a sampler whose source names nothing",
       Profile("<newparam sid='x'><sampler2D><source>diffuse-img</source></sampler2D></newparam>" +
               Sampler("s", "spec-img") + Phong("<diffuse>" + Texture("x") + "</diffuse>")),
       0xFFC0C0C0, ""},
  };
  // Every case sits beside the same five library images, so an effect's own image of id
  // diffuse-img competes with the library's image of that id.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<GonsMtl> materials = DAE_MakeMaterials(ReadDaeDocument(ParseXml(
        Document(images + "<library_effects><effect id='e'>" + c.effect + "</effect></library_effects>"
                 "<library_materials><material id='m'><instance_effect url='#e'/></material></library_materials>"))));
    // One material per case, since the library holds only m.
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(materials[0].color), c.color);
    EXPECT_EQ(materials[0].texture, c.texture);
  }
}

// An image id that a drawn part's effect names but that names no image of
// the document is said once per conversion, in the form of a texture not
// found; the part is drawn in its colour. Ids of materials no part takes
// are not said.
TEST(ColladaModelTest, AnImageIdThatNamesNoImageIsSaid) {
  // found.png is written so that the found effect's texture resolves to a real file in the scratch
  // folder.
  testsupport::Scratch scratch;
  scratch.Write("found.png", "png");
  // An effect of the given id holding one common profile.
  auto effect = [](const std::string& id, const std::string& inner) {
    return "<effect id='" + id + "'>" + Profile(inner) + "</effect>";
  };
  // Material "m-<id>" takes the effect <id>.
  auto material = [](const std::string& id) {
    return "<material id='m-" + id + "'><instance_effect url='#" + id + "'/></material>";
  };
  // by-id names "lost" straight from the texture, by-sampler reaches "lost" through a surface, and
  // by-instance-image names "lost-15" by instance_image. found names an existing image, and unused
  // is taken by no part.
  const std::string libraries =
      "<library_images><image id='found'><init_from>found.png</init_from></image></library_images>"
      "<library_effects>" +
      effect("by-id", Phong("<diffuse>" + Texture("lost") + "</diffuse>")) +
      effect("by-sampler", Sampler("d", "lost") + Phong("<diffuse>" + Texture("d-sampler") + "</diffuse>")) +
      effect("by-instance-image", "<newparam sid='s'><sampler2D><instance_image url='#lost-15'/></sampler2D>"
                                  "</newparam>" +
                                      Phong("<diffuse>" + Texture("s") + "</diffuse>")) +
      effect("found", Phong("<diffuse>" + Texture("found") + "</diffuse>")) +
      effect("unused", Phong("<diffuse>" + Texture("unused") + "</diffuse>")) +
      "</library_effects><library_materials>" + material("by-id") + material("by-sampler") +
      material("by-instance-image") + material("found") + material("unused") +
      "</library_materials><library_geometries><geometry id='g'><mesh>" + Mesh({"a", "b", "c", "d"}) +
      "</mesh></geometry></library_geometries>";
  // Symbols a to d take g's four triangles and are bound in order to the by-id, by-sampler,
  // by-instance-image and found materials. m-unused is bound nowhere.
  const std::string bindings = Binding("a", "m-by-id") + Binding("b", "m-by-sampler") +
                               Binding("c", "m-by-instance-image") + Binding("d", "m-found");
  // Placed twice: each id is still said once.
  scratch.Write("m.dae", Document(libraries + Scene("<node>" + Instance("g", bindings) + "</node><node>" +
                                                    Instance("g", bindings) + "</node>")));
  const Text path = scratch.Join("m.dae");
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  GonsA model;
  // SaidBy catches what the reading reports; the file entry reads the scratch path as given.
  const testsupport::Said said = testsupport::SaidBy([&] { model = testsupport::ReadFile(DAE_FileToGonsA, path); });
  const std::string lost = "texture image not in the file: lost: " + path;
  const std::string lost15 = "texture image not in the file: lost-15: " + path;
  // The stream lines carry the "meshpage: " prefix and the dump lines do not. "lost" is named by
  // two effects and placed twice, yet it is said once; "unused" is not said at all.
  EXPECT_EQ(said, (testsupport::Said{{"meshpage: " + lost, "meshpage: " + lost15}, {lost, lost15}}));
  // Four triangles per instance, and g is instanced twice.
  ASSERT_EQ(model.size(), 8u);
  for (size_t k = 0; k < model.size(); ++k) {
    // Part k carries symbol k % 4. Only d, bound to m-found, draws a texture, given as its path in
    // the scratch folder. Every effect has a textured diffuse, so every part is grey.
    const bool found = k % 4 == 3;
    EXPECT_EQ(static_cast<uint32_t>(model[k].GetColor()), 0xFFC0C0C0u) << k;
    EXPECT_EQ(model[k].GetTexture(), found ? scratch.Join("found.png") : "") << k;
  }
}

// ---- The scene drawn ----

TEST(ColladaModelTest, OnlyTheSceneTheFileNamesIsDrawn) {
  // Three visual scenes placing the same geometry at x = 0, 10 and 20.
  std::string scenes = "<library_visual_scenes>";
  // Scene s<k> places bare moved by 10k along X. bare's first corner is the origin, so the first x
  // of a part tells which scene placed it.
  for (int s = 0; s < 3; ++s)
    scenes += "<visual_scene id='s" + std::to_string(s) + "'>" +
              Translated("n" + std::to_string(s), 10 * s, Instance("bare")) + "</visual_scene>";
  scenes += "</library_visual_scenes>";
  // A scene element naming a visual scene by url.
  const auto scene = [](const std::string& url) {
    return "<scene><instance_visual_scene url='" + url + "'/></scene>";
  };
  // A second library placing it at x = 30 and 40.
  std::string later = "<library_visual_scenes>";
  // A second library of scenes, t3 and t4, placed at 30 and 40.
  for (int s = 3; s < 5; ++s)
    later += "<visual_scene id='t" + std::to_string(s) + "'>" +
             Translated("n" + std::to_string(s), 10 * s, Instance("bare")) + "</visual_scene>";
  later += "</library_visual_scenes>";
  const struct {
    const char* what;
    std::string before, after;  // around the visual scenes
    std::vector<double> placed;
  } cases[] = {
      {"no scene: every one", "", "", {0, 10, 20}},
      {"the scene named", "", scene("#s1"), {10}},
      {"named before the visual scenes", scene("#s2"), "", {20}},
      {"naming a missing scene: every one", "", scene("#s9"), {0, 10, 20}},
      {"a scene without instance_visual_scene", "", "<scene/>", {0, 10, 20}},
      {"the last scene names", scene("#s2"), scene("#s0"), {0}},
      // A second scene library (mended: only the last library was read, so
      // the scene named in the first was never found and the other drawn).
      {"named in the first of two libraries", "", later + scene("#s1"), {10}},
      {"named in the second of two libraries", "", later + scene("#t4"), {40}},
      {"naming a missing scene: every one of both", "", later + scene("#s9"), {0, 10, 20, 30, 40}},
      {"the first of an id in either", "", later + "<library_visual_scenes><visual_scene id='s1'>" +
       Translated("again", 50, Instance("bare")) + "</visual_scene></library_visual_scenes>" + scene("#s1"), {10}},
  };
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // "before" goes ahead of the scene library and "after" behind it, so the scene element may
    // precede or follow the scenes it names. With two scene elements, the later one decides.
    const GonsA model = Convert(kLibraries + c.before + scenes + c.after);
    std::vector<double> placed;
    // The x of each part's first corner, which is the translation of the scene that placed it.
    for (const Gons& part : model) placed.push_back(part.vertices[part.faces[0][0].vertex].x);
    EXPECT_EQ(placed, c.placed);
  }
}

// ---- Several libraries of a kind ----

// Every library is read (mended: a later library replaced an earlier one).
TEST(ColladaModelTest, TwoLibrariesOfAKindDrawWhatBothGive) {
  // effect, material and geometries each wrap their items in a library of their own, so every kind
  // appears in two libraries.
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  const std::string triangle = collada_test::OneTriangle("s");
  auto effect = [](const std::string& id, const std::string& rgb) {
    return "<library_effects>" + collada_test::ColorEffect(id, rgb) + "</library_effects>";
  };
  auto material = [](const std::string& id, const std::string& effect) {
    return "<library_materials><material id='" + id + "'><instance_effect url='#" + effect +
           "'/></material></library_materials>";
  };
  auto geometries = [&](const std::vector<std::string>& ids) {
    std::string out = "<library_geometries>";
    for (const std::string& id : ids) out += collada_test::Geometry(id, triangle);
    return out + "</library_geometries>";
  };
  auto nodes = [](const std::vector<std::pair<std::string, std::string>>& placed) {
    std::string out;
    for (const auto& [geometry, target] : placed) out += "<node>" + Instance(geometry, Binding("s", target)) + "</node>";
    return out;
  };
  // Three triangles in two libraries, the first red and the others blue by
  // materials and effects of two libraries each.
  const GonsA model =
      Convert(effect("red", "1 0 0") + material("m1", "red") + geometries({"g1"}) + effect("blue", "0 0 1") +
              material("m2", "blue") + geometries({"g2", "g3"}) +
              Scene(nodes({{"g1", "m1"}, {"g2", "m2"}, {"g3", "m1"}})));
  // "1 0 0" reads as 0xFF0000FF and "0 0 1" as 0xFFFF0000, with red in the low byte.
  EXPECT_EQ(Looks(model), (std::vector<PartLook>{{"g1", 0xFF0000FF, ""}, {"g2", 0xFFFF0000, ""}, {"g3", 0xFF0000FF, ""}}));
  // The first of an id wins its lookups, whichever library holds it.
  const GonsA first = Convert(effect("fx", "1 0 0") + material("m", "fx") + effect("fx", "0 1 0") +
                              material("m", "missing") + geometries({"g"}) + Scene(nodes({{"g", "m"}})));
  EXPECT_EQ(Looks(first), (std::vector<PartLook>{{"g", 0xFF0000FF, ""}}));
}

// ---- Positions not read ----

// A geometry whose positions source has another stride than 3 gives no part,
// and is said with that stride, once however often the scene drawn places it
// (mended: its faces were drawn at one point, or the file refused as one).
TEST(ColladaModelTest, PositionsNotReadAreSaid) {
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // A source of 3 × stride numbers, or of three numbers when the stride is under one, so the
  // accessor covers three points at any stride. The triangle uses points 0, 1 and 2.
  auto geometry = [](const std::string& id, int stride) {
    std::string numbers;
    for (int k = 0; k < 3 * std::max(stride, 1); ++k) numbers += std::to_string(k % 2) + " ";
    return collada_test::Geometry(id, Source(id + "-p", numbers, stride) + Vertices(id + "-p") +
                                          "<triangles count='1'>" + Input("VERTEX", 0) + "<p>0 1 2</p></triangles>");
  };
  // A node placing the geometry without bindings.
  auto node = [](const std::string& geometry) { return "<node>" + Instance(geometry) + "</node>"; };
  const std::string why = "left out (only positions of stride 3 are read): ";
  struct Case {
    std::string what;
    std::string geometries, nodes;
    size_t parts;
    std::string line;
  };
  // "two geometries, two strides" shows sources of one stride grouped, counted and listed by
  // stride, with the plural "sources" for more than one. Where a stride-3 geometry is placed, it
  // gives the one part.
  std::vector<Case> cases = {
      {"stride 2 alone", geometry("xy", 2), node("xy"), 0, why + "1 positions source of stride 2"},
      {"stride 5 beside a drawn mesh", geometry("xyz", 3) + geometry("five", 5), node("xyz") + node("five"), 1,
       why + "1 positions source of stride 5"},
      {"placed twice: once", geometry("xyz", 3) + geometry("xy", 2), node("xy") + node("xyz") + "<node>" + node("xy") +
       "</node>", 1,
       why + "1 positions source of stride 2"},
      {"two geometries, two strides", geometry("a", 7) + geometry("b", 2) + geometry("c", 7),
       node("a") + node("b") + node("c"), 0, why + "1 positions source of stride 2, 2 positions sources of stride 7"},
      {"not placed: not said", geometry("xyz", 3) + geometry("xy", 2), node("xyz"), 1, ""},
      {"beside lines not read", geometry("xy", 2) + collada_test::Geometry("l", Source("p", "0 0 0 1 0 0", 3) +
       Vertices("p") + "<lines count='1'>" + Input("VERTEX", 0) + "<p>0 1</p></lines>"), node("xy") + node("l"), 0,
       "left out (only polylist and triangles are read, only positions of stride 3 are read): 1 lines, "
       "1 positions source of stride 2"},
  };
  // More strides than are said each: the smallest, then the others together.
  Case many{"ten strides", "", "", 0, why};
  for (int stride = 4; stride < 14; ++stride) {
    many.geometries += geometry("g" + std::to_string(stride), stride);
    many.nodes += node("g" + std::to_string(stride));
    if (stride < 12) many.line += "1 positions source of stride " + std::to_string(stride) + ", ";
  }
  many.line += "2 positions sources of other strides";
  cases.push_back(many);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DAE_LeftOut leftOut;
    // Z up without a unit; only the part count and the said line are checked.
    const GonsA model = to_GonsA(
        ReadDaeDocument(ParseXml(Document("<library_geometries>" + c.geometries + "</library_geometries>" + Scene(c.nodes),
                                          "<up_axis>Z_UP</up_axis>"))),
        &leftOut);
    EXPECT_EQ(model.size(), c.parts);
    EXPECT_EQ(leftOut.Line(), c.line);
  }
}

// ---- Urls with a document part ----

// A url naming the document's own file names its id (mended: it lost its
// first character and named nothing); one naming another document's element
// is not read and is said with that document's name, once per kind and
// document, where the scene drawn and the materials its parts take name it
// (mended: dropped without a word).
TEST(ColladaModelTest, UrlsWithADocumentPart) {
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // One effect, "red", of colour 1 0 0.
  const std::string effects = "<library_effects>" + collada_test::ColorEffect("red", "1 0 0") + "</library_effects>";
  // local names its effect through self.dae, far through fx.dae, and unused through unused.dae. No
  // part binds unused, so it is never said.
  const std::string materials =
      "<library_materials><material id='local'><instance_effect url='self.dae#red'/></material>"
      "<material id='far'><instance_effect url='fx.dae#red'/></material>"
      "<material id='unused'><instance_effect url='unused.dae#red'/></material></library_materials>";
  const std::string geometries = "<library_geometries><geometry id='g'><mesh>" + Mesh({"m1"}) +
                                 "</mesh></geometry></library_geometries>";
  // Takes the url as written, without the '#' that Instance adds, so a document part can precede
  // the id.
  auto node = [](const std::string& url, const std::string& bindings = "") {
    return "<node><instance_geometry url='" + url + "'>" +
           (bindings.empty() ? "" : "<bind_material><technique_common>" + bindings + "</technique_common></bind_material>") +
           "</instance_geometry></node>";
  };
  const std::string why = "left out (other documents are not read): ";
  // own is m1 unbound. red is m1 bound to local, whose effect resolves in self.dae. orange is m1
  // bound to far, whose effect is in another document and is not read.
  const PartLook own{"m1", kDefaultPartColor, ""}, red{"g", 0xFF0000FF, ""}, orange{"g", 0xFF4080C0, ""};
  // The scene cases close the visual scene that Scene opens, add a second scene and a scene
  // element, and then open a library and a visual scene again so that Scene's closing tags still
  // match.
  const struct {
    const char* what;
    const char* fileName;
    std::string nodes;
    std::vector<PartLook> parts;
    std::string line;
  } cases[] = {
      {"#id", "self.dae", node("#g"), {own}, ""},
      {"the file itself", "self.dae", node("self.dae#g"), {own}, ""},
      {"./ before it", "self.dae", node("./self.dae#g"), {own}, ""},
      {"a folder before it, another case", "Self.DAE", node("../models/self.dae#g"), {own}, ""},
      {"an escaped name", "my model.dae", node("my%20model.dae#g"), {own}, ""},
      {"without a file name only #id names it", "", node("self.dae#g"), {}, why + "1 instance_geometry of self.dae"},
      {"another document's geometry", "self.dae", node("other.dae#g"), {}, why + "1 instance_geometry of other.dae"},
      {"... beside a local one, by kind and document", "self.dae",
       node("#g") + node("other.dae#g") + node("other.dae#h") + node("lib/b.dae#g") +
           "<node><instance_node url='other.dae#n'/><instance_node url='#n'/></node>",
       {own},
       "left out (instance_node and instance_controller are not followed, other documents are not read): "
       "1 instance_geometry of lib/b.dae, 2 instance_geometry of other.dae, 1 instance_node, "
       "1 instance_node of other.dae"},
      {"a binding's target in another document binds nothing", "self.dae",
       node("#g", "<instance_material symbol='m1' target='fx.dae#local'/>"), {own}, why + "1 instance_material of fx.dae"},
      {"a material's effect in self.dae", "self.dae", node("#g", Binding("m1", "local")), {red}, ""},
      {"a material's effect in another document, taken twice", "self.dae",
       node("#g", Binding("m1", "far")) + node("#g", Binding("m1", "far")), {orange, orange},
       why + "1 instance_effect of fx.dae"},
      {"the scene in another document: every scene drawn", "self.dae",
       node("#g") + "</visual_scene><visual_scene id='t'>" + node("#g") +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url='other.dae#s'/></scene>"
           "<library_visual_scenes><visual_scene>",
       {own, own}, why + "1 instance_visual_scene of other.dae"},
      {"the scene named in this document", "self.dae",
       node("#g") + "</visual_scene><visual_scene id='t'>" + node("other.dae#g") + node("#g", Binding("m1", "local")) +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url='self.dae#t'/></scene>"
           "<library_visual_scenes><visual_scene>",
       {red}, why + "1 instance_geometry of other.dae"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DAE_LeftOut leftOut;
    // The third argument of ReadDaeDocument is the name of the file being read, which urls with a
    // document part are matched against. The cases show the match ignores a folder, ignores case
    // and decodes %20. The empty name of one case makes even self.dae another document.
    const GonsA model =
        to_GonsA(ReadDaeDocument(ParseXml(Document(effects + materials + geometries + Scene(c.nodes),
                                                   "<up_axis>Z_UP</up_axis>")),
                                 nullptr, c.fileName),
                 &leftOut);
    EXPECT_EQ(Looks(model), c.parts);
    EXPECT_EQ(leftOut.Line(), c.line);
  }
}

// ---- What the scene drawn leaves out: said with the counts, the model unchanged ----

TEST(ColladaModelTest, WhatTheSceneDrawnLeavesOutIsCounted) {
  // Three positions and their vertices element, shared by every geometry of this test.
  const std::string head = Source("pos", "0 0 0 1 0 0 0 1 0", 3) + Vertices("pos");
  const std::string triangle = "<triangles count='1'>" + Input("VERTEX", 0) + "<p>0 1 2</p></triangles>";
  // Any primitive kind over the same three vertices.
  const auto primitive = [](const std::string& kind) {
    return "<" + kind + " count='1'>" + Input("VERTEX", 0) + "<p>0 1 2</p></" + kind + ">";
  };
  const auto geometry = [&](const std::string& id, const std::string& primitives) {
    return collada_test::Geometry(id, head + primitives);
  };
  const auto node = [](const std::string& inner) { return "<node>" + inner + "</node>"; };
  // Library node lib places tri. instance_node and instance_controller point at it, but since they
  // are not followed they add no part.
  const std::string libraryNodes = "<library_nodes><node id='lib'><node>" + Instance("tri") + "</node></node>"
                                   "</library_nodes>";
  const std::string primitivesRead = "left out (only polylist and triangles are read): ";
  const std::string instancesFollowed = "left out (instance_node and instance_controller are not followed): ";
  struct Case {
    std::string what;
    std::string geometries, scene;  // the geometries besides "tri" (one triangle); the visual scenes' nodes
    std::string reference;          // the same nodes without what is left out: the same model
    std::string line;
  };
  std::vector<Case> cases;
  // Each primitive kind that is not read is tried twice. Alone, it gives an empty model, so the
  // reference scene is empty. Beside a triangle, the reference is that triangle alone.
  for (const std::string kind : {"lines", "linestrips", "polygons", "trifans", "tristrips"}) {
    cases.push_back({kind + " alone", geometry("other", primitive(kind)), node(Instance("other")), "",
                     primitivesRead + "1 " + kind});
    cases.push_back({kind + " beside a triangle", geometry("other", primitive(kind) + triangle),
                     node(Instance("other")), node(Instance("tri")), primitivesRead + "1 " + kind});
  }
  // Each instance kind that is not followed, alone and beside an instance of tri.
  for (const std::string kind : {"instance_controller", "instance_node"}) {
    const std::string instance = "<" + kind + " url='#lib'/>";
    cases.push_back({kind + " alone", "", node(instance), "", instancesFollowed + "1 " + kind});
    cases.push_back({kind + " beside a triangle", "", node(Instance("tri") + instance), node(Instance("tri")),
                     instancesFollowed + "1 " + kind});
  }
  const std::string linesAndTriangle = geometry("other", primitive("lines") + triangle);
  // The lines of a geometry placed twice are counted once, while its triangle still gives a part
  // per placement.
  cases.push_back({"a geometry placed twice: its lines once", linesAndTriangle,
                   node(Instance("other")) + node(node(Instance("other"))),
                   node(Instance("tri")) + node(node(Instance("tri"))), primitivesRead + "1 lines"});
  // Lines in a geometry that no instance names are not counted.
  cases.push_back({"a geometry no instance names", geometry("other", primitive("lines")), node(Instance("tri")),
                   node(Instance("tri")), ""});
  // The counts are one instance_controller, two instance_node (naming lib and x), the lines of
  // other, and three rotates. "empty" is placed nowhere, so its tristrips are not counted. The
  // rotates are not applied, so the reference leaves them out.
  cases.push_back({"every kind together, with the transforms",
                   geometry("other", primitive("lines")) + geometry("empty", primitive("tristrips")),
                   node("<rotate>0 0 1 30</rotate>" + Instance("tri") + Instance("other") +
                        "<instance_node url='#lib'/>") +
                       node("<rotate>1 0 0 30</rotate><rotate>0 1 0 30</rotate>" + node(Instance("tri")) +
                            "<instance_controller url='#skin'/><instance_node url='#x'/>"),
                   node(Instance("tri")) + node(node(Instance("tri"))),
                   "left out (only polylist and triangles are read, instance_node and instance_controller are not "
                   "followed, node transforms other than matrix are not applied): 1 instance_controller, "
                   "2 instance_node, 1 lines, 3 rotate"});
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  const std::string asset = "<up_axis>Z_UP</up_axis>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case's libraries hold tri, the case's own geometries, and lib.
    const std::string libraries =
        "<library_geometries>" + geometry("tri", triangle) + c.geometries + "</library_geometries>" + libraryNodes;
    DAE_LeftOut leftOut;
    const GonsA model = to_GonsA(ReadDaeDocument(ParseXml(Document(libraries + Scene(c.scene), asset))), &leftOut);
    EXPECT_EQ(leftOut.Line(), c.line);
    // The reference scene converted without a record.
    const GonsA plain = Convert(libraries + Scene(c.reference), asset);
    ASSERT_EQ(model.size(), plain.size());
    for (size_t k = 0; k < model.size(); ++k) ExpectSameGeometry(model[k], plain[k]);
  }

  // A scene not drawn is not counted: neither its instances nor the
  // primitives of the geometries only it names.
  const std::string libraries = "<library_geometries>" + geometry("tri", triangle) +
                                geometry("other", primitive("lines")) + "</library_geometries>";
  // Scene "not" holds one of each counted thing. The scene element names "drawn", so nothing is
  // counted and only tri is placed.
  const std::string scenes =
      "<library_visual_scenes><visual_scene id='drawn'>" + node(Instance("tri")) +
      "</visual_scene><visual_scene id='not'>" +
      node("<translate>1 0 0</translate>" + Instance("other") + Instance("tri") +
           "<instance_controller url='#skin'/><instance_node url='#lib'/>") +
      "</visual_scene></library_visual_scenes><scene><instance_visual_scene url='#drawn'/></scene>";
  DAE_LeftOut leftOut;
  EXPECT_EQ(to_GonsA(ReadDaeDocument(ParseXml(Document(libraries + scenes, asset))), &leftOut).size(), 1u);
  EXPECT_EQ(leftOut.Line(), "");
}

// An effect without the common profile is not read: its material draws the
// default colour, and the effects the drawn parts' materials take are said
// by their first profile, each effect once. What gives the colour another
// way (a common profile beside) says nothing; neither does an effect no
// drawn part takes.
TEST(ColladaModelTest, EffectsOfOtherProfilesAreSaidByProfile) {
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // Builds an effect from a space-separated list of profile names. profile_COMMON becomes a
  // lambert with a red diffuse; any other name becomes an element of that name holding an empty
  // technique.
  const auto effect = [](const std::string& id, const std::string& profiles) {
    std::string inner;
    // When no space is left, find gives npos and min clamps end to the length, so at = end + 1
    // passes the length and the loop stops. An empty list runs no pass and gives an effect without
    // profiles.
    for (size_t at = 0, end; at < profiles.size(); at = end + 1) {
      end = std::min(profiles.find(' ', at), profiles.size());
      const std::string name = profiles.substr(at, end - at);
      inner += name == "profile_COMMON" ? "<profile_COMMON><technique sid='c'><lambert><diffuse><color>1 0 0 1</color>"
                                          "</diffuse></lambert></technique></profile_COMMON>"
                                        : "<" + name + "><technique sid='t'/></" + name + ">";
    }
    return "<effect id='" + id + "'>" + inner + "</effect>";
  };
  const auto material = [](const std::string& id, const std::string& effectId) {
    return "<material id='" + id + "'><instance_effect url='#" + effectId + "'/></material>";
  };
  const std::string geometries =
      "<library_geometries>" + collada_test::Geometry("g", collada_test::OneTriangle("m")) + "</library_geometries>";
  // One node placing g with symbol m bound to the given material.
  const auto drawn = [](const std::string& target) {
    return "<node>" + Instance("g", Binding("m", target)) + "</node>";
  };
  const std::string why = "left out (only profile_COMMON effects are read): ";
  // orange is the colour a material gets when its effect is not read; red is the colour of the
  // common profile's lambert.
  const uint32_t orange = 0xFF4080C0, red = 0xFF0000FF;
  struct Case {
    std::string what;
    std::string effects, materials, nodes;
    std::vector<uint32_t> colors;
    std::string line;
  };
  std::vector<Case> cases;
  // One case per named profile, each said under its own name.
  for (const std::string profile : {"profile_CG", "profile_GLSL", "profile_GLES", "profile_GLES2", "profile_BRIDGE"})
    cases.push_back({profile, effect("fx", profile), material("mat", "fx"), drawn("mat"), {orange},
                     why + "1 " + profile + " effect"});
  // A profile_COMMON beside an unread profile, or in an effect of the same id written after it,
  // gives red and nothing is said. An effect with no profile gives orange but nothing is said. fx2
  // is a second profile_CG effect, hence "2 profile_CG effects".
  const std::vector<Case> more = {
      {"a profile of another name", effect("fx", "profile_XYZ"), material("mat", "fx"), drawn("mat"), {orange},
       why + "1 effect of another profile"},
      {"by its first profile", effect("fx", "profile_GLSL profile_CG"), material("mat", "fx"), drawn("mat"), {orange},
       why + "1 profile_GLSL effect"},
      {"with profile_COMMON too", effect("fx", "profile_CG profile_COMMON"), material("mat", "fx"), drawn("mat"),
       {red}, ""},
      {"a common effect of the same id after it", effect("fx", "profile_CG") + effect("fx", "profile_COMMON"),
       material("mat", "fx"), drawn("mat"), {red}, ""},
      {"no drawn part takes it", effect("fx", "profile_CG") + effect("c", "profile_COMMON"),
       material("mat", "fx") + material("own", "c"), drawn("own"), {red}, ""},
      {"an effect without profiles", effect("fx", ""), material("mat", "fx"), drawn("mat"), {orange}, ""},
      {"an effect taken by two materials and twice: once",
       effect("fx", "profile_CG") + effect("gl", "profile_GLSL") + effect("fx2", "profile_CG"),
       material("a", "fx") + material("b", "fx") + material("c", "gl") + material("d", "fx2"),
       drawn("a") + drawn("b") + drawn("a") + drawn("c") + drawn("d"), {orange, orange, orange, orange, orange},
       why + "2 profile_CG effects, 1 profile_GLSL effect"},
      {"beside a transform", effect("fx", "profile_CG"), material("mat", "fx"),
       "<node><translate>1 0 0</translate>" + Instance("g", Binding("m", "mat")) + "</node>", {orange},
       "left out (only profile_COMMON effects are read, node transforms other than matrix are not applied): "
       "1 profile_CG effect, 1 translate"},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DAE_LeftOut leftOut;
    const GonsA model =
        to_GonsA(ReadDaeDocument(ParseXml(Document("<library_effects>" + c.effects + "</library_effects>" +
                                                       "<library_materials>" + c.materials + "</library_materials>" +
                                                       geometries + Scene(c.nodes),
                                                   "<up_axis>Z_UP</up_axis>"))),
                 &leftOut);
    std::vector<uint32_t> colors;
    for (const Gons& part : model) colors.push_back(static_cast<uint32_t>(part.GetColor()));
    EXPECT_EQ(colors, c.colors);
    EXPECT_EQ(leftOut.Line(), c.line);
    // Only a colour is lost: never why nothing is drawn.
    EXPECT_EQ(leftOut.RemovedLine(), "");
  }
}

// A refusal gives only what took away what would be drawn: primitives and
// positions not read, instances not followed, geometries and scenes of other
// documents; never a transform not applied nor a material or an effect of
// another document, which only place or colour what is drawn.
TEST(ColladaModelTest, TheRemovedLineHoldsOnlyWhatTookSomethingAway) {
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // "red" is here only to be named from another document by material far.
  const std::string effects = "<library_effects>" + collada_test::ColorEffect("red", "1 0 0") + "</library_effects>";
  const std::string materials = "<library_materials><material id='far'><instance_effect url='fx.dae#red'/></material>"
                                "</library_materials>";
  // l gives lines, which are not read; xy gives positions of stride 2.
  const std::string lines = collada_test::Geometry(
      "l", Source("p", "0 0 0 1 0 0", 3) + Vertices("p") + "<lines count='1'>" + Input("VERTEX", 0) + "<p>0 1</p></lines>");
  const std::string flat = collada_test::Geometry(
      "xy", Source("q", "0 0 1 0 0 1", 2) + Vertices("q") + "<triangles count='1'>" + Input("VERTEX", 0) +
                "<p>0 1 2</p></triangles>");
  const std::string geometries =
      "<library_geometries>" + collada_test::Geometry("g", collada_test::OneTriangle("m")) + lines + flat + "</library_geometries>";
  const auto node = [](const std::string& inner) { return "<node>" + inner + "</node>"; };
  // An instance_geometry by raw url, without bindings.
  const auto far = [](const std::string& url) { return "<instance_geometry url='" + url + "'/>"; };
  struct Case {
    std::string what;
    std::string nodes;
    std::string removed;
  };
  // Transforms, and materials or effects of other documents, show in Line() but leave
  // RemovedLine() empty.
  std::vector<Case> cases = {
      {"transforms only", node("<rotate>0 0 1 30</rotate><scale>2 2 2</scale>" + Instance("g")), ""},
      {"lines and a transform", node("<translate>1 0 0</translate>" + Instance("l")),
       "left out (only polylist and triangles are read): 1 lines"},
      {"positions not read and a transform", node("<skew>30 1 0 0 0 1 0</skew>" + Instance("xy")),
       "left out (only positions of stride 3 are read): 1 positions source of stride 2"},
      {"instances not followed", node("<lookat>0 0 5 0 0 0 0 1 0</lookat><instance_node url='#n'/>"),
       "left out (instance_node and instance_controller are not followed): 1 instance_node"},
      {"a material and an effect of other documents",
       node(Instance("g", "<instance_material symbol='m' target='mat.dae#m'/>")) +
           node(Instance("g", Binding("m", "far"))),
       ""},
      {"a geometry of another document beside them",
       node(Instance("g", "<instance_material symbol='m' target='mat.dae#m'/>") + far("other.dae#g")),
       "left out (other documents are not read): 1 instance_geometry of other.dae"},
      {"the scene in another document",
       node(Instance("g")) + "</visual_scene></library_visual_scenes><scene><instance_visual_scene url='other.dae#s'/>"
                             "</scene><library_visual_scenes><visual_scene>",
       "left out (other documents are not read): 1 instance_visual_scene of other.dae"},
  };
  // Past the names counted each, the references of later names together:
  // those of geometries apart from those of materials.
  Case later{"later names", "", "left out (other documents are not read): 3 instances of other documents"};
  for (size_t k = 0; k < DAE_Elsewhere::kMaxNames + 2; ++k)
    later.nodes += node(Instance("g", "<instance_material symbol='m' target='m" + std::to_string(k) + ".dae#m'/>"));
  for (int k = 0; k < 3; ++k) later.nodes += node(far("g" + std::to_string(k) + ".dae#g"));
  cases.push_back(later);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DAE_LeftOut leftOut;
    // The file name self.dae makes every other document name another document.
    to_GonsA(ReadDaeDocument(ParseXml(Document(effects + materials + geometries + Scene(c.nodes),
                                               "<up_axis>Z_UP</up_axis>")),
                             nullptr, "self.dae"),
             &leftOut);
    // Something is said in every case, so an empty removed line is not empty merely for want of
    // anything said.
    EXPECT_NE(leftOut.Line(), "");
    EXPECT_EQ(leftOut.RemovedLine(), c.removed);
  }
}

// No geometry is read, so the model is empty, while the text counts every instance however deep or
// numerous.
TEST(ColladaModelTest, ManyInstancesNotFollowedAndDeepNodesAreCountedOnce) {
  // Nodes nested nine thousand deep, an instance_controller in each, and a
  // node of a hundred thousand instance_node elements.
  std::string nested;
  // 9000 levels, each opening with an instance_controller; all are closed below.
  for (int k = 0; k < 9000; ++k) nested += "<node><instance_controller url='#c'/>";
  for (int k = 0; k < 9000; ++k) nested += "</node>";
  std::string many = "<node>";
  // 100000 instance_node elements side by side in one node.
  for (int k = 0; k < 100000; ++k) many += "<instance_node url='#n'/>";
  many += "</node>";
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  DAE_LeftOut leftOut;
  EXPECT_TRUE(to_GonsA(ReadDaeDocument(ParseXml(Document(Scene(nested + many)))), &leftOut).empty());
  EXPECT_EQ(leftOut.Line(),
            "left out (instance_node and instance_controller are not followed): 9000 instance_controller, "
            "100000 instance_node");
}

TEST(ColladaModelTest, UpAxisAndUnit) {
  struct Case {
    const char* asset;
    Vec3d corner;  // where the file's (1, 1, 0) ends
  };
  // With Y up, the quarter turn about X keeps x, moves the file's y to z and its z to minus y, so
  // (1,1,0) becomes (1,0,1), and metres to millimetres multiply by 1000. With Z up only the unit
  // applies: 0.0254 m is 25.4 mm.
  const Case cases[] = {
      {"", {1000, 0, 1000}},  // Y up by default: a quarter turn about X, metres to millimetres
      {"<up_axis>Y_UP</up_axis>", {1000, 0, 1000}},
      {"<up_axis>Z_UP</up_axis>", {1000, 1000, 0}},
      {"<up_axis>Z_UP</up_axis><unit meter='0.0254'/>", {25.4, 25.4, 0}},
  };
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  for (const Case& c : cases) {
    const GonsA model = Convert(kLibraries + Scene("<node>" + Instance("bare") + "</node>"), c.asset);
    ASSERT_EQ(model.size(), 1u);
    // The third corner of bare's triangle is corner 2, which is (1,1,0).
    const Vec3d v = model[0].vertices[model[0].faces[0][2].vertex];
    EXPECT_NEAR(v.x, c.corner.x, 1e-9) << c.asset;
    EXPECT_NEAR(v.y, c.corner.y, 1e-9) << c.asset;
    EXPECT_NEAR(v.z, c.corner.z, 1e-9) << c.asset;
  }
  // (1, 0, 0) with the default unit and the identity: (1000, 0, 0) exactly.
  const GonsA model = Convert(kLibraries + Scene("<node>" + Instance("bare") + "</node>"), "");
  // EXPECT_EQ rather than NEAR: with the default unit and axis, (1,0,0) must come out as exactly
  // (1000,0,0), with no rounding left by the turn.
  EXPECT_EQ(model[0].vertices[model[0].faces[0][1].vertex], Vec3d(1000, 0, 0));
}

// The node has no matrix, so no matrix lines are written and the summary is all the error stream
// holds.
TEST(ColladaModelTest, SummaryOnTheErrorStream) {
  collada_test::CaughtDumps dumps;
  collada_test::ErrorStream errors;
  Convert(kLibraries + Scene("<node id='n'>" + Instance("g", Binding("m1", "mat1")) + "</node>"));
  // The expected materials are built by hand and printed through the same ToString as the summary,
  // so this test does not fix their format.
  GonsMtl mat1, mat2, orphan;
  mat1.name = "mat1";
  mat1.texture = "tex.png";
  mat1.color = static_cast<int32_t>(0xFFC0C0C0u);
  mat2.name = "mat2";
  mat2.color = static_cast<int32_t>(0xFFFF0000u);
  orphan.name = "orphan";
  orphan.color = kDaeEffectColor;
  // The unit printed with six decimals, the scenes as read, one table per library kind under
  // headings padded to one width, and last the materials made.
  const std::string expected =
      "0.001000\n"
      "n\tg\tmat1\r\n"  // the visual scenes as read
      "\n"
      "\nimage       \t\nimg1\ttex.png\r\n"
      "\neffect      \t\ne1\tffc0c0c0\timg1\r\ne2\tffff0000\t\r\n"
      "\nmaterial    \t\nmat1\te1\r\nmat2\te2\r\norphan\tmissing\r\n"
      "\ngeometry    \t\ng\r\nbare\r\n"
      "\nnode        \t\n"
      "\nvisual_scene\t\nn\tg\tmat1\r\n"
      "\n"
      "\nmaterial    \t\n" +
      mat1.ToString() + "\r\n" + mat2.ToString() + "\r\n" + orphan.ToString() + "\r\n" + "\n";
  EXPECT_EQ(errors.Written(), expected);
}

TEST(ColladaModelTest, MatrixTexts) {
  // The values test the formatting: 1e-7 printed without an exponent, 1/3 to fifteen significant
  // digits, 1e20 in full, and −0.0 with its sign.
  const Matrix4d m(1, 0.5, -0.25, 1e-7, 0, 1.0 / 3, 0, 1e20, 0, 0, -0.0, 3, 0, 0, 0, 1);
  EXPECT_EQ(
      MatrixToText(m),
      "1\t0.5\t-0.25\t0.0000001\r\n0\t0.333333333333333\t0\t100000000000000000000\r\n0\t0\t-0\t3\r\n0\t0\t0\t1\r\n");
  // MatrixRows gives the four rows in order.
  const std::vector<Vec4d> rows = MatrixRows(m);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], Vec4d(0, 1.0 / 3, 0, 1e20));

  // The fourth row is not used and nothing is divided.
  const Matrix4d shear(1, 2, 0, 1, 0, 1, 0, 0, 0, 0, 2, -1, 9, 9, 9, 9);
  EXPECT_EQ(TransformPoints({{1, 1, 1}, {0, 0, 0}}, shear), (std::vector<Vec3d>{{4, 1, 1}, {1, 0, -1}}));
  EXPECT_TRUE(TransformPoints({}, shear).empty());
}

TEST(ColladaModelTest, InstancingBeyondTheBudgetGivesNothing) {
  // A geometry of 30,000 corners over one position, instanced until the model
  // would pass the budget: no model, nothing built or dumped but the mesh.
  std::string p;
  // 30000 zeros index the single position, giving 10000 triangles all on (1,2,3).
  for (int i = 0; i < 30000; ++i) p += "0 ";
  const std::string geometry = "<library_geometries><geometry id='big'><mesh>" + Source("pos", "1 2 3", 3) +
                               Vertices("pos") + "<triangles count='10000'>" + Input("VERTEX", 0) + "<p>" + p +
                               "</p></triangles></mesh></geometry></library_geometries>";
  // The values of one instance of the geometry, 30001, as ModelValues is asserted to count below.
  const size_t perInstance = 30000 + 1;
  std::string nodes;
  // floor(B / 30001) + 1 instances, whose values add up to more than B = kDaeMinValueBudget. For a
  // budget of 100000 this would give 4 instances and 120004 values.
  for (size_t i = 0; i <= kDaeMinValueBudget / perInstance; ++i) nodes += "<node>" + Instance("big") + "</node>";
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  const DAE_Document doc = ReadDaeDocument(ParseXml(Document(geometry + Scene(nodes), "<up_axis>Z_UP</up_axis>")));
  ASSERT_EQ(ModelValues(doc.geometries[0].Model()), perInstance);
  // Past the budget the conversion gives an empty model rather than a part of it.
  EXPECT_TRUE(to_GonsA(doc).empty());
  // The geometry's mesh dump is written while reading, before the budget is checked; no placement
  // or model dump follows.
  EXPECT_EQ(dumps.dumps().size(), 1u);  // the mesh

  // The budget is kDaeMinValueBudget for 0 and sixteen times the argument at kDaeMinValueBudget.
  // For SIZE_MAX / 2, where sixteen times would overflow size_t, it is SIZE_MAX.
  EXPECT_EQ(DaeValueBudget(0), kDaeMinValueBudget);
  EXPECT_EQ(DaeValueBudget(kDaeMinValueBudget), 16 * kDaeMinValueBudget);
  EXPECT_EQ(DaeValueBudget(SIZE_MAX / 2), SIZE_MAX);
}

TEST(ColladaModelTest, FileEntry) {
  testsupport::Scratch scratch;
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // The texture is written under maps/, not beside the file, to check the search below it.
  scratch.Write("maps/tex.png", "png");
  scratch.Write("m.dae", Document(kLibraries + Scene("<node>" + Instance("g", Binding("m1", "mat1")) + "</node>")));
  // Only m1 is bound; m2 keeps its own material, which makes two parts.
  const GonsA model = testsupport::ReadFile(DAE_FileToGonsA, scratch.Join("m.dae"));
  ASSERT_EQ(model.size(), 2u);
  // The file entry names the model by the file's path and marks it modified.
  EXPECT_EQ(model.GetName(), scratch.Join("m.dae"));
  EXPECT_TRUE(model.IsModified());
  // The texture is looked for beside the file and below it.
  EXPECT_EQ(model[0].GetTexture(), scratch.Join("maps/tex.png"));

  // A missing file, and a file whose root is not COLLADA, both give an empty model.
  EXPECT_TRUE(testsupport::ReadFile(DAE_FileToGonsA, scratch.Join("missing.dae")).empty());
  scratch.Write("x.dae", "<X3D/>");
  EXPECT_TRUE(testsupport::ReadFile(DAE_FileToGonsA, scratch.Join("x.dae")).empty());

  // A comment after the root, as exporters write one.
  scratch.Write("commented.dae", Document(kLibraries + Scene("<node>" + Instance("g") + "</node>")) +
                                     "<!-- exported -->\n<?pi?>\n");
  // Text after the root element does not stop the read: g's two parts come out.
  EXPECT_EQ(testsupport::ReadFile(DAE_FileToGonsA, scratch.Join("commented.dae")).size(), 2u);

  // A url naming the file itself, its name escaped: the entry gives the
  // reading the file's name.
  scratch.Write("sub/My Self.dae", Document(kLibraries + Scene("<node><instance_geometry url='./my%20self.dae#g'/>"
                                                               "</node>")));
  // "./my%20self.dae" decodes to "my self.dae", which matches "My Self.dae" regardless of case, so
  // g resolves locally and gives its two parts.
  EXPECT_EQ(testsupport::ReadFile(DAE_FileToGonsA, scratch.Join("sub/My Self.dae")).size(), 2u);
}

// A "triangles" or "polylist" element whose "p" holds fewer whole faces than
// it declares ("count", or its "vcount" entries when more) is said once, with
// the faces of the whole file, on the error stream and in the debug dump; the
// model is the one read before.
TEST(ColladaModelTest, PrimitivesThatHoldFewerFacesThanTheyDeclare) {
  // The unit square's four corners, enough for triangles 0 1 2 and 0 2 3.
  const std::string head = Source("pos", "0 0 0 1 0 0 1 1 0 0 1 0", 3) + Vertices("pos");
  auto triangles = [](int count, const std::string& p) {
    return "<triangles count='" + std::to_string(count) + "'>" + Input("VERTEX", 0) + "<p>" + p + "</p></triangles>";
  };
  auto polylist = [](int count, const std::string& vcount, const std::string& p) {
    return "<polylist count='" + std::to_string(count) + "'>" + Input("VERTEX", 0) + "<vcount>" + vcount +
           "</vcount><p>" + p + "</p></polylist>";
  };
  // "triangles short": seven indices hold two whole triangles of the five declared. "polygons
  // short": vcount 3 4 3 over eight indices, where 3 + 4 = 7 leaves one index for the last three,
  // so 2 of 3. "no p": 0 of 2 plus 1 of 1 gives 1 of 3. "summed": 1 of 3 and 2 of 2 give 3 of 5
  // for the file.
  struct Case {
    const char* what;
    std::vector<std::string> meshes;
    size_t faces;      // of three corners or more
    const char* said;  // before " read, the file holds fewer than it declares: <path>"; empty for nothing
  } cases[] = {
      {"counts met", {head + triangles(2, "0 1 2 0 2 3") + polylist(1, "4", "0 1 2 3")}, 3, ""},
      {"more than counted", {head + triangles(1, "0 1 2 0 2 3") + polylist(1, "3 3", "0 1 2 0 2 3")}, 3, ""},
      {"triangles short", {head + triangles(5, "0 1 2 0 2 3 1")}, 2, "2 of 5 faces"},
      {"polygons short", {head + polylist(3, "3 4 3", "0 1 2 0 1 2 3 0")}, 2, "2 of 3 faces"},
      {"fewer vcount entries than counted", {head + polylist(4, "3 3", "0 1 2 0 2 3")}, 2, "2 of 4 faces"},
      {"no p", {head + "<triangles count='2'>" + Input("VERTEX", 0) + "</triangles>" + triangles(1, "0 1 2")}, 1,
       "1 of 3 faces"},
      {"summed over the meshes", {head + triangles(3, "0 1 2"), head + polylist(2, "3 3", "0 1 2 0 2 3")}, 3,
       "3 of 5 faces"},
  };
  testsupport::Scratch scratch;
  const Text path = scratch.Join("m.dae");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string geometries, nodes;
    for (size_t m = 0; m < c.meshes.size(); ++m) {
      const std::string id = "g" + std::to_string(m);
      geometries += collada_test::Geometry(id, c.meshes[m]);
      nodes += "<node>" + Instance(id) + "</node>";
    }
    scratch.Write("m.dae", Document("<library_geometries>" + geometries + "</library_geometries>" + Scene(nodes)));
    // An empty "said" means nothing is expected; otherwise the expected line ends in the file's
    // path.
    const std::string line =
        *c.said ? std::string(c.said) + " read, the file holds fewer than it declares: " + path : "";
    collada_test::ErrorStream errors;
    collada_test::CaughtDumps dumps;
    GonsA model;
    const testsupport::Said said = testsupport::SaidBy([&] { model = testsupport::ReadFile(DAE_FileToGonsA, path); });
    // SaidOnce builds the expected stream for the line said once, or for nothing.
    EXPECT_EQ(said.stream, testsupport::SaidOnce(line).stream);
    // The dump holds the line exactly once, or not at all when nothing is said.
    EXPECT_EQ(std::count(said.dump.begin(), said.dump.end(), line), line.empty() ? 0 : 1);
    size_t faces = 0;
    for (const Gons& part : model)
      for (const Face& face : part.faces) faces += face.size() >= 3;
    EXPECT_EQ(faces, c.faces);
  }
}

// Images, effects and materials as exporters write them, the image's file
// named by a URI.
std::string ExportedTexturedLibraries(const std::string& uri) {
  // Double-quoted attributes, with sid and name written as exporters write them. The image's
  // init_from is the uri under test, reached as the diffuse texture through a sampler and a
  // surface.
  return "<library_images><image id=\"tex_png\" name=\"tex_png\"><init_from>" + uri +
         "</init_from></image></library_images>"
         "<library_effects><effect id=\"mat-effect\"><profile_COMMON>"
         "<newparam sid=\"tex-surface\"><surface type=\"2D\"><init_from>tex_png</init_from></surface></newparam>"
         "<newparam sid=\"tex-sampler\"><sampler2D><source>tex-surface</source></sampler2D></newparam>"
         "<technique sid=\"common\"><phong><diffuse><texture texture=\"tex-sampler\" texcoord=\"UVMap\"/>"
         "</diffuse></phong></technique></profile_COMMON></effect></library_effects>"
         "<library_materials><material id=\"mat-material\" name=\"mat\"><instance_effect url=\"#mat-effect\"/>"
         "</material></library_materials>"
         "<library_geometries><geometry id=\"g\"><mesh>" +
         Mesh({"mat-material"}) + "</mesh></geometry></library_geometries>" +
         Scene("<node id=\"n\">" + Instance("g", Binding("mat-material", "mat-material")) + "</node>");
}

TEST(ColladaModelTest, TextureNamedByAnEscapedUri) {
  testsupport::Scratch scratch;
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // Katakana te, ku, su: UTF-8 on disk and in the URI, code page 932 in the model.
  const std::string utf8Name = "\xE3\x83\x86\xE3\x82\xAF\xE3\x82\xB9.png";
  const std::string cp932Name = "\x83\x65\x83\x4E\x83\x58.png";
  // One file with a space in its name beside the model, and one under maps/ with the UTF-8 name.
  scratch.Write("my texture.png", "png");
  scratch.Write("maps/" + utf8Name, "png");
  const struct {
    std::string uri;
    std::string texture;
  } cases[] = {
      {"my%20texture.png", scratch.Join("my texture.png")},
      {"file://" + scratch.path() + "/my%20texture.png", scratch.Join("my texture.png")},
      {"maps/%E3%83%86%E3%82%AF%E3%82%B9.png", scratch.Join("maps/" + cp932Name)},
  };
  for (const auto& c : cases) {
    // m.dae is rewritten for each case.
    scratch.Write("m.dae", Document(ExportedTexturedLibraries(c.uri)));
    const GonsA model = testsupport::ReadFile(DAE_FileToGonsA, scratch.Join("m.dae"));
    ASSERT_EQ(model.size(), 1u) << c.uri;
    EXPECT_EQ(model[0].GetTexture(), c.texture) << c.uri;
  }

  // A name that decodes to a place outside the model's folder is looked up
  // as the same name written plainly.
  scratch.Write("shared/up.png", "png");
  // The escaped slashes decode to ../shared/up.png. Both models must end with the same texture
  // path, and that path must not be empty.
  scratch.Write("models/escaped.dae", Document(ExportedTexturedLibraries("..%2Fshared%2Fup.png")));
  scratch.Write("models/plain.dae", Document(ExportedTexturedLibraries("../shared/up.png")));
  const GonsA escaped = testsupport::ReadFile(DAE_FileToGonsA, scratch.Join("models/escaped.dae"));
  const GonsA plain = testsupport::ReadFile(DAE_FileToGonsA, scratch.Join("models/plain.dae"));
  ASSERT_EQ(escaped.size(), 1u);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(escaped[0].GetTexture(), plain[0].GetTexture());
  EXPECT_NE(escaped[0].GetTexture(), "");
}

TEST(ColladaModelTest, DumpsOfManyPlacementsAndMeshesStopAtTheirLimits) {
  // A small file of many moved instances, or of many meshes, writes a
  // bounded number of dumps and says so once; the model is whole.
  const std::string triangle = Source("pos", "0 0 0 1 0 0 0 1 0", 3) + Vertices("pos") + "<triangles count='1'>" +
                               Input("VERTEX", 0) + "<p>0 1 2</p></triangles>";
  std::string geometries = "<library_geometries>", nodes;
  // kDaeMaxMeshDumps + 2 geometries, two past the mesh dump limit.
  for (size_t i = 0; i < kDaeMaxMeshDumps + 2; ++i)
    geometries += "<geometry id='g" + std::to_string(i) + "'><mesh>" + triangle + "</mesh></geometry>";
  geometries += "</library_geometries>";
  // kDaeMaxPlacementDumps + 2 nodes, all placing g0 moved by one, two past the placement limit.
  for (size_t i = 0; i < kDaeMaxPlacementDumps + 2; ++i) nodes += Translated("n", 1, Instance("g0"));
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  const GonsA model = Convert(geometries + Scene(nodes));
  // One part per placement: the limits stop dumps but not parts.
  EXPECT_EQ(model.size(), kDaeMaxPlacementDumps + 2);
  // Mesh dumps up to their limit, a before and an after dump for each placement up to its limit,
  // and the model.
  EXPECT_EQ(dumps.dumps().size(), kDaeMaxMeshDumps + 2 * kDaeMaxPlacementDumps + 1);
  const std::string written = errors.Written();
  // Each limit is reported in one line, exactly once.
  for (const std::string line : {"DAE_ReadGeometries   more than 1000 meshes: no more dumps\n",
                                 "to_GonsA   more than 1000 placements that move a part: no more matrices and dumps\n"}) {
    const size_t at = written.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    EXPECT_EQ(written.find(line, at + 1), std::string::npos) << line;
  }
  size_t matrices = 0;
  // Counting the matrices' last rows counts the matrices written, one per placement up to the
  // limit.
  for (size_t at = written.find("0\t0\t0\t1\r\n"); at != std::string::npos; at = written.find("0\t0\t0\t1\r\n", at + 1))
    ++matrices;
  EXPECT_EQ(matrices, kDaeMaxPlacementDumps);
}

TEST(ColladaModelTest, MeshDumpsStopAtTheLimitAcrossGeometryLibraries) {
  // Many libraries of meshes, each below the limit: the limit is the document's.
  const std::string triangle = Source("pos", "0 0 0 1 0 0 0 1 0", 3) + Vertices("pos") + "<triangles count='1'>" +
                               Input("VERTEX", 0) + "<p>0 1 2</p></triangles>";
  // kDaeMaxMeshDumps / 3 + 1 geometries per library: under the limit in each library, but over it
  // across four.
  const size_t perLibrary = kDaeMaxMeshDumps / 3 + 1;
  std::string libraries;
  for (int l = 0; l < 4; ++l) {
    libraries += "<library_geometries>";
    // Every library repeats the ids from g0 onward, so g0 appears in all four.
    for (size_t i = 0; i < perLibrary; ++i)
      libraries += "<geometry id='g" + std::to_string(i) + "'><mesh>" + triangle + "</mesh></geometry>";
    libraries += "</library_geometries>";
  }
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  // One instance of g0.
  const GonsA model = Convert(libraries + Scene("<node>" + Instance("g0") + "</node>"));
  // Every library's g0: each geometry of the id is placed, as two of one library are.
  EXPECT_EQ(model.size(), 4u);
  // Mesh dumps up to the limit across all libraries, then the model. The node has no matrix, so
  // there are no placement dumps.
  EXPECT_EQ(dumps.dumps().size(), kDaeMaxMeshDumps + 1);  // and the model's
  const std::string written = errors.Written();
  const std::string line = "DAE_ReadGeometries   more than 1000 meshes: no more dumps\n";
  const size_t at = written.find(line);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(written.find(line, at + 1), std::string::npos);
}

// ---- The file entry's road: values left in the text, lists read in blocks ----

// Two parts over big shared lists (one using part of them, the last all of
// them in order), random counts (some too small for a face, one past the
// tuples), two placements of the geometry (the first copied, the last taking
// the lists over) under a matrix, with the big values past the size that
// leaves them in the text.
std::string BigDocument() {
  // A fixed seed, so the document is the same on every run.
  std::mt19937 rng(11);
  std::string positions, normals;
  // 40000 points, one position and one normal each.
  const int points = 40000;
  for (int i = 0; i < points; ++i) {
    // Each position mixes number forms: an x with a fraction, a negative y, and a z with an
    // exponent.
    positions += std::to_string(i % 211) + "." + std::to_string(rng() % 1000) + " -" + std::to_string(i % 7) + " " +
                 std::to_string(rng() % 5000) + "e-2\n";
    // The normal (0, 0.d, 1) with a random digit d.
    normals += "0 0." + std::to_string(rng() % 10) + " 1 ";
  }
  std::string vcount, p;
  for (int f = 0; f < 80000; ++f) {
    // One face in ten takes 0 to 6 corners, so some are too small to be a face; the others are
    // triangles. Each corner gives a random position index and a random normal index.
    const int corners = rng() % 10 == 0 ? static_cast<int>(rng() % 7) : 3;
    vcount += std::to_string(corners) + " ";
    for (int c = 0; c < corners; ++c) p += std::to_string(rng() % points) + " " + std::to_string(rng() % points) + " ";
  }
  // Two vcount entries beyond the 80000 faces: the first claims far more corners than p has left,
  // then comes a 3. p ends with the single extra corner "1 2". The count of 80002 covers both
  // entries.
  vcount += "4294967295 3";
  std::string inOrder;
  // Corner i uses position i and normal i, so all 40000 are used in order.
  for (int i = 0; i < points; ++i) inOrder += std::to_string(i) + " " + std::to_string(i) + " ";
  // m1's polylist uses the lists in part and at random, and m2's triangles use all of them in
  // order. m2 declares 100000 triangles, more than its 40000 corners hold.
  const std::string mesh = Source("pos", positions, 3) + Source("nor", normals, 3) + Vertices("pos") +
                           "<polylist count='80002' material='m1'>" + Input("VERTEX", 0) + Input("NORMAL", 1) +
                           "<vcount>" + vcount + "</vcount><p>" + p + "1 2</p></polylist>"
                           "<triangles count='100000' material='m2'>" + Input("VERTEX", 0) + Input("NORMAL", 1) +
                           "<p>" + inOrder + "</p></triangles>";
  // x is doubled plus 1, y tripled plus 2, and z negated plus 3. The second, unmoved placement is
  // the last use of g.
  const std::string moved = "<node><matrix>2 0 0 1 0 3 0 2 0 0 -1 3 0 0 0 1</matrix>" + Instance("g") + "</node>";
  return Document("<library_geometries>" + collada_test::Geometry("g", mesh) + "</library_geometries>" +
                      Scene(moved + "<node>" + Instance("g") + "</node>"),
                  "<up_axis>Z_UP</up_axis>");
}

// Compares each part's ToString, then its lists through SameBits, and its faces.
void ExpectSameModel(const GonsA& a, const GonsA& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].ToString(), b[i].ToString());
    EXPECT_TRUE(SameBits(a[i].vertices, b[i].vertices));
    EXPECT_TRUE(SameBits(a[i].normals, b[i].normals));
    EXPECT_TRUE(SameBits(a[i].texCoords, b[i].texCoords));
    EXPECT_EQ(a[i].faces, b[i].faces);
  }
}

TEST(ColladaModelTest, BigListsFromTheTextSameAsFromTheTreeOnOneTwoAndEightThreads) {
  testsupport::Scratch scratch;
  // The same text goes both through the parser's tree and, as a file, through the file entry.
  const std::string text = BigDocument();
  scratch.Write("big.dae", text);
  // The tree road, every value copied into the tree, on one thread.
  SetWorkerThreads(1);
  std::string treeErrors;
  std::vector<collada_test::CaughtDumps::Dump> treeDumps;
  GonsA fromTree;
  {
    collada_test::ErrorStream errors;
    collada_test::CaughtDumps dumps;
    fromTree = to_GonsA(ReadDaeDocument(ParseXml(text)));
    treeErrors = errors.Written();
    treeDumps = dumps.dumps();
  }
  // Two placements times two primitives.
  ASSERT_EQ(fromTree.size(), 4u);
  ASSERT_EQ(treeDumps.size(), 6u);  // the mesh, the two moved parts before and after, the model
  // At each thread count, the file entry must give the same parts, error text and dumps as the
  // tree reading.
  for (const int threads : {1, 2, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    SetWorkerThreads(threads);
    collada_test::ErrorStream errors;
    collada_test::CaughtDumps dumps;
    const GonsA model = testsupport::ReadFile(DAE_FileToGonsA, scratch.Join("big.dae"));
    ExpectSameModel(model, fromTree);
    EXPECT_EQ(errors.Written(), treeErrors);
    ASSERT_EQ(dumps.dumps().size(), treeDumps.size());
    for (size_t d = 0; d < treeDumps.size(); ++d) ExpectSameModel(dumps.dumps()[d].model, treeDumps[d].model);
  }
  // Ends on a setting of 0, so the count last set here does not carry into later tests.
  SetWorkerThreads(0);
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(ColladaCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  // The word stands in the place of the fourth vertex's three numbers, and the fifth vertex is
  // "1.5abc 1 1", read as (1.5, 1, 1). Of the triangles 0 1 2, 1 2 3 and 2 1 4, only the second
  // uses the fourth vertex.
  testsupport::ExpectNotNumbersAreNaN(DAE_FileToGonsA, "m.dae", [](const std::string& word, int at) {
    return "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
           "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"15\">"
           "0 0 0 1 0 0 0 1 0 " +
           testsupport::NotNumberVertex(word, at, " ") +
           " 1.5abc 1 1</float_array><technique_common><accessor source=\"#pa\" count=\"5\" stride=\"3\"/>"
           "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
           "<triangles count=\"3\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2 1 2 3 2 1 4</p>"
           "</triangles></mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"s\">"
           "<node id=\"n\"><instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
           "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
  });
}

}  // namespace
