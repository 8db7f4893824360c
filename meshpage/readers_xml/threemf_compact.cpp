#include "meshpage/readers_xml/threemf_compact.h"

#include <algorithm>
#include <utility>

#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/parallel_blocks.h"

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

// The key of a style in an index of styles.
std::string StyleKey(std::string_view pid, std::string_view color, bool p2) {
  std::string key = std::to_string(pid.size()) + ':';
  key.append(pid).append(color).push_back(p2 ? '1' : '0');
  return key;
}

// The first "<" in text[from, limit), else limit.
size_t LtBefore(std::string_view text, size_t from, size_t limit) {
  if (from >= limit) return limit;
  const size_t lt = text.substr(0, limit).find('<', from);
  return lt == std::string_view::npos ? limit : lt;
}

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
  // A missing attribute's view is null; a given one, even empty, is not.
  const auto coordinate = [](std::string_view t) { return t.data() ? ReadCoordinate(t) : 0.0; };
  return Vec3d(coordinate(text_[0]), coordinate(text_[1]), coordinate(text_[2]));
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

struct ThreeMF_Compactor::Block {
  // A style as the block's triangles name it, in the text.
  struct Style {
    std::string_view pid, color;
    bool p2 = false;
  };

  size_t cut = 0;    // tags starting from the first "<" here on
  size_t limit = 0;  // up to here: later tags belong to later blocks
  size_t begin = 0;  // the "<" of its first tag, else limit
  size_t next = 0;   // the "<" where it stopped early, else limit
  size_t last = 0;   // the ">" of its last tag taken (npos: none)
  std::vector<Vec3d> vertices;
  std::vector<ThreeMF_Compact::Triangle> triangles;  // styles into styles
  // The texture indices from the first textured triangle (firstTextured) on.
  std::vector<std::array<int64_t, 3>> textures;
  size_t firstTextured = 0;
  std::vector<Style> styles;
  std::unordered_map<std::string, uint32_t> styleIndex;
  // Where the joined lists take its items, and its styles' numbers there.
  size_t offset = 0;
  std::vector<uint32_t> styleMap;

  bool Early() const { return next < limit; }
  void Read(std::string_view text, bool inVertices);

 private:
  uint32_t StyleOf(const ThreeMF_TriangleRecord& r);
};

uint32_t ThreeMF_Compactor::Block::StyleOf(const ThreeMF_TriangleRecord& r) {
  // Triangles in a row nearly always share their style.
  if (!styles.empty() && !triangles.empty()) {
    const Style& s = styles[triangles.back().style];
    if (s.pid == r.pid && s.color == r.color && s.p2 == r.p2) return triangles.back().style;
  }
  const auto [it, fresh] = styleIndex.try_emplace(StyleKey(r.pid, r.color, r.p2), static_cast<uint32_t>(styles.size()));
  if (fresh) styles.push_back({r.pid, r.color, r.p2});
  return it->second;
}

void ThreeMF_Compactor::Block::Read(std::string_view text, bool inVertices) {
  constexpr size_t npos = std::string_view::npos;
  vertices.clear();
  triangles.clear();
  textures.clear();
  firstTextured = 0;
  if (!styles.empty()) {
    styles.clear();
    // A fresh index: clearing one keeps its buckets, which a block with
    // many styles would leave for every later block to clear again.
    styleIndex = {};
  }
  last = npos;
  const std::string_view name = inVertices ? kVertex : kTriangle;
  XmlPlainTag tag;
  begin = LtBefore(text, cut, limit);
  size_t p = begin;
  for (; p < limit; p = LtBefore(text, last + 1, limit)) {
    const size_t end = ReadPlainTag(text, p, tag);
    if (end == npos || !tag.empty || tag.name != name) break;
    last = end;
    if (inVertices) {
      ThreeMF_VertexAttributes point;
      for (size_t k = 0; k < tag.attributeCount; ++k) point.Add(tag.attributeNames[k], tag.attributeValues[k]);
      vertices.push_back(point.Point());
      continue;
    }
    ThreeMF_TriangleAttributes attributes;
    for (size_t k = 0; k < tag.attributeCount; ++k) attributes.Add(tag.attributeNames[k], tag.attributeValues[k]);
    const ThreeMF_TriangleRecord r = attributes.Record();
    const bool textured = r.texture[0] != kThreeMfNoTexture || r.texture[1] != kThreeMfNoTexture ||
                          r.texture[2] != kThreeMfNoTexture;
    if (textured && textures.empty()) firstTextured = triangles.size();
    if (textured || !textures.empty()) textures.push_back({r.texture[0], r.texture[1], r.texture[2]});
    triangles.push_back({{r.vertex[0], r.vertex[1], r.vertex[2]}, StyleOf(r)});
  }
  next = p;
}

ThreeMF_Compactor::ThreeMF_Compactor(size_t blockBytes) : blockBytes_(std::max<size_t>(blockBytes, 1)) {}
ThreeMF_Compactor::~ThreeMF_Compactor() = default;

bool ThreeMF_Compactor::Take(Xml_E&, Xml_E&) { return false; }

uint32_t ThreeMF_Compactor::StyleOf(std::string_view pid, std::string_view color, bool p2) {
  const auto [it, fresh] = styleIndex_.try_emplace(StyleKey(pid, color, p2), static_cast<uint32_t>(lists.styles.size()));
  if (fresh) lists.styles.push_back({std::string(pid), std::string(color), p2});
  return it->second;
}

