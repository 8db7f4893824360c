/*
 * Resources of a 3MF model part looked up by id: colours, materials, texture-coordinate groups,
 * textures and base material groups are kept in lists, each with a hash index built when the list
 * is set or grown, and every lookup goes through that index. A material's colour is found through
 * its colour id, and a colour value is read either as "#" hex or as a texture reference resolved
 * through the textures. An id that names nothing gives a shared default colour rather than
 * failing.
 */
#include "meshpage/readers_xml/threemf_resources.h"

#include <utility>

#include "lib/parse/chars.h"
#include "lib/text/strings.h"
#include "meshpage/io/parse_helpers.h"

namespace {

// Keeps the first position of each id.
template <class List, class IdOf>
threemf_detail::FirstOfId IndexFirst(const List& list, IdOf idOf) {
  // emplace leaves an existing key alone, so a repeated id keeps the position of its first entry
  // and later ones are only reachable through the list.
  threemf_detail::FirstOfId index;
  index.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) index.emplace(idOf(list[i]), i);
  return index;
}

const ThreeMF_Color& DefaultColor() {
  static const ThreeMF_Color none;
  return none;
}

}  // namespace

int32_t ThreeMF_ColorFromText(std::string_view text) {
  // Only "#RRGGBB" or "#RRGGBBAA" are read; any other length, or a missing "#", gives the default
  // colour.
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return kThreeMfDefaultColor;
  // Alpha defaults to opaque, so a seven-character text leaves channel 3 at 255.
  uint32_t channels[4] = {0, 0, 0, 255};
  // The loop reads three pairs for seven characters and four for nine, stopping once 1 + 2 * pair
  // reaches the size.
  for (size_t pair = 0; 1 + 2 * pair < text.size(); ++pair) {
    const int high = HexDigitValue(text[1 + 2 * pair]), low = HexDigitValue(text[2 + 2 * pair]);
    if (high < 0 || low < 0) return kThreeMfDefaultColor;
    channels[pair] = static_cast<uint32_t>(high * 16 + low);
  }
  // The first pair lands in the lowest byte: "#FF0000" gives channels {255, 0, 0, 255}, which pack
  // to 0xFF0000FF.
  return static_cast<int32_t>(channels[0] | channels[1] << 8 | channels[2] << 16 | channels[3] << 24);
}

void ThreeMF_Textures::Add(const NameValue& texture) {
  // As with IndexFirst, a repeated texture id keeps pointing at its first entry.
  first_.emplace(texture.GetName(), list_.size());
  list_.push_back(texture);
}

const Text* ThreeMF_Textures::PathOf(std::string_view id) const {
  const auto it = first_.find(id);
  return it == first_.end() ? nullptr : &list_[it->second].GetValue();
}

const ThreeMF_Color& ThreeMF_Resources::GetColor(std::string_view colorId) const {
  const auto it = colorIndex_.find(colorId);
  return it == colorIndex_.end() ? DefaultColor() : colors_[it->second];
}

const ThreeMF_Color& ThreeMF_Resources::MaterialColor(std::string_view materialId) const {
  const auto it = materialIndex_.find(materialId);
  // A material whose colour id names no colour also ends at the default, through GetColor.
  return it == materialIndex_.end() ? DefaultColor() : GetColor(materials_[it->second].GetColorId());
}

bool ThreeMF_Resources::SetTextures(std::vector<NameValue> textures) {
  textures_ = std::move(textures);
  return true;
}

bool ThreeMF_Resources::SetColors(std::vector<ThreeMF_Color> colors) {
  colors_ = std::move(colors);
  colorIndex_ = IndexFirst(colors_, [](const ThreeMF_Color& c) { return c.GetId(); });
  return true;
}

bool ThreeMF_Resources::SetMaterials(std::vector<ThreeMF_Material> materials) {
  materials_ = std::move(materials);
  materialIndex_ = IndexFirst(materials_, [](const ThreeMF_Material& m) { return m.GetId(); });
  return true;
}

