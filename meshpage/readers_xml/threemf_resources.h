// The resources of one 3MF "resources" element that triangles refer to by id:
// textures, colours, materials and the texture-coordinate group, read into
// small records and kept in one container with its lookups.
//
//   ThreeMF_Textures textures;
//   textures.Add(ThreeMF_ReadTexture(textureElement));
//   ThreeMF_Color c = ThreeMF_ReadColor(colorElement, textures);   // "tex(5)" finds texture "5"
//   ThreeMF_Resources resources;
//   resources.SetColors({c});
//   int32_t value = resources.GetColor("1").GetColorValue();
//
// Both the early core elements ("texture", "color", "material") and the
// materials-extension elements written with the prefix "m:" ("m:texture2d",
// "m:colorgroup" with "m:color", "m:texture2dgroup" with "m:tex2coord") are
// read. Colours of a colour group take their position in the group as id
// ("0", "1", ...); all colours share one id space. Every lookup finds the
// first record of an id in document order, through an index built once, so
// a file with many colours and many runs stays linear. A triangle's property
// group id finds its texture-coordinate group the same way; an id that names
// none finds the last group read.
//
// Colour values hold red in the low byte, then green, blue and alpha. Colour
// texts are "#RRGGBB" (alpha 255) or "#RRGGBBAA"; any other text, shorter or
// not hexadecimal, gives the default 0x00FFFFFF (white, alpha 0).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"
#include "meshpage/model/vectors.h"
#include "meshpage/readers_xml/name_value.h"

// The colour value when no colour is found.
inline constexpr int32_t kThreeMfDefaultColor = 0x00FFFFFF;

// The colour value of a colour text; kThreeMfDefaultColor unless the text is
// "#" and six or eight hexadecimal digits.
int32_t ThreeMF_ColorFromText(std::string_view text);

class ThreeMF_Color {
 public:
  ThreeMF_Color() = default;
  ThreeMF_Color(const Text& id, int32_t value, const Text& text) : id_(id), value_(value), text_(text) {}

  const Text& GetId() const { return id_; }
  int32_t GetColorValue() const { return value_; }
  // The path of the texture the colour refers to; empty for a plain colour.
  const Text& GetText() const { return text_; }
  bool SetId(const Text& id) {
    id_ = id;
    return true;
  }
  bool SetColorValue(int32_t value) {
    value_ = value;
    return true;
  }
  bool SetText(const Text& text) {
    text_ = text;
    return true;
  }

 private:
  Text id_;
  int32_t value_ = kThreeMfDefaultColor;
  Text text_;
};

class ThreeMF_Material {
 public:
  ThreeMF_Material() = default;
  ThreeMF_Material(const Text& id, const Text& colorId, const Text& name) : id_(id), colorId_(colorId), name_(name) {}

  const Text& GetId() const { return id_; }
  const Text& GetColorId() const { return colorId_; }
  const Text& GetName() const { return name_; }
  bool SetId(const Text& id) {
    id_ = id;
    return true;
  }
  bool SetColorId(const Text& colorId) {
    colorId_ = colorId;
    return true;
  }
  bool SetName(const Text& name) {
    name_ = name;
    return true;
  }

 private:
  Text id_;
  Text colorId_;
  Text name_;
};

class ThreeMF_Tex2dGroup {
 public:
  const Text& GetId() const { return id_; }
  // The (u, v) of every "m:tex2coord", in document order.
  const std::vector<Vec2d>& GetUVs() const { return uvs_; }
  // The path of the texture "texid" names; empty when none.
  const Text& GetTexturePath() const { return texturePath_; }
  bool SetId(const Text& id) {
    id_ = id;
    return true;
  }
  bool SetUVs(std::vector<Vec2d> uvs) {
    uvs_ = std::move(uvs);
    return true;
  }
  bool SetTexturePath(const Text& path) {
    texturePath_ = path;
    return true;
  }

 private:
  Text id_;
  std::vector<Vec2d> uvs_;
  Text texturePath_;
};

namespace threemf_detail {
// Hashes texts and views alike, so lookups take attribute values as views.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
// Position of the first record of each id.
using FirstOfId = std::unordered_map<std::string, size_t, TextHash, std::equal_to<>>;
}  // namespace threemf_detail

// The textures read so far, in document order, with the first path of each id.
class ThreeMF_Textures {
 public:
  void Add(const NameValue& texture);
  // The path of the first texture with that id; null when there is none.
  const Text* PathOf(std::string_view id) const;
  const std::vector<NameValue>& List() const { return list_; }

 private:
  std::vector<NameValue> list_;
  threemf_detail::FirstOfId first_;
};

class ThreeMF_Resources {
 public:
  // The colour of the first material with that id (GetColor of its "colorid");
  // the default record when no material has it.
  const ThreeMF_Color& MaterialColor(std::string_view materialId) const;
  // The first colour with that id; else a record with an empty id, the
  // default colour value and an empty text.
  const ThreeMF_Color& GetColor(std::string_view colorId) const;
  bool SetTextures(std::vector<NameValue> textures);
  bool SetColors(std::vector<ThreeMF_Color> colors);
  bool SetMaterials(std::vector<ThreeMF_Material> materials);
  // Appends a texture-coordinate group, in document order.
  bool AddTex2dGroup(ThreeMF_Tex2dGroup group);
  const std::vector<NameValue>& GetTextures() const { return textures_; }
  const std::vector<ThreeMF_Color>& GetColors() const { return colors_; }
  const std::vector<ThreeMF_Material>& GetMaterials() const { return materials_; }
  const std::vector<ThreeMF_Tex2dGroup>& GetTex2dGroups() const { return groups_; }
  // The first texture-coordinate group with that id; else the last group
  // added; an empty group when there is none.
  const ThreeMF_Tex2dGroup& Tex2dGroupOf(std::string_view groupId) const;
  // A base material group ("basematerials") of that id, whose colours the
  // reader does not read; an empty id names none.
  void AddBaseMaterials(std::string_view id);
  bool IsBaseMaterials(std::string_view id) const;

 private:
  std::vector<NameValue> textures_;
  std::vector<ThreeMF_Color> colors_;
  std::vector<ThreeMF_Material> materials_;
  std::vector<ThreeMF_Tex2dGroup> groups_;
  threemf_detail::FirstOfId colorIndex_;
  threemf_detail::FirstOfId materialIndex_;
  threemf_detail::FirstOfId groupIndex_;
  threemf_detail::FirstOfId baseIndex_;
};

// "id" and "path" as written (empty when absent); the element's name is not tested.
NameValue ThreeMF_ReadTexture(const Xml_E& element);
// A "color": "#..." gives its colour value; any other non-empty value (such as
// "tex(5)") drops its first three characters and every enclosing bracket pair,
// and names a texture of the list, whose path becomes the text.
ThreeMF_Color ThreeMF_ReadColor(const Xml_E& element, const ThreeMF_Textures& textures);
// "id", "colorid" and "name".
ThreeMF_Material ThreeMF_ReadMaterial(const Xml_E& element);
// Every "m:color" child whose "color" starts with "#", ids "0", "1", ... by position.
std::vector<ThreeMF_Color> ThreeMF_ReadColorGroup(const Xml_E& element);
// The "u", "v" of every child of that name (missing or unreadable values read as 0).
std::vector<Vec2d> ThreeMF_ReadUVs(const Xml_E& element, const Text& childName);
// Every "m:tex2coord" child's (u, v); "id"; the path of the texture "texid" names.
ThreeMF_Tex2dGroup ThreeMF_ReadTex2dGroup(const Xml_E& element, const ThreeMF_Textures& textures);
