// 3MF resources: colour texts, texture references in colours, colour groups
// and their position ids, materials, the texture-coordinate group, and the
// container's first-of-id lookups.
#include "meshpage/readers_xml/threemf_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshpage/readers_xml/xml_parser.h"

namespace {

// Adds the pairs in order and keeps duplicates, so a test can show which of two textures with one
// id a lookup finds.
ThreeMF_Textures Textures(const std::vector<std::pair<std::string, std::string>>& idPaths) {
  ThreeMF_Textures textures;
  for (const auto& [id, path] : idPaths) textures.Add(NameValue(id, path));
  return textures;
}

TEST(ThreeMfResourcesTest, ColourTexts) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  // Texts are #RRGGBB or #RRGGBBAA and come back with red in the low byte and alpha in the high
  // one. "#12345678" gives 0x78563412; without alpha the alpha byte is FF, so "#0a0B0c" gives
  // 0xFF0C0B0A. Hex digits are read in either case.
  const Case cases[] = {
      {"#FF0000", 0xFF0000FF},      // red, opaque
      {"#00FF0080", 0x8000FF00},    // green, alpha 0x80
      {"#FFFFFF", 0xFFFFFFFF},      // -1: no colour for the model core
      {"#0a0B0c", 0xFF0C0B0A},
      {"#12345678", 0x78563412},
      // Anything else is the default (mended: short texts were read past their end).
      {"#F00", 0x00FFFFFF},
      {"#", 0x00FFFFFF},
      {"", 0x00FFFFFF},
      {"#FF00", 0x00FFFFFF},
      {"#FF00000", 0x00FFFFFF},
      {"#FF0000001", 0x00FFFFFF},
      {"#GG0000", 0x00FFFFFF},
      {"#FF 000", 0x00FFFFFF},
      {"#-F0000", 0x00FFFFFF},
      {"FF0000", 0x00FFFFFF},
  };
  // The cast compares the result bit for bit with the unsigned literals above.
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(ThreeMF_ColorFromText(c.text)), c.value) << "'" << c.text << "'";
}

TEST(ThreeMfResourcesTest, ColorElements) {
  // Texture id "2" appears twice, and the first, "tex/two.png", is the one the cases expect.
  const ThreeMF_Textures textures = Textures({{"2", "tex/two.png"}, {"5", "five.png"}, {"2", "second.png"}});
  struct Case {
    const char* element;
    const char* id;
    uint32_t value;
    const char* text;
  };
  // A value is looked up as a texture after its first three characters, with matching bracket
  // pairs around the id removed. So "tex({<5>})" and even "xyz5" name texture 5. Such a colour
  // keeps the default value, and a missing id attribute reads as "".
  const Case cases[] = {
      {"<color id='1' value='#FF0000'/>", "1", 0xFF0000FF, ""},
      {"<color id='1'/>", "1", 0x00FFFFFF, ""},
      {"<color value='#00FF00'/>", "", 0xFF00FF00, ""},
      {"<color id='3' value='tex(2)'/>", "3", 0x00FFFFFF, "tex/two.png"},  // the first texture "2"
      {"<color id='3' value='tex(5)'/>", "3", 0x00FFFFFF, "five.png"},
      {"<color id='3' value='tex((2))'/>", "3", 0x00FFFFFF, "tex/two.png"},
      {"<color id='3' value='tex([2])'/>", "3", 0x00FFFFFF, "tex/two.png"},
      {"<color id='3' value='tex({&lt;5&gt;})'/>", "3", 0x00FFFFFF, "five.png"},
      {"<color id='3' value='tex(2]'/>", "3", 0x00FFFFFF, ""},   // unmatched: no texture
      {"<color id='3' value='tex(9)'/>", "3", 0x00FFFFFF, ""},   // no such texture
      {"<color id='3' value='ab'/>", "3", 0x00FFFFFF, ""},       // shorter than "tex"
      {"<color id='3' value='xyz5'/>", "3", 0x00FFFFFF, "five.png"},  // any three characters go
  };
  for (const Case& c : cases) {
    const ThreeMF_Color color = ThreeMF_ReadColor(ParseXml(c.element), textures);
    EXPECT_EQ(color.GetId(), c.id) << c.element;
    EXPECT_EQ(static_cast<uint32_t>(color.GetColorValue()), c.value) << c.element;
    EXPECT_EQ(color.GetText(), c.text) << c.element;
  }
}