bool ThreeMF_Resources::AddTex2dGroup(ThreeMF_Tex2dGroup group) {
  groupIndex_.emplace(group.GetId(), groups_.size());
  groups_.push_back(std::move(group));
  return true;
}

const ThreeMF_Tex2dGroup& ThreeMF_Resources::Tex2dGroupOf(std::string_view groupId) const {
  static const ThreeMF_Tex2dGroup none;
  // With no groups at all, a shared empty group is returned.
  if (groups_.empty()) return none;
  const auto it = groupIndex_.find(groupId);
  // An id that names no group falls back to the last group added.
  return it == groupIndex_.end() ? groups_.back() : groups_[it->second];
}

void ThreeMF_Resources::AddBaseMaterials(std::string_view id) {
  // Only membership is kept; the mapped value is unused, and an empty id is never recorded.
  if (!id.empty()) baseIndex_.emplace(std::string(id), 0);
}

bool ThreeMF_Resources::IsBaseMaterials(std::string_view id) const { return baseIndex_.find(id) != baseIndex_.end(); }

NameValue ThreeMF_ReadTexture(const Xml_E& element) {
  return NameValue(Text(element.AttributeView("id")), Text(element.AttributeView("path")));
}

ThreeMF_Color ThreeMF_ReadColor(const Xml_E& element, const ThreeMF_Textures& textures) {
  ThreeMF_Color color(Text(element.AttributeView("id")), kThreeMfDefaultColor, Text());
  const std::string_view value = element.AttributeView("value");
  if (value.empty()) return color;
  if (value[0] == '#') {
    color.SetColorValue(ThreeMF_ColorFromText(value));
  } else {
    // A texture reference such as tex(5).
    const Text id = StripBracketPairs(Text(value.size() > 3 ? value.substr(3) : std::string_view()));
    if (const Text* path = textures.PathOf(id)) color.SetText(*path);
  }
  return color;
}

ThreeMF_Material ThreeMF_ReadMaterial(const Xml_E& element) {
  return ThreeMF_Material(Text(element.AttributeView("id")), Text(element.AttributeView("colorid")),
                          Text(element.AttributeView("name")));
}

std::vector<ThreeMF_Color> ThreeMF_ReadColorGroup(const Xml_E& element) {
  std::vector<ThreeMF_Color> colors;
  for (const Xml_E& child : element.Children()) {
    if (child.Name() != "m:color") continue;
    const std::string_view text = child.AttributeView("color");
    // Entries without a "#" colour are skipped and take no id, so ids number only the kept
    // colours: "0", "1", ... in order.
    if (text.empty() || text[0] != '#') continue;
    colors.emplace_back(std::to_string(colors.size()), ThreeMF_ColorFromText(text), Text());
  }
  return colors;
}

std::vector<Vec2d> ThreeMF_ReadUVs(const Xml_E& element, const Text& childName) {
  std::vector<Vec2d> uvs;
  for (const Xml_E& child : element.Children()) {
    if (child.Name() != childName) continue;
    std::string_view u, v;
    for (const Xml_Attribute& a : child.Attributes()) {
      // If "u" or "v" is written twice, the last one counts.
      if (a.Name() == "u") u = a.Value();
      else if (a.Name() == "v") v = a.Value();
    }
    uvs.emplace_back(ReadDouble(u), ReadDouble(v));
  }
  return uvs;
}

ThreeMF_Tex2dGroup ThreeMF_ReadTex2dGroup(const Xml_E& element, const ThreeMF_Textures& textures) {
  ThreeMF_Tex2dGroup group;
  group.SetUVs(ThreeMF_ReadUVs(element, "m:tex2coord"));
  group.SetId(Text(element.AttributeView("id")));
  if (const Text* path = textures.PathOf(element.AttributeView("texid"))) group.SetTexturePath(*path);
  return group;
}
