#include "meshpage/readers_xml/threemf_compact.h"

#include <utility>

#include "meshpage/io/parse_helpers.h"

namespace {

// The triangle attributes kept, "colorid" and "p1" sharing one slot.
enum Slot { kV1, kV2, kV3, kCv1, kCv2, kCv3, kPid, kColor, kP2, kP3, kSlotCount, kNoSlot = kSlotCount };

Slot SlotOf(std::string_view name) {
  switch (name.size()) {
    case 2:
      if (name[0] == 'v') return name[1] == '1' ? kV1 : name[1] == '2' ? kV2 : name[1] == '3' ? kV3 : kNoSlot;
      if (name[0] == 'p') return name[1] == '1' ? kColor : name[1] == '2' ? kP2 : name[1] == '3' ? kP3 : kNoSlot;
      return kNoSlot;
    case 3:
      if (name == "pid") return kPid;
      if (name[0] == 'c' && name[1] == 'v')
        return name[2] == '1' ? kCv1 : name[2] == '2' ? kCv2 : name[2] == '3' ? kCv3 : kNoSlot;
      return kNoSlot;
    case 7:
      return name == "colorid" ? kColor : kNoSlot;
    default:
      return kNoSlot;
  }
}

constexpr std::string_view kVertex = "vertex";
constexpr std::string_view kTriangle = "triangle";

}  // namespace

void ThreeMF_TriangleAttributes::Add(std::string_view name, std::string_view value) {
  const Slot slot = SlotOf(name);
  if (slot != kNoSlot) text_[slot] = value;
}

ThreeMF_TriangleRecord ThreeMF_TriangleAttributes::Record() const {
  ThreeMF_TriangleRecord r;
  for (int c = 0; c < 3; ++c) {
    if (text_[kV1 + c].empty()) continue;
    const int32_t v = ReadInt32(text_[kV1 + c]);
    r.vertex[c] = v < 0 ? -2 : v;
  }
  r.pid = text_[kPid];
  r.color = text_[kColor];
  r.p2 = !text_[kP2].empty();
  // With "p2" the corners' texture coordinates are p1 (the colour slot), p2, p3.
  const std::string_view tex[3] = {r.p2 ? text_[kColor] : text_[kCv1], r.p2 ? text_[kP2] : text_[kCv2],
                                   r.p2 ? text_[kP3] : text_[kCv3]};
  for (int c = 0; c < 3; ++c) r.texture[c] = tex[c].empty() ? kThreeMfNoTexture : ReadInt32(tex[c]);
  return r;
}

void ThreeMF_VertexAttributes::Add(std::string_view name, std::string_view value) {
  if (name.size() != 1) return;
  if (name[0] == 'x') text_[0] = value;
  else if (name[0] == 'y') text_[1] = value;
  else if (name[0] == 'z') text_[2] = value;
}

Vec3d ThreeMF_VertexAttributes::Point() const {
  return Vec3d(ReadDouble(text_[0]), ReadDouble(text_[1]), ReadDouble(text_[2]));
}

ThreeMF_TriangleRecord ThreeMF_Compact::Record(size_t k) const {
  const Triangle& t = triangles[k];
  const Style& style = styles[t.style];
  ThreeMF_TriangleRecord r;
  for (int c = 0; c < 3; ++c) r.vertex[c] = t.vertex[c];
  if (k < textures.size())
    for (int c = 0; c < 3; ++c) r.texture[c] = textures[k][static_cast<size_t>(c)];
  r.pid = style.pid;
  r.color = style.color;
  r.p2 = style.p2;
  return r;
}

bool ThreeMF_Compactor::Take(Xml_E&, Xml_E&) { return false; }

uint32_t ThreeMF_Compactor::StyleOf(const ThreeMF_TriangleRecord& record) {
  std::string key = std::to_string(record.pid.size()) + ':';
  key.append(record.pid).append(record.color).push_back(record.p2 ? '1' : '0');
  const auto [it, fresh] = styleIndex_.try_emplace(std::move(key), static_cast<uint32_t>(lists.styles.size()));
  if (fresh) lists.styles.push_back({std::string(record.pid), std::string(record.color), record.p2});
  return it->second;
}

size_t ThreeMF_Compactor::TakeText(std::string_view text, size_t at, Xml_E& parent) {
  constexpr size_t npos = std::string_view::npos;
  const Text& parentName = parent.Name();
  const bool inVertices = parentName == "vertices";
  if (!inVertices && parentName != "triangles") return npos;
  const size_t last = ReadPlainTag(text, at, tag_);
  if (last == npos || !tag_.empty) return npos;
  if (inVertices) {
    if (tag_.name != kVertex) return npos;
    ThreeMF_VertexAttributes point;
    for (size_t k = 0; k < tag_.attributeCount; ++k) point.Add(tag_.attributeNames[k], tag_.attributeValues[k]);
    lists.vertices.push_back(point.Point());
    lists.vertexRuns.Extend(parent, lists.vertices.size());
    return last;
  }
  if (tag_.name != kTriangle) return npos;
  ThreeMF_TriangleAttributes attributes;
  for (size_t k = 0; k < tag_.attributeCount; ++k) attributes.Add(tag_.attributeNames[k], tag_.attributeValues[k]);
  const ThreeMF_TriangleRecord r = attributes.Record();
  const bool textured = r.texture[0] != kThreeMfNoTexture || r.texture[1] != kThreeMfNoTexture ||
                        r.texture[2] != kThreeMfNoTexture;
  if (textured || !lists.textures.empty()) {
    lists.textures.resize(lists.triangles.size(), {kThreeMfNoTexture, kThreeMfNoTexture, kThreeMfNoTexture});
    lists.textures.push_back({r.texture[0], r.texture[1], r.texture[2]});
  }
  lists.triangles.push_back({{r.vertex[0], r.vertex[1], r.vertex[2]}, StyleOf(r)});
  lists.triangleRuns.Extend(parent, lists.triangles.size());
  return last;
}