TEST(ThreeMfResourcesTest, ColourGroupsTakePositionIds) {
  // Ids are positions among the kept entries only, counted from "0", so skipped elements leave no
  // gap.
  const std::vector<ThreeMF_Color> group = ThreeMF_ReadColorGroup(ParseXml(
      "<m:colorgroup id='7'><m:color color='#FF0000'/><m:color color=''/><m:color color='red'/><m:color/>"
      "<color color='#123456'/><m:color color='#F00'/><m:color color='#0000FF80'/></m:colorgroup>"));
  ASSERT_EQ(group.size(), 3u);  // empty, unmarked and other elements skipped; a bad text is still a colour
  EXPECT_EQ(group[0].GetId(), "0");
  EXPECT_EQ(static_cast<uint32_t>(group[0].GetColorValue()), 0xFF0000FFu);
  EXPECT_EQ(group[1].GetId(), "1");
  EXPECT_EQ(static_cast<uint32_t>(group[1].GetColorValue()), 0x00FFFFFFu);
  EXPECT_EQ(group[2].GetId(), "2");
  // "#0000FF80" is blue with alpha 0x80, which gives 0x80FF0000.
  EXPECT_EQ(static_cast<uint32_t>(group[2].GetColorValue()), 0x80FF0000u);
  EXPECT_EQ(group[2].GetText(), "");

  // Two groups of two share one id space; the first "1" is the first group's.
  std::vector<ThreeMF_Color> colors;
  // Each call starts its ids again at "0".
  for (const char* g : {"<m:colorgroup><m:color color='#010101'/><m:color color='#020202'/></m:colorgroup>",
                        "<m:colorgroup><m:color color='#030303'/><m:color color='#040404'/></m:colorgroup>"})
    for (const ThreeMF_Color& c : ThreeMF_ReadColorGroup(ParseXml(g))) colors.push_back(c);
  std::vector<std::string> ids;
  for (const ThreeMF_Color& c : colors) ids.push_back(c.GetId());
  EXPECT_EQ(ids, (std::vector<std::string>{"0", "1", "0", "1"}));
  ThreeMF_Resources resources;
  resources.SetColors(colors);
  EXPECT_EQ(static_cast<uint32_t>(resources.GetColor("1").GetColorValue()), 0xFF020202u);
  EXPECT_EQ(static_cast<uint32_t>(resources.GetColor("0").GetColorValue()), 0xFF010101u);
}

TEST(ThreeMfResourcesTest, LookupsFindTheFirstOfAnIdOrTheDefault) {
  ThreeMF_Resources resources;
  // Colour "1" appears twice, and lookups must give the first, 0x11.
  resources.SetColors({ThreeMF_Color("1", 0x11, ""), ThreeMF_Color("2", 0x22, "wood.png"), ThreeMF_Color("1", 0x33, "")});
  // MaterialColor finds the first material of a name, then the colour of its colorid. "m" leads to
  // colour "2" and "n" to the unknown "9"; the later "m" is never reached.
  resources.SetMaterials({ThreeMF_Material("m", "2", "wood"), ThreeMF_Material("n", "9", "none"),
                          ThreeMF_Material("m", "1", "later")});
  struct Case {
    const char* what;
    const ThreeMF_Color& color;
    int32_t value;
    const char* text;
    const char* id;
  };
  // The default colour carries an empty id and an empty text, whether the colour id or the
  // material is what is missing.
  const Case cases[] = {
      {"first of two", resources.GetColor("1"), 0x11, "", "1"},
      {"with texture", resources.GetColor("2"), 0x22, "wood.png", "2"},
      {"unknown", resources.GetColor("3"), kThreeMfDefaultColor, "", ""},
      {"empty id", resources.GetColor(""), kThreeMfDefaultColor, "", ""},
      {"material", resources.MaterialColor("m"), 0x22, "wood.png", "2"},
      {"material, colour unknown", resources.MaterialColor("n"), kThreeMfDefaultColor, "", ""},
      {"no material", resources.MaterialColor("x"), kThreeMfDefaultColor, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.color.GetColorValue(), c.value) << c.what;
    EXPECT_EQ(c.color.GetText(), c.text) << c.what;
    EXPECT_EQ(c.color.GetId(), c.id) << c.what;
  }
  // The container is a value: a copy answers the same.
  const ThreeMF_Resources copy = resources;
  EXPECT_EQ(copy.GetColor("2").GetText(), "wood.png");
  EXPECT_EQ(copy.MaterialColor("m").GetColorValue(), 0x22);
}

