// The COLLADA document reader: asset, images, effects and colours,
// materials, node instances with their transforms and bindings, what goes to
// the error stream, and documents that are not COLLADA.
#include "meshpage/readers_xml/collada_read.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "meshpage/readers_xml/xml_parser.h"
#include "tests/meshpage/readers_xml/collada_fixtures.h"

namespace {

using collada_test::Document;

// Every test that reads a whole document goes through the parser before the reader sees it.
// Character references such as "&amp;" therefore reach the reader already decoded, and the reader
// works only on the parsed element tree.
DAE_Document Read(const std::string& xml) { return ReadDaeDocument(ParseXml(xml)); }

// A translation as a "matrix" element.
std::string Translation(double x, double y, double z) {
  // Builds a row-major 4x4 matrix with x, y and z in the last column of the first three rows.
  // std::to_string writes six decimals, so Translation(1, 2, 3) gives "1 0 0 1.000000 0 1 0
  // 2.000000 0 0 1 3.000000 0 0 0 1".
  return "<matrix>1 0 0 " + std::to_string(x) + " 0 1 0 " + std::to_string(y) + " 0 0 1 " + std::to_string(z) +
         " 0 0 0 1</matrix>";
}

// Reads the last column of the first three rows, which is where Translation puts the offset. For a
// product of such matrices, this gives the composed position.
Vec3d TranslationOf(const Matrix4d& m) { return {m(0, 3), m(1, 3), m(2, 3)}; }

// Wraps the nodes in one library holding one visual scene with id 's' and no "scene" element. The
// EveryLibraryOfAKindIsRead test shows that without a "scene" element, every visual scene is read,
// so these nodes always reach sceneNodes.
std::string Scene(const std::string& nodes) {
  return Document("<library_visual_scenes><visual_scene id='s'>" + nodes + "</visual_scene></library_visual_scenes>");
}

// Three inputs that are not COLLADA: a root named "collada" in lower case, text that is not XML,
// and empty text. Each gives the default document: unit 1, up 1 (the value Y_UP reads as), and
// every list empty.
TEST(ColladaReadTest, NotACollada) {
  // One capture spans the whole loop, so a write caused by any of the three inputs would show in
  // the final check.
  collada_test::ErrorStream errors;
  for (const std::string& xml : {
           std::string("<collada><asset><unit meter='2'/></asset><library_visual_scenes/></collada>"),
           std::string("not xml at all"),
           std::string(""),
       }) {
    const DAE_Document doc = Read(xml);
    EXPECT_EQ(doc.asset.unit, 1.0) << xml;
    EXPECT_EQ(doc.asset.up, 1) << xml;
    // All six lists are checked at once. The input goes to the failure message, so a failure shows
    // which case broke.
    EXPECT_TRUE(doc.images.empty() && doc.effects.empty() && doc.materials.empty() && doc.geometries.empty() &&
                doc.libraryNodes.empty() && doc.sceneNodes.empty())
        << xml;
  }
  // Nothing at all may be printed. A real COLLADA document prints at least its unit line, as
  // AssetUnitAndUpAxis shows.
  EXPECT_EQ(errors.Written(), "");
}

// Only the exact text "Y_UP", after trimming, gives up 1. Z_UP, lower-case "y_up" and X_UP all
// give 0, while a missing up_axis keeps 1. The unit is taken only when the meter attribute reads
// as a positive number; zero, negative, non-numeric or missing values keep 1.0.
TEST(ColladaReadTest, AssetUnitAndUpAxis) {
  struct Case {
    std::string asset;
    double unit;
    int32_t up;
    const char* line;
  };
  // Each case's expected line is the unit as it ends up, printed with six decimals and a newline.
  // For example, 0.0254 prints as "0.025400\n", and every rejected unit prints "1.000000\n".
  const Case cases[] = {
      {"<unit meter='0.0254' name='inch'/><up_axis>Z_UP</up_axis>", 0.0254, 0, "0.025400\n"},
      {"<up_axis>Y_UP</up_axis>", 1.0, 1, "1.000000\n"},
      {"<up_axis> Y_UP </up_axis>", 1.0, 1, "1.000000\n"},  // the value is trimmed
      {"<up_axis>y_up</up_axis>", 1.0, 0, "1.000000\n"},
      {"<up_axis>X_UP</up_axis>", 1.0, 0, "1.000000\n"},
      {"<contributor/>", 1.0, 1, "1.000000\n"},
      {"<unit meter='0'/>", 1.0, 1, "1.000000\n"},
      {"<unit meter='-1'/>", 1.0, 1, "1.000000\n"},
      {"<unit meter='abc'/>", 1.0, 1, "1.000000\n"},
      {"<unit name='m'/>", 1.0, 1, "1.000000\n"},
      {"<unit meter='1000'/>", 1000.0, 1, "1000.000000\n"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so each case's printed line is compared on its own.
    collada_test::ErrorStream errors;
    // Document from the fixtures takes the library text first and the asset contents second; here
    // the libraries are empty.
    const DAE_Document doc = Read(Document("", c.asset));
    EXPECT_EQ(doc.asset.unit, c.unit) << c.asset;
    EXPECT_EQ(doc.asset.up, c.up) << c.asset;
    EXPECT_EQ(errors.Written(), c.line) << c.asset;
  }
}

// An image is listed only with both an id and a non-empty file. An image without an id or with an
// empty init_from is dropped. An element not named "image" is not read even when it holds an
// init_from. The init_from may sit deeper (inside "data") and its text is trimmed. In the COLLADA
// 1.5 form, the file is the text of "ref", and an empty ref lists nothing.
TEST(ColladaReadTest, Images) {
  const DAE_Document doc =
      Read(Document("<library_images>"
                    "<image id='a'><init_from>a.png</init_from></image>"
                    "<image id='empty'><init_from></init_from></image>"
                    "<image><init_from>noid.png</init_from></image>"
                    "<image id='deep'><data><init_from> maps/b c.png </init_from></data></image>"
                    // References are decoded by the parser, so the file is found by its real name.
                    "<image id='amp'><init_from>a&amp;b.png</init_from></image>"
                    "<other id='x'><init_from>x.png</init_from></other>"
                    // COLLADA 1.5 (mended: such an image was not listed).
                    "<image id='ref'><init_from><ref>maps/wood.png</ref></init_from></image>"
                    "<image id='emptyref'><init_from><ref/></init_from></image>"
                    "</library_images>"));
  // ListToText writes each entry as id, tab, file, then CRLF, in document order.
  EXPECT_EQ(ListToText(doc.images), "a\ta.png\r\ndeep\tmaps/b c.png\r\namp\ta&b.png\r\nref\tmaps/wood.png\r\n");
}

TEST(ColladaReadTest, ImageFilePathsFromUris) {
  // Code page 932 bytes of katakana te, ku, su: what the parser makes of the
  // same characters written in a UTF-8 document.
  const std::string te = "\x83\x65", kusu = "\x83\x4E\x83\x58";
  // Each case pairs an init_from value with the file path expected from it.
  const struct {
    std::string initFrom;
    std::string path;
  } cases[] = {
      {"my%20texture.png", "my texture.png"},
      {"maps/plain.png", "maps/plain.png"},
      {"file:///home/kim/maps/a%20b.png", "/home/kim/maps/a b.png"},
      {"FILE://maps/a.png", "maps/a.png"},
      {"%E3%83%86%E3%82%AF%E3%82%B9.png", te + kusu + ".png"},
      {"%e3%83%86.png", te + ".png"},
      // Escapes beside characters written as they are.
      {te + "%20" + kusu + ".png", te + " " + kusu + ".png"},
      // A character code page 932 cannot hold, as in the document's own text.
      {"%F0%9F%98%80.png", "_.png"},
      // What escapes name outside the folder is looked up as any other path.
      {"..%2F..%2Fshared%2Ftex.png", "../../shared/tex.png"},
      {"100%.png", "100%.png"},
      {"%zz.png", "%zz.png"},
      // Not decodable: the text as written.
      {"a%00b.png", "a%00b.png"},
      {"%FF.png", "%FF.png"},
      {"%E3%83.png", "%E3%83.png"},
      {"%C0%AF.png", "%C0%AF.png"},
      {"%E3%83" + te + ".png", "%E3%83" + te + ".png"},
      {"file:///a%FF.png", "file:///a%FF.png"},
      {std::string("t.pn\0g", 6), std::string("t.pn\0g", 6)},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DAE_ImageFilePath(c.initFrom), c.path) << c.initFrom;
}

TEST(ColladaReadTest, Colours) {
  struct Case {
    const char* diffuse;
    uint32_t color;
  };
  const Case cases[] = {
      {"<diffuse><color>1 0 0</color></diffuse>", 0xFF0000FF},
      {"<diffuse><color>0.5 0.5 0.5 0.5</color></diffuse>", 0x80808080},
      {"<diffuse><color>0.8 0.8 0.8</color></diffuse>", 0xFFCCCCCC},
      {"<diffuse><color sid='diffuse'>1 1 1</color></diffuse>", 0xFFFFFFFF},  // -1, no colour for a part
      {"<diffuse><color>0 0.25 1 0 7 7</color></diffuse>", 0x00FF4000},       // more numbers ignored
      {"<diffuse><color>0</color></diffuse>", 0xFFC0C000},                    // fewer keep the defaults
      {"<diffuse><color></color></diffuse>", 0xFFC0C0C0},
      {"<diffuse><color>\n 0\t1\r\n0 </color></diffuse>", 0xFF00FF00},
      {"<diffuse><color>-0.5 2 1e300 0.999</color></diffuse>", 0xFF00FFFF},  // UnitToByte's rule
      {"<diffuse><texture texture='s' texcoord='t'/></diffuse>", 0xFFC0C0C0},
  };
  // The cast makes the result compare against the unsigned table. Opaque white would otherwise be
  // the signed value the sid case's comment names.
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(DAE_ReadColor(ParseXml(c.diffuse))), c.color) << c.diffuse;
}

// Effect "lit" follows its texture "t" to the sampler2D whose source is "s", then to the surface
// whose init_from names img1; a textured diffuse itself gives grey C0C0C0. "plain" has no diffuse
// and keeps the default 0xFF4080C0. In "later", the second technique's blue diffuse wins, and
// newparams without a sid add no image. "glsl" has no profile_COMMON and is not listed at all.
TEST(ColladaReadTest, Effects) {
  const DAE_Document doc = Read(Document(
      "<library_effects>"
      "<effect id='lit'><profile_COMMON>"
      "<newparam sid='s'><surface type='2D'><init_from>img1</init_from></surface></newparam>"
      "<newparam sid='t'><sampler2D><source>s</source></sampler2D></newparam>"
      "<technique sid='common'><phong><diffuse><texture texture='t' texcoord='uv'/></diffuse></phong></technique>"
      "</profile_COMMON></effect>"
      "<effect id='red'><profile_COMMON><technique><lambert><diffuse><color>1 0 0 1</color></diffuse>"
      "</lambert></technique></profile_COMMON></effect>"
      "<effect id='plain'><profile_COMMON><technique><phong><specular><color>1 1 1 1</color></specular>"
      "</phong></technique></profile_COMMON></effect>"
      "<effect id='later'><profile_COMMON>"
      "<technique><phong><diffuse><color>1 0 0 1</color></diffuse></phong></technique>"
      "<technique><phong><diffuse><color>0 0 1 1</color></diffuse></phong></technique>"
      "<newparam><surface><init_from>a</init_from></surface></newparam>"
      "<newparam><surface/></newparam>"
      "</profile_COMMON></effect>"
      "<effect id='glsl'><profile_GLSL/></effect>"
      "</library_effects>"));
  // Each effect prints as id, its colour in eight lower-case hex digits, its image (empty when
  // none), then CRLF.
  EXPECT_EQ(ListToText(doc.effects),
            "lit\tffc0c0c0\timg1\r\n"
            "red\tff0000ff\t\r\n"
            "plain\tff4080c0\t\r\n"
            "later\tffff0000\t\r\n");
}

// An effect's colour is its colour channel's: the last diffuse, or an unlit
// constant technique's emission; a channel given by a parameter takes the
// value of the newparam of that sid, found where a texture's sampler is.
TEST(ColladaReadTest, EffectColoursAsTheChannelGivesThem) {
  // Both prefixes open a technique with sid 't' and its shading element; each case closes the
  // elements it opens.
  const std::string constant = "<technique sid='t'><constant>";
  const std::string lambert = "<technique sid='t'><lambert>";
  // Worked case: float4 "0 0 0.5 1" gives alpha FF, blue 80 (0.5 times 255, rounded), and green
  // and red 00, so the colour reads ff800000. In the missing-components case, float4 "0.5" sets
  // only red to 80, and the other bytes keep C0 and FF.
  const struct {
    const char* what;
    std::string effect;  // inside "effect"
    const char* text;    // the effect's colour and image
  } cases[] = {
      // Mended: these were the orange 0xFF4080C0 that no file gives.
      {"constant: its emission colour",
       "<profile_COMMON>" + constant + "<emission><color>1 0 1 1</color></emission></constant></technique>"
       "</profile_COMMON>",
       "ffff00ff\t"},
      {"constant: an emission texture, the grey of a textured channel",
       "<profile_COMMON>" + constant + "<emission><texture texture='logo'/></emission></constant></technique>"
       "</profile_COMMON>",
       "ffc0c0c0\tlogo"},
      {"constant: its emission by a parameter",
       "<profile_COMMON><newparam sid='c'><float4>0 0 0.5 1</float4></newparam>" + constant +
           "<emission><param ref='c'/></emission></constant></technique></profile_COMMON>",
       "ff800000\t"},
      // Mended: a diffuse by a parameter was grey.
      {"diffuse by the effect's float3",
       "<newparam sid='navy'><float3>0 0 0.5</float3></newparam><profile_COMMON>" + lambert +
           "<diffuse><param ref='navy'/></diffuse></lambert></technique></profile_COMMON>",
       "ff800000\t"},
      {"diffuse by the profile's float4, its alpha",
       "<profile_COMMON><newparam sid='c'><semantic>DIFFUSE</semantic><float4>1 0.5 0 0.5</float4></newparam>" +
           lambert + "<diffuse><param ref='c'/></diffuse></lambert></technique></profile_COMMON>",
       "800080ff\t"},
      {"diffuse by the technique's color",
       "<profile_COMMON><technique sid='t'><newparam sid='c'><color>0 1 0</color></newparam><phong>"
       "<diffuse><param ref='c'/></diffuse></phong></technique></profile_COMMON>",
       "ff00ff00\t"},
      {"missing components as a color has them",
       "<profile_COMMON><newparam sid='c'><float4>0.5</float4></newparam>" + lambert +
           "<diffuse><param ref='c'/></diffuse></lambert></technique></profile_COMMON>",
       "ffc0c080\t"},
      {"the first parameter of a sid",
       "<newparam sid='c'><float3>1 0 0</float3></newparam><profile_COMMON>"
       "<newparam sid='c'><float3>0 0 1</float3></newparam>" +
           lambert + "<diffuse><param ref='c'/></diffuse></lambert></technique></profile_COMMON>",
       "ff0000ff\t"},
      {"a ref naming nothing: the grey of a channel without colour",
       "<profile_COMMON><newparam sid='c'><float3>1 0 0</float3></newparam>" + lambert +
           "<diffuse><param ref='nothing'/></diffuse></lambert></technique></profile_COMMON>",
       "ffc0c0c0\t"},
      {"a ref naming a parameter of another type",
       "<profile_COMMON><newparam sid='c'><float>0.5</float></newparam>"
       "<newparam sid='s'><sampler2D><source>x</source></sampler2D></newparam>" +
           lambert + "<diffuse><param ref='c'/></diffuse></lambert></technique></profile_COMMON>",
       "ffc0c0c0\t"},
      {"a param inside a texture's extra is no channel param",
       "<profile_COMMON><newparam sid='c'><float3>1 0 0</float3></newparam>" + lambert +
           "<diffuse><texture texture='img'><extra><param ref='c'/></extra></texture></diffuse></lambert>"
           "</technique></profile_COMMON>",
       "ffc0c0c0\timg"},
      {"a lit technique without diffuse keeps the default, its emission aside",
       "<profile_COMMON><technique sid='t'><phong><emission><color>1 0 1 1</color></emission></phong>"
       "</technique></profile_COMMON>",
       "ff4080c0\t"},
      {"a constant technique without emission keeps the default",
       "<profile_COMMON>" + constant + "<transparency><float>1</float></transparency></constant></technique>"
       "</profile_COMMON>",
       "ff4080c0\t"},
      {"a diffuse wins over a constant's emission",
       "<profile_COMMON>" + constant + "<emission><color>1 0 1 1</color></emission></constant></technique>"
       "<technique sid='u'><lambert><diffuse><color>0 1 0 1</color></diffuse></lambert></technique>"
       "</profile_COMMON>",
       "ff00ff00\t"},
  };
  // Each case is wrapped in one effect with id 'e', so the expected list is exactly one line.
  for (const auto& c : cases) {
    const DAE_Document doc =
        Read(Document("<library_effects><effect id='e'>" + c.effect + "</effect></library_effects>"));
    EXPECT_EQ(ListToText(doc.effects), std::string("e\t") + c.text + "\r\n") << c.what;
  }
}

// COLLADA 1.4 declares images in effects, their profiles and techniques too:
// they join the document's images after those of the image libraries.
TEST(ColladaReadTest, ImagesEffectsDeclare) {
  // Images are gathered from effects at every level shown: on the effect, in any profile (GLSL
  // included) and in its techniques. An image inside "extra" is not read, and "no-file" has no
  // file. The image library comes after the effects in the document, yet its entry comes first.
  const DAE_Document doc = Read(Document(
      "<library_effects>"
      "<effect id='e1'><image id='in-effect'><init_from>effect.png</init_from></image>"
      "<profile_COMMON><image id='in-profile'><init_from><ref>profile.png</ref></init_from></image>"
      "<technique sid='t'><image id='in-technique'><init_from>technique.png</init_from></image>"
      "<lambert><diffuse><texture texture='in-effect'/></diffuse></lambert></technique>"
      "<image id='no-file'/></profile_COMMON></effect>"
      "<effect id='glsl'><profile_GLSL><image id='in-glsl'><init_from>glsl.png</init_from></image>"
      "<technique sid='t'><image id='in-glsl-technique'><init_from>glsl2.png</init_from></image></technique>"
      "</profile_GLSL><extra><image id='in-extra'><init_from>extra.png</init_from></image></extra></effect>"
      "</library_effects>"
      "<library_images><image id='library'><init_from>library.png</init_from></image></library_images>"));
  EXPECT_EQ(ListToText(doc.images),
            "library\tlibrary.png\r\n"
            "in-effect\teffect.png\r\n"
            "in-profile\tprofile.png\r\n"
            "in-technique\ttechnique.png\r\n"
            "in-glsl\tglsl.png\r\n"
            "in-glsl-technique\tglsl2.png\r\n");
  // The effects reader gives them only when asked.
  const Xml_E library = ParseXml("<library_effects><effect id='e'><image id='i'><init_from>i.png</init_from></image>"
                                 "</effect></library_effects>");
  // With a list passed in, DAE_ReadEffects appends the images it finds after those already there.
  // Its own result is empty because effect 'e' has no profile_COMMON.
  std::vector<DAE_Image> images = {DAE_Image("before", "b.png")};
  EXPECT_TRUE(DAE_ReadEffects(library, &images).empty());
  EXPECT_EQ(ListToText(images), "before\tb.png\r\ni\ti.png\r\n");
}

// A material is listed only when its instance_effect url yields an id. A url of "#" alone yields
// none, and a material without instance_effect is dropped. A url without "#" loses its first
// character, so "fx" gives "x".
TEST(ColladaReadTest, Materials) {
  const DAE_Document doc =
      Read(Document("<library_materials><material id='old'><instance_effect url='#e0'/></material></library_materials>"
                    "<library_materials>"
                    "<material id='m1'><instance_effect url='#e1'/></material>"
                    "<material id='sign'><instance_effect url='#'/></material>"
                    "<material id='none'/>"
                    "<material id='fx'><instance_effect url='fx'/></material>"
                    "</library_materials>"));
  // Both libraries count (mended: only the later one did); a lone sign is no
  // url; without "#" the first character goes whatever it is.
  EXPECT_EQ(ListToText(doc.materials), "old\te0\r\nm1\te1\r\nfx\tx\r\n");
}

// A url names an id of this document by "#id" or by the document's own file
// name before the "#" (mended: "self.dae#cube" lost its first character and
// named nothing); another document's element keeps the url as written,
// which names nothing here, and that document's name.
TEST(ColladaReadTest, Urls) {
  const struct {
    const char* url;
    const char* fileName;
    const char* id;
    const char* document;
  } cases[] = {
      {"#cube", "self.dae", "cube", ""},
      {"#cube", "", "cube", ""},
      {"self.dae#cube", "self.dae", "cube", ""},
      {"./self.dae#cube", "self.dae", "cube", ""},
      {"models/more/self.dae#cube", "self.dae", "cube", ""},
      {"..\\models\\self.dae#cube", "self.dae", "cube", ""},
      {"SELF.DAE#cube", "self.dae", "cube", ""},
      {"my%20model.dae#cube", "my model.dae", "cube", ""},
      {"file:///home/kim/self.dae#cube", "self.dae", "cube", ""},
      {"self.dae#a#b", "self.dae", "a#b", ""},
      {"other.dae#b", "self.dae", "other.dae#b", "other.dae"},
      {"././other.dae#b", "self.dae", "././other.dae#b", "other.dae"},
      {"lib/other%20parts.dae#b", "self.dae", "lib/other%20parts.dae#b", "lib/other parts.dae"},
      {"self.dae#cube", "", "self.dae#cube", "self.dae"},  // no file name: only "#id" is this document
      {"self.dae.bak#cube", "self.dae", "self.dae.bak#cube", "self.dae.bak"},
      {"other.dae#", "self.dae", "other.dae#", "other.dae"},
      // The Part's reading: without "#" the first character goes.
      {"fx", "self.dae", "x", ""},
      {"other.dae", "self.dae", "ther.dae", ""},
      // Missing: fewer than two characters, or no id after this document's "#".
      {"#", "self.dae", "", ""},
      {"x", "self.dae", "", ""},
      {"", "self.dae", "", ""},
      {"self.dae#", "self.dae", "", ""},
  };
  for (const auto& c : cases) {
    // The file name is the document's own name used to recognise self-references; an empty name
    // leaves only "#id" as this document.
    const DAE_Url url = DAE_ReadUrl(c.url, c.fileName);
    EXPECT_EQ(url.id, c.id) << c.url << " in " << c.fileName;
    EXPECT_EQ(url.document, c.document) << c.url << " in " << c.fileName;
  }
}

// DAE_ReadMatrix fills the matrix row by row from up to 16 numbers. Missing numbers become 0, so
// twelve numbers leave a zero bottom row, and any numbers after the sixteenth are ignored. An
// element not named "matrix" gives the default-constructed matrix.
TEST(ColladaReadTest, ReadingMatrices) {
  struct Case {
    const char* xml;
    Matrix4d matrix;
  };
  const Case cases[] = {
      {"<matrix>1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16</matrix>",
       Matrix4d(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)},
      {"<matrix>1 2 3 4 5 6 7 8 9 10 11 12</matrix>", Matrix4d(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0)},
      {"<matrix>1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18</matrix>",
       Matrix4d(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)},
      {"<matrix></matrix>", Matrix4d(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"<translate>1 2 3</translate>", Matrix4d()},
  };
  for (const Case& c : cases) {
    const Matrix4d m = DAE_ReadMatrix(ParseXml(c.xml));
    // Compared one row at a time so a failure names the row.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(m.Row(r), c.matrix.Row(r)) << c.xml << " row " << r;
  }
}

// Each instance's node id, url and translation.
struct Placed {
  std::string id;
  std::string url;
  Vec3d at;
  bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << p.id << " " << p.url << " (" << p.at.x << ", " << p.at.y << ", " << p.at.z << ")";
}

// GetName gives the node id and GetValue the url's id without the "#". The position is the
// translation column of the node's composed matrix.
std::vector<Placed> PlacedOf(const std::vector<DAE_Node>& nodes) {
  std::vector<Placed> out;
  for (const DAE_Node& n : nodes) out.push_back({n.GetName(), n.GetValue(), TranslationOf(n.Matrix())});
  return out;
}

// The expected positions show that every instance in a node gets the node's full product of
// matrices, whether it comes before or after a matrix. Instances keep document order, a nested
// node's instances standing where the nested node is (a, b, a). Only "matrix" is read, so
// translate, rotate and scale leave the position at zero.
TEST(ColladaReadTest, NodeTransformsCompose) {
  // Mended: a node's transform is its parent's times its own matrices, for
  // every instance it holds, before or after the matrix.
  struct Case {
    const char* what;
    std::string nodes;
    std::vector<Placed> placed;
  };
  const std::string geo = "<instance_geometry url='#g'/>";
  // The last case expects no entries: a url of "#" yields no id, a missing url yields nothing, and
  // "x" is shorter than two characters.
  const Case cases[] = {
      {"instance before the matrix", "<node id='a'>" + geo + Translation(1, 2, 3) + "</node>", {{"a", "g", {1, 2, 3}}}},
      {"nested node under a matrix",
       "<node id='a'>" + Translation(10, 0, 0) + "<node id='b'>" + geo + "</node></node>",
       {{"b", "g", {10, 0, 0}}}},
      {"both levels with matrices, instances at both",
       "<node id='a'>" + Translation(10, 0, 0) + geo + "<node id='b'>" + Translation(0, 5, 0) + geo + "</node>" + geo +
           "</node>",
       {{"a", "g", {10, 0, 0}}, {"b", "g", {10, 5, 0}}, {"a", "g", {10, 0, 0}}}},
      {"two matrices multiply",
       "<node id='a'>" + Translation(1, 0, 0) + Translation(0, 2, 0) + geo + "</node>",
       {{"a", "g", {1, 2, 0}}}},
      {"other transforms are not read",
       "<node id='a'><translate>5 5 5</translate><rotate>0 0 1 90</rotate><scale>2 2 2</scale>" + geo + "</node>",
       {{"a", "g", {0, 0, 0}}}},
      {"instance_node keeps its url",
       "<node id='a'>" + Translation(1, 1, 1) + "<instance_node url='#lib'/></node>",
       {{"a", "lib", {1, 1, 1}}}},
      {"instances without url dropped",
       "<node id='a'><instance_geometry url='#'/><instance_geometry/><instance_node url='x'/></node>",
       {}},
  };
  for (const Case& c : cases) {
    // Each case reads a fresh scene, so entries cannot carry over between cases.
    const DAE_Document doc = Read(Scene(c.nodes));
    EXPECT_EQ(PlacedOf(doc.sceneNodes), c.placed) << c.what;
  }

  // Rotation then translation inside one node, and under a scaled parent: the
  // product in document order (parent x first x second).
  const DAE_Document doc =
      Read(Scene("<node id='p'><matrix>2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1</matrix>"
                 "<node id='c'><matrix>0 -1 0 0 1 0 0 0 0 0 1 0 0 0 0 1</matrix>" +
                 Translation(1, 0, 0) + geo + "</node></node>"));
  ASSERT_EQ(doc.sceneNodes.size(), 1u);
  // Worked product: the rotation takes translation (1, 0, 0) to (0, 1, 0), and the parent's scale
  // 2 makes it (0, 2, 0). The upper 3x3 becomes twice the rotation: rows (0, -2, 0), (2, 0, 0),
  // (0, 0, 2).
  const Matrix4d expected(0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 1);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(doc.sceneNodes[0].Matrix().Row(r), expected.Row(r));
}

TEST(ColladaReadTest, NodesNestedToTheParsersDepth) {
  // One translation per level: the innermost instance sits at the depth; read
  // level by level, not one call per level.
  const int depth = 9990;
  std::string nodes;
  for (int d = 0; d < depth; ++d) nodes += "<node>" + Translation(1, 0, 0);
  nodes += "<instance_geometry url='#g'/>";
  for (int d = 0; d < depth; ++d) nodes += "</node>";
  const DAE_Document doc = Read(Scene(nodes));
  ASSERT_EQ(doc.sceneNodes.size(), 1u);
  EXPECT_EQ(TranslationOf(doc.sceneNodes[0].Matrix()), Vec3d(depth, 0, 0));
}

// Bindings lists each symbol once with its target's id. A repeated symbol keeps one entry holding
// the later target, and a target shorter than two characters adds nothing. A missing symbol
// attribute binds the empty symbol.
TEST(ColladaReadTest, InstanceBindings) {
  struct Case {
    const char* what;
    std::string instance;
    std::vector<DAE_Binding> bindings;
    const char* target;
  };
  // The last field is what ToText shows after the geometry: the target of the last binding kept,
  // or empty when there is none.
  const Case cases[] = {
      {"every instance_material binds its symbol (mended)",
       "<instance_geometry url='#g'><bind_material><technique_common>"
       "<instance_material symbol='a' target='#ma'/><instance_material symbol='b' target='#mb'/>"
       "</technique_common></bind_material></instance_geometry>",
       {{"a", "ma"}, {"b", "mb"}},
       "mb"},
      {"a target shorter than two characters binds nothing",
       "<instance_geometry url='#g'><bind_material><technique_common>"
       "<instance_material symbol='a' target='#ma'/><instance_material symbol='b' target='#'/>"
       "</technique_common></bind_material></instance_geometry>",
       {{"a", "ma"}},
       "ma"},
      {"a symbol bound twice: the later target",
       "<instance_geometry url='#g'><bind_material><technique_common>"
       "<instance_material symbol='a' target='#m1'/><instance_material symbol='a' target='#m2'/>"
       "</technique_common></bind_material></instance_geometry>",
       {{"a", "m2"}},
       "m2"},
      {"an empty symbol is a symbol",
       "<instance_geometry url='#g'><bind_material><technique_common><instance_material target='#m'/>"
       "</technique_common></bind_material></instance_geometry>",
       {{"", "m"}},
       "m"},
      {"without bind_material the instance stays, unbound (mended)", "<instance_geometry url='#g'/>", {}, ""},
  };
  for (const Case& c : cases) {
    const DAE_Document doc = Read(Scene("<node id='n'>" + c.instance + "</node>"));
    ASSERT_EQ(doc.sceneNodes.size(), 1u) << c.what;
    EXPECT_EQ(doc.sceneNodes[0].Bindings(), c.bindings) << c.what;
    // ToText prints node id, geometry id and target separated by tabs, with no CRLF; the CRLF in
    // other checks comes from ListToText.
    EXPECT_EQ(doc.sceneNodes[0].ToText(), std::string("n\tg\t") + c.target) << c.what;
  }
}

// In a node library, only the nodes nested inside a top-level node are read. The outer node's
// matrix does not reach "inner", which stays at (0, 0, 0), and its instance "#direct" is dropped.
// Of the two visual scenes, only s2, named by "scene", is read.
TEST(ColladaReadTest, LibraryNodesAndScenesOnTheErrorStream) {
  collada_test::ErrorStream errors;
  const DAE_Document doc = Read(Document(
      "<library_lights/>"
      "<library_nodes><node id='outer'>" +
          Translation(5, 0, 0) +
          "<instance_geometry url='#direct'/>"
          "<node id='inner'><instance_geometry url='#g1'/></node></node></library_nodes>"
          "<library_visual_scenes>"
          "<visual_scene id='s1'><node id='n1'><instance_node url='#inner'/></node></visual_scene>"
          "<visual_scene id='s2'><node id='n2'><instance_geometry url='#g2'><bind_material><technique_common>"
          "<instance_material symbol='x' target='#m'/></technique_common></bind_material></instance_geometry></node>"
          "</visual_scene></library_visual_scenes>"
          "<scene><instance_visual_scene url='#s2'/></scene>",
      "<unit meter='0.01'/>"));
  // The outer library node's own matrix and instances are not read.
  EXPECT_EQ(PlacedOf(doc.libraryNodes), (std::vector<Placed>{{"inner", "g1", {0, 0, 0}}}));
  // Only the visual scene that "scene" chooses is read (mended: every one
  // was), though "scene" comes after it.
  EXPECT_EQ(ListToText(doc.sceneNodes), "n2\tg2\tm\r\n");
  // The stream holds, in order: the unit line, the name of the unread "library_lights", each
  // library node record, each scene node record, then "scene".
  EXPECT_EQ(errors.Written(),
            "0.010000\n"
            "library_lights\n"
            "inner\tg1\t\r\n"
            "n2\tg2\tm\r\n"
            "scene\n");
}

// Every library of a kind is read, its entries after those of the libraries
// before it (mended: a later library replaced an earlier one, and a second
// geometry library dropped the first one's geometry without a word).
TEST(ColladaReadTest, EveryLibraryOfAKindIsRead) {
  // Both copies of each kind of library are read and kept in document order, duplicate ids
  // included: image 'a' appears twice. Geometry g3 holds only lines and is not listed, so only
  // triangle geometries are listed. Each geometry's lines are recorded as unread primitives, for
  // g1 and g3.
  const std::string triangle = collada_test::OneTriangle();
  const std::string lines = "<lines count='1'>" + collada_test::Input("VERTEX", 0) + "<p>0 1</p></lines>";
  const auto effect = collada_test::ColorEffect;
  // Each node carries a translate, which is not applied, a geometry instance, and an instance_node
  // '#lib', which no node library defines.
  auto node = [](const std::string& id, const std::string& url) {
    return "<node id='" + id + "'><translate>1 0 0</translate><instance_geometry url='#" + url +
           "'/><instance_node url='#lib'/></node>";
  };
  collada_test::ErrorStream errors;
  collada_test::CaughtDumps dumps;
  const DAE_Document doc = Read(Document(
      "<library_images><image id='a'><init_from>a.png</init_from></image></library_images>"
      "<library_effects>" + effect("e1", "1 0 0") + "</library_effects>"
      "<library_materials><material id='m1'><instance_effect url='#e1'/></material></library_materials>"
      "<library_geometries>" + collada_test::Geometry("g1", triangle + lines) + "</library_geometries>"
      "<library_nodes><node id='outer1'><node id='in1'><instance_geometry url='#g1'/></node></node></library_nodes>"
      "<library_visual_scenes><visual_scene id='s1'>" + node("n1", "g1") + "</visual_scene></library_visual_scenes>"
      "<library_images><image id='b'><init_from>b.png</init_from></image>"
      "<image id='a'><init_from>second-a.png</init_from></image></library_images>"
      "<library_effects>" + effect("e2", "0 0 1") + "</library_effects>"
      "<library_materials><material id='m2'><instance_effect url='#e2'/></material></library_materials>"
      "<library_geometries>" + collada_test::Geometry("g2", triangle) + collada_test::Geometry("g3", lines) +
      "</library_geometries>"
      "<library_nodes><node id='outer2'><node id='in2'><instance_geometry url='#g2'/></node></node></library_nodes>"
      "<library_visual_scenes><visual_scene id='s2'>" + node("n2", "g2") + node("n3", "g3") +
      "</visual_scene></library_visual_scenes>"));
  EXPECT_EQ(ListToText(doc.images), "a\ta.png\r\nb\tb.png\r\na\tsecond-a.png\r\n");
  EXPECT_EQ(ListToText(doc.effects), "e1\tff0000ff\t\r\ne2\tffff0000\t\r\n");
  EXPECT_EQ(ListToText(doc.materials), "m1\te1\r\nm2\te2\r\n");
  EXPECT_EQ(ListToText(doc.geometries), "g1\r\ng2\r\n");
  EXPECT_EQ(ListToText(doc.libraryNodes), "in1\tg1\t\r\nin2\tg2\t\r\n");
  EXPECT_EQ(ListToText(doc.sceneNodes), "n1\tg1\t\r\nn1\tlib\t\r\nn2\tg2\t\r\nn2\tlib\t\r\nn3\tg3\t\r\nn3\tlib\t\r\n");
  // What is left out, of every library: the primitives not read of each
  // geometry, the transforms (each node's entry) and the instances not followed.
  ASSERT_EQ(doc.unreadPrimitives.size(), 2u);
  EXPECT_EQ(doc.unreadPrimitives[0].geometry, "g1");
  EXPECT_EQ(doc.unreadPrimitives[1].geometry, "g3");
  // One entry per scene node with a translate (n1, n2, n3); the library nodes have none.
  ASSERT_EQ(doc.unapplied.size(), 3u);
  // Each scene node gives two entries, so rows 0 and 1 (n1) point to entry 0, rows 2 and 3 (n2) to
  // entry 1, and rows 4 and 5 (n3) to entry 2.
  for (size_t r = 0; r < doc.sceneNodes.size(); ++r) EXPECT_EQ(doc.sceneNodes[r].Unapplied(), r / 2);
  // The second count is 3, one for each instance_node '#lib', which is not followed.
  EXPECT_EQ(doc.unfollowed.counts, (std::array<uint64_t, 2>{0, 3}));
  // Each library's records on the error stream where the library stands.
  EXPECT_EQ(errors.Written(), "lines\t1\tcount\t1\nin1\tg1\t\r\nn1\tg1\t\r\nn1\tlib\t\r\nlines\t1\tcount\t1\n"
                              "in2\tg2\t\r\nn2\tg2\t\r\nn2\tlib\t\r\nn3\tg3\t\r\nn3\tlib\t\r\n");
  EXPECT_EQ(dumps.dumps().size(), 2u);

  // An empty later library takes nothing away.
  const DAE_Document kept = Read(
      Document("<library_visual_scenes><visual_scene><node id='x'><instance_geometry url='#g'/></node></visual_scene>"
               "</library_visual_scenes><library_visual_scenes/><library_images/>"));
  EXPECT_EQ(ListToText(kept.sceneNodes), "x\tg\t\r\n");
}

// Each reader, given an element of another name, returns its empty result. DAE_ReadNode returns
// nothing even though a node lies inside the element, so readers do not search below an element of
// the wrong name.
TEST(ColladaReadTest, ReadersTakeOnlyTheirElement) {
  const Xml_E other = ParseXml("<other id='x'><node id='n'><instance_geometry url='#g'/></node></other>");
  collada_test::ErrorStream errors;
  EXPECT_EQ(DAE_ReadAsset(other).unit, 1.0);
  EXPECT_TRUE(DAE_ReadImages(other).empty());
  EXPECT_TRUE(DAE_ReadEffects(other).empty());
  EXPECT_TRUE(DAE_ReadMaterials(other).empty());
  EXPECT_TRUE(DAE_ReadLibraryNodes(other).empty());
  EXPECT_TRUE(DAE_ReadVisualScenes(other).empty());
  EXPECT_TRUE(DAE_ReadNode(other).empty());
  EXPECT_TRUE(DAE_ReadInstanceGeometry(other).IsEmptyInstance());
  EXPECT_TRUE(DAE_ReadInstanceNode(other).IsEmptyInstance());
  EXPECT_EQ(errors.Written(), "");  // nothing printed for an element of another name
}

}  // namespace
