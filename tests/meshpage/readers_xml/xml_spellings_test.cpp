// Every XML reader reads a file the same however its XML is spelled: blanks
// (blank, tab, line break) around "=", either quote, an element's text in
// CDATA sections or with comments and processing instructions in it; and a
// file nested deeper than the parser keeps draws what lies within the bound.
// Each reader's entry reads generated files; the expected figures are those
// the document defines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "meshpage/model/geometry.h"
#include "meshpage/readers_xml/amf.h"
#include "meshpage/readers_xml/collada_model.h"
#include "meshpage/readers_xml/nxr.h"
#include "meshpage/readers_xml/qx3.h"
#include "meshpage/readers_xml/threemf.h"
#include "meshpage/readers_xml/x3d.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/meshpage/readers_xml/collada_fixtures.h"
#include "tests/support/read_file.h"
#include "tests/support/scratch.h"

namespace {

// The text with every "{=}" and "{q}" replaced.
std::string Spelled(std::string text, const std::string& equals, const std::string& quote) {
  for (const auto& [mark, by] : {std::pair<std::string, std::string>{"{=}", equals}, {"{q}", quote}})
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
      text.replace(at, mark.size(), by);
  return text;
}

// What a one-triangle model should be: its faces, the first part's colour
// (red in the low byte; alpha aside), its name when one is given, and its
// width along x, which shows the unit read.
struct Expected {
  size_t faces = 1;
  uint32_t color = 0;
  std::string name = {};
  double width = 1;
};

// What differs from the expected; empty when nothing does.
std::string Differs(const GonsA& model, const Expected& want) {
  size_t faces = 0;
  for (const Gons& part : model) faces += part.faces.size();
  if (model.empty() || faces != want.faces) return "faces " + std::to_string(faces);
  const uint32_t color = static_cast<uint32_t>(model[0].GetColor()) & 0xFFFFFF;
  if (color != want.color) return "colour " + std::to_string(color);
  if (!want.name.empty() && model[0].GetName() != want.name) return "name " + model[0].GetName();
  const Box3d box = GetBox(model);
  if (std::abs(box.max.x - box.min.x - want.width) > 1e-9 * want.width) return "width " + std::to_string(box.max.x - box.min.x);
  return "";
}

struct ReaderRow {
  const char* reader;
  const char* file;
  ReaderEntry entry;
  std::string document;  // with "{=}" for every "=" of an attribute and "{q}" for its quotes
  Expected want;
};

const std::string kDaeGeometry =
    "<library_geometries><geometry id={q}g{q}><mesh><source id={q}p{q}><float_array id={q}pa{q} count={q}9{q}>"
    "0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source={q}#pa{q} count={q}3{q} stride={q}3{q}/>"
    "</technique_common></source><vertices id={q}v{q}><input semantic={q}POSITION{q} source={q}#p{q}/></vertices>"
    "<triangles count={q}1{q} material={q}s{q}><input semantic={q}VERTEX{q} source={q}#v{q} offset={q}0{q}/>"
    "<p>0 1 2</p></triangles></mesh></geometry></library_geometries>";
const std::string kDaeScene =
    "<library_visual_scenes><visual_scene id={q}vs{q}><node><instance_geometry url={q}#g{q}><bind_material>"
    "<technique_common><instance_material symbol={q}s{q} target={q}#m{q}/></technique_common></bind_material>"
    "</instance_geometry></node></visual_scene></library_visual_scenes><scene><instance_visual_scene url={q}#vs{q}/>"
    "</scene>";

// A COLLADA document whose one triangle takes the colour of the effect's
// parameter "c" (a float4 written as given); more goes inside the root.
std::string Dae(const std::string& float4, const std::string& more = "") {
  return "<?xml version={q}1.0{q}?>\n<COLLADA version={q}1.4.1{q}><asset><unit meter={q}0.001{q}/>"
         "<up_axis>Z_UP</up_axis></asset><library_effects><effect id={q}e{q}><profile_COMMON>"
         "<newparam sid={q}c{q}><float4>" +
         float4 +
         "</float4></newparam><technique sid={q}t{q}><lambert><diffuse><param ref={q}c{q}/></diffuse></lambert>"
         "</technique></profile_COMMON></effect></library_effects><library_materials><material id={q}m{q}>"
         "<instance_effect url={q}#e{q}/></material></library_materials>" +
         kDaeGeometry + kDaeScene + more + "</COLLADA>\n";
}

std::string WithEquals(std::string text) {
  for (size_t at = text.find("={q}"); at != std::string::npos; at = text.find("={q}", at + 4))
    text.replace(at, 1, "{=}");
  return text;
}

const std::vector<ReaderRow>& ReaderRows() {
  static const std::vector<ReaderRow> rows = {
      {"COLLADA", "m.dae", DAE_FileToGonsA, WithEquals(Dae("1 0 0 1")), {.color = 0x0000FF}},
      {"X3D", "m.x3d", X3D_FileToGonsA,
       WithEquals("<?xml version={q}1.0{q}?>\n<X3D profile={q}Interchange{q}><Scene><Shape><Appearance>"
                  "<Material diffuseColor={q}1 0 0{q}/></Appearance><IndexedFaceSet coordIndex={q}0 1 2 -1{q}>"
                  "<Coordinate point={q}0 0 0 1 0 0 0 1 0{q}/></IndexedFaceSet></Shape></Scene></X3D>\n"),
       {.color = 0x0000FF, .width = 1000}},
      {"AMF", "m.amf", AMF_FileToGonsA,
       WithEquals("<?xml version={q}1.0{q}?>\n<amf unit={q}inch{q}><object id={q}1{q}><mesh><vertices>"
                  "<vertex><coordinates><x>0</x><y>0</y><z>0</z></coordinates></vertex>"
                  "<vertex><coordinates><x>1</x><y>0</y><z>0</z></coordinates></vertex>"
                  "<vertex><coordinates><x>0</x><y>1</y><z>0</z></coordinates></vertex></vertices>"
                  "<volume><color><r>1</r><g>0</g><b>0</b></color><triangle><v1>0</v1><v2>1</v2><v3>2</v3>"
                  "</triangle></volume></mesh></object></amf>\n"),
       {.color = 0x0000FF, .width = 25.4}},
      // The first vertex is written plainly: the compact lists and the
      // vertices the tree holds join in the order written.
      {"3MF", "m.model", ThreeMF_ToGonsA,
       WithEquals("<?xml version={q}1.0{q}?>\n<model unit={q}centimeter{q} xml:lang={q}en-US{q}><resources>"
                  "<object id={q}1{q} type={q}model{q}><mesh><vertices>") +
           "<vertex x=\"0\" y=\"0\" z=\"0\"/>" +
           WithEquals("<vertex x={q}1{q} y={q}0{q} z={q}0{q}/><vertex x={q}0{q} y={q}1{q} z={q}0{q}/></vertices>"
                      "<triangles><triangle v1={q}0{q} v2={q}1{q} v3={q}2{q}/></triangles></mesh></object>"
                      "</resources><build><item objectid={q}1{q}/></build></model>\n"),
       {.color = 0xFFFFFF, .width = 10}},
      {"NXR", "m.nxr", NXR_ToGonsA,
       WithEquals("<?xml version={q}1.0{q}?>\n<nxr><geometry name={q}tri{q}><coords>0 0 0 1 0 0 0 1 0</coords>"
                  "<indices>1 2 3</indices></geometry></nxr>\n"),
       {.color = 0xC0C0C0, .name = "tri"}},
      {"qx3", "m.qx3", QX3_FileToGonsA,
       WithEquals("<?xml version={q}1.0{q}?>\n<q_xml_3DS><_4D4D_MAIN3DS><_3D3D_EDIT3DS><_AFFF_MATERIAL>"
                  "<_A000_MAT_NAME01>red</_A000_MAT_NAME01><_A020_MAT_DIFFUSE><_0011_COL_TRU>255 0 0</_0011_COL_TRU>"
                  "</_A020_MAT_DIFFUSE></_AFFF_MATERIAL><_4000_OBJECT Name={q}tri{q}><_4100_TRIMESH>"
                  "<_4110_VERTEXL Count={q}3{q}><vPosition>0 0 0</vPosition><vPosition>1 0 0</vPosition>"
                  "<vPosition>0 1 0</vPosition></_4110_VERTEXL><_4120_FACEL Count={q}1{q}><vIndex>0 1 2</vIndex>"
                  "<_4130_MATERIAL Name={q}red{q} Count={q}1{q}>0</_4130_MATERIAL></_4120_FACEL></_4100_TRIMESH>"
                  "</_4000_OBJECT></_3D3D_EDIT3DS></_4D4D_MAIN3DS></q_xml_3DS>\n"),
       {.color = 0x0000FF}},
  };
  return rows;
}

GonsA Read(const ReaderRow& row, const std::string& document) {
  testsupport::Scratch scratch;
  scratch.Write(row.file, document);
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  return testsupport::ReadFile(row.entry, scratch.Join(row.file));
}

// Every attribute of each reader's document written with blanks around its
// "=" reads as written without them (mended: such attributes were dropped,
// and the triangle, its colour or its unit with them).
TEST(XmlSpellingsTest, MendBlanksAroundEqualsInEveryReader) {
  const char* const equals[] = {"=", " = ", "\t=\n", "\r\n=\r\n", " =", "= ", "  \t = \t  "};
  const char* const quotes[] = {"\"", "'"};
  for (const ReaderRow& row : ReaderRows()) {
    for (const char* e : equals) {
      for (const char* q : quotes) {
        const std::string document = Spelled(row.document, e, q);
        EXPECT_EQ(Differs(Read(row, document), row.want), "") << row.reader << "\n" << document;
      }
    }
  }
}

// An element's text in CDATA sections, or with a comment or a processing
// instruction in it, is the same text (mended: CDATA read nothing, and a
// comment cut the text at it).
TEST(XmlSpellingsTest, MendTextWrittenAnyLegalWayInEveryReader) {
  // Each of the text's spellings, split where the text is cut in two: {a}
  // stands for the first part, {b} for the second.
  const char* const spellings[] = {
      "{a}{b}",
      "<![CDATA[{a}{b}]]>",
      "<![CDATA[{a}]]><![CDATA[{b}]]>",
      "\n  <![CDATA[{a}]]>{b}\n",
      "{a}<!-- a comment -->{b}",
      "\n{a}<!-- <x>&amp; --><!---->{b}\n",
      "{a}<?pi x = '1'?>{b}",
      "{a}<!-- c --><![CDATA[{b}]]><?pi?>",
  };
  struct TextRow {
    const char* reader;
    const char* file;
    ReaderEntry entry;
    std::string document;  // with "{text}" where the text goes
    std::string a, b;      // the text, cut in two
    Expected want;
  };
  const TextRow rows[] = {
      {"COLLADA", "m.dae", DAE_FileToGonsA, Spelled(Dae("{text}"), "=", "\""), "0 0 ", "1 1", {.color = 0xFF0000}},
      {"NXR", "m.nxr", NXR_ToGonsA, "<nxr><geometry><coords>{text}</coords><indices>1 2 3</indices></geometry></nxr>",
       "0 0 0 2 0 ", "0 0 1 0", {.color = 0xC0C0C0, .width = 2}},
      {"AMF", "m.amf", AMF_FileToGonsA,
       "<amf><object id='1'><mesh><vertices><vertex><coordinates><x>0</x><y>0</y><z>0</z></coordinates></vertex>"
       "<vertex><coordinates><x>{text}</x><y>0</y><z>0</z></coordinates></vertex>"
       "<vertex><coordinates><x>0</x><y>1</y><z>0</z></coordinates></vertex></vertices>"
       "<volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle></volume></mesh></object></amf>",
       "2", "5", {.color = 0xC0C0C0, .width = 25}},
      {"qx3", "m.qx3", QX3_FileToGonsA,
       "<q_xml_3DS><_4D4D_MAIN3DS><_3D3D_EDIT3DS><_4000_OBJECT Name='tri'><_4100_TRIMESH><_4110_VERTEXL>"
       "<vPosition>0 0 0</vPosition><vPosition>{text}</vPosition><vPosition>0 1 0</vPosition></_4110_VERTEXL>"
       "<_4120_FACEL><vIndex>0 1 2</vIndex></_4120_FACEL></_4100_TRIMESH></_4000_OBJECT></_3D3D_EDIT3DS>"
       "</_4D4D_MAIN3DS></q_xml_3DS>",
       "3 ", "0 0", {.color = 0xC0C0C0, .width = 3}},
  };
  for (const TextRow& row : rows) {
    for (const char* spelling : spellings) {
      std::string text = spelling;
      text.replace(text.find("{a}"), 3, row.a);
      text.replace(text.find("{b}"), 3, row.b);
      std::string document = row.document;
      document.replace(document.find("{text}"), 6, text);
      const ReaderRow reader{row.reader, row.file, row.entry, document, row.want};
      EXPECT_EQ(Differs(Read(reader, document), row.want), "") << row.reader << "\n" << document;
    }
  }
}

// A file with elements nested deeper than the parser keeps draws what lies
// within the bound, and the elements left out are counted for the reader's
// line (mended: the parse ended there and the file gave no faces).
TEST(XmlSpellingsTest, MendNestingDeeperThanTheBoundLeftOut) {
  std::string deep = "<extra>";
  for (size_t d = 0; d < kXmlMaxDepth; ++d) deep += "<technique>";
  for (size_t d = 0; d < kXmlMaxDepth; ++d) deep += "</technique>";
  deep += "</extra>";
  const ReaderRow row{"COLLADA", "m.dae", DAE_FileToGonsA, "", {.color = 0x0000FF}};
  // After the scene, and before the libraries.
  std::string before = Spelled(Dae("1 0 0 1"), "=", "\"");
  before.insert(before.find("<library_effects>"), deep);
  for (const std::string& document : {Spelled(Dae("1 0 0 1", deep), "=", "\""), before}) {
    const XmlTooDeepScope tooDeep;
    EXPECT_EQ(Differs(Read(row, document), row.want), "");
    // COLLADA at depth 1, extra at 2: the techniques at depths 10001 and 10002.
    EXPECT_EQ(tooDeep.Line(), "left out (elements nested deeper than 10000 levels are not read): 2 elements");
  }
}

}  // namespace