TEST(ThreeMfResourcesTest, TexturesMaterialsAndTheCoordinateGroup) {
  // A texture reads as a pair: its id as the name and its path as the value, both empty when
  // absent.
  const NameValue texture = ThreeMF_ReadTexture(ParseXml("<m:texture2d id='4' path='/3D/Tex/a.png' contenttype='x'/>"));
  EXPECT_EQ(texture.GetName(), "4");
  EXPECT_EQ(texture.GetValue(), "/3D/Tex/a.png");
  const NameValue bare = ThreeMF_ReadTexture(ParseXml("<texture/>"));
  EXPECT_EQ(bare.GetName(), "");
  EXPECT_EQ(bare.GetValue(), "");

  const ThreeMF_Material material = ThreeMF_ReadMaterial(ParseXml("<material id='1' colorid='5' name='steel'/>"));
  EXPECT_EQ(material.GetId(), "1");
  EXPECT_EQ(material.GetColorId(), "5");
  EXPECT_EQ(material.GetName(), "steel");

  const ThreeMF_Textures textures = Textures({{"4", "a.png"}});
  // Only prefixed tex2coord children are read. A missing u reads as 0 and "1e-1" as 0.1, giving
  // three UVs from four elements.
  const ThreeMF_Tex2dGroup group = ThreeMF_ReadTex2dGroup(
      ParseXml("<m:texture2dgroup id='8' texid='4'><m:tex2coord u='0.5' v='1'/><m:tex2coord v='0.25'/>"
               "<m:tex2coord u='x' v='1e-1' u='2'/><tex2coord u='9' v='9'/></m:texture2dgroup>"),
      textures);
  EXPECT_EQ(group.GetId(), "8");
  EXPECT_EQ(group.GetTexturePath(), "a.png");
  EXPECT_EQ(group.GetUVs(), (std::vector<Vec2d>{{0.5, 1}, {0, 0.25}, {2, 0.1}}));
  // A texid with no matching texture leaves the path empty.
  EXPECT_EQ(ThreeMF_ReadTex2dGroup(ParseXml("<m:texture2dgroup texid='5'/>"), textures).GetTexturePath(), "");
}

// Groups by id: the first of an id; an id of none, the last group; no
// group at all, an empty one.
TEST(ThreeMfResourcesTest, TextureCoordinateGroupsById) {
  ThreeMF_Resources r;
  // With no groups added, every id yields one shared empty group, so the two addresses match.
  EXPECT_EQ(&r.Tex2dGroupOf("1"), &r.Tex2dGroupOf(""));
  EXPECT_TRUE(r.Tex2dGroupOf("1").GetUVs().empty());
  EXPECT_EQ(r.Tex2dGroupOf("1").GetTexturePath(), "");
  const ThreeMF_Textures textures = Textures({{"1", "a.png"}, {"2", "b.png"}, {"3", "c.png"}});
  // Two groups share the id "g", and the last one has no id.
  for (const char* xml : {"<m:texture2dgroup id='g' texid='1'/>", "<m:texture2dgroup id='h' texid='2'/>",
                          "<m:texture2dgroup id='g' texid='3'/>", "<m:texture2dgroup texid='3'/>"})
    r.AddTex2dGroup(ThreeMF_ReadTex2dGroup(ParseXml(xml), textures));
  ASSERT_EQ(r.GetTex2dGroups().size(), 4u);
  // The first "g" wins, pointing at texture 1.
  EXPECT_EQ(r.Tex2dGroupOf("g").GetTexturePath(), "a.png");
  EXPECT_EQ(r.Tex2dGroupOf("h").GetTexturePath(), "b.png");
  // An unknown id and an empty id both fall back to the last group added.
  EXPECT_EQ(&r.Tex2dGroupOf("x"), &r.GetTex2dGroups().back());
  EXPECT_EQ(&r.Tex2dGroupOf(""), &r.GetTex2dGroups().back());
}

}  // namespace