namespace {

// Room for needed items, and for as many more per byte of the text after
// the wave as the wave held per byte (so bounded by the bytes present): a
// big list grows once or twice instead of by doubling, and never by less.
template <class List>
void MakeRoom(List& list, size_t needed, size_t waveItems, size_t waveBytes, size_t bytesAfter) {
  if (list.capacity() >= needed) return;
  waveBytes = std::max<size_t>(waveBytes, 1);
  const size_t ahead = waveItems / waveBytes * bytesAfter + waveItems % waveBytes * bytesAfter / waveBytes;
  list.reserve(std::max(needed + ahead, 2 * list.capacity()));
}

}  // namespace

void ThreeMF_Compactor::Join(size_t count, std::string_view text, Xml_E& parent, bool inVertices) {
  const size_t base = inVertices ? lists.vertices.size() : lists.triangles.size();
  size_t total = 0;
  for (size_t b = 0; b < count; ++b) {
    Block& block = blocks_[b];
    block.offset = base + total;
    total += inVertices ? block.vertices.size() : block.triangles.size();
  }
  const size_t waveEnd = blocks_[count - 1].limit;
  const size_t waveBytes = waveEnd - blocks_[0].cut;
  if (inVertices) {
    MakeRoom(lists.vertices, base + total, total, waveBytes, text.size() - waveEnd);
    lists.vertices.resize(base + total);
    // Parallel: the blocks' items are copied into their places on several threads.
    ParallelFor(count, 1, [&](size_t begin, size_t end) {
      for (size_t b = begin; b < end; ++b)
        std::copy(blocks_[b].vertices.begin(), blocks_[b].vertices.end(), lists.vertices.begin() + blocks_[b].offset);
    });
    lists.vertexRuns.Extend(parent, base + total, total);
    return;
  }
  for (size_t b = 0; b < count; ++b) {
    Block& block = blocks_[b];
    // The block's styles in the order it met them: new ones join the list
    // in the order the triangles one by one would have added them.
    block.styleMap.clear();
    for (const Block::Style& s : block.styles) block.styleMap.push_back(StyleOf(s.pid, s.color, s.p2));
    if (!block.textures.empty() || !lists.textures.empty()) {
      // Triangles before the first textured one have no texture indices.
      const size_t plain = block.textures.empty() ? block.triangles.size() : block.firstTextured;
      lists.textures.resize(block.offset + plain, {kThreeMfNoTexture, kThreeMfNoTexture, kThreeMfNoTexture});
      lists.textures.insert(lists.textures.end(), block.textures.begin(), block.textures.end());
    }
  }
  MakeRoom(lists.triangles, base + total, total, waveBytes, text.size() - waveEnd);
  lists.triangles.resize(base + total);
  // Parallel: the blocks' items are copied into their places on several threads.
  ParallelFor(count, 1, [&](size_t begin, size_t end) {
    for (size_t b = begin; b < end; ++b) {
      const Block& block = blocks_[b];
      ThreeMF_Compact::Triangle* out = lists.triangles.data() + block.offset;
      for (ThreeMF_Compact::Triangle t : block.triangles) {
        t.style = block.styleMap[t.style];
        *out++ = t;
      }
    }
  });
  lists.triangleRuns.Extend(parent, base + total, total);
}

size_t ThreeMF_Compactor::TakeText(std::string_view text, size_t at, Xml_E& parent) {
  constexpr size_t npos = std::string_view::npos;
  const Text& parentName = parent.Name();
  const bool inVertices = parentName == "vertices";
  if (!inVertices && parentName != "triangles") return npos;
  // A run read on takes twice the blocks of its last wave, so that the
  // blocks read past the run's end cost at most what the run itself cost.
  constexpr size_t kMostBlocks = 64;
  size_t count = at == resumeAt_ ? std::min(resumeBlocks_, kMostBlocks) : 1;
  count = std::min(count, 1 + (text.size() - at - 1) / blockBytes_);
  if (blocks_.size() < count) blocks_.resize(count);
  for (size_t b = 0; b < count; ++b) {
    Block& block = blocks_[b];
    block.cut = at + b * blockBytes_;
    block.limit = block.cut + std::min(blockBytes_, text.size() - block.cut);
  }
  // Parallel: the blocks of a wave are read on several threads.
  ParallelFor(count, 1, [&](size_t begin, size_t end) {
    for (size_t b = begin; b < end; ++b) blocks_[b].Read(text, inVertices);
  });
  // A block joins where the one before read on to its limit, and then
  // starts at the first "<" after that block's last tag (which holds none):
  // the tags it read are those the reading one by one reaches.
  size_t joined = 1;
  size_t last = blocks_[0].last;
  for (; joined < count; ++joined) {
    const Block& before = blocks_[joined - 1];
    const Block& block = blocks_[joined];
    if (before.Early() || (before.last != npos && block.begin < block.limit && block.begin <= before.last)) break;
    if (block.last != npos) last = block.last;
  }
  Join(joined, text, parent, inVertices);
  // The next wave of a run read to the end of this one starts at the first
  // "<" after it; a stop ends the run.
  const bool whole = joined == count && !blocks_[count - 1].Early() && last != npos;
  resumeAt_ = whole ? text.find('<', blocks_[count - 1].limit) : npos;
  resumeBlocks_ = whole ? 2 * count : 1;
  return last;
}
