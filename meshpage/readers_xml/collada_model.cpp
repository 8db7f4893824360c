#include "meshpage/readers_xml/collada_model.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "lib/messages/message_base.h"
#include "lib/text/strings.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_xml/collada_read.h"
#include "meshpage/readers_xml/model_dump.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

// The first of each name (or id) wins, as a search from the front would find it.
template <class List, class Key>
std::unordered_map<Text, size_t> FirstByKey(const List& list, Key key) {
  std::unordered_map<Text, size_t> index;
  index.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) index.try_emplace(key(list[i]), i);
  return index;
}

bool IsIdentity(const Matrix4d& m) {
  const Matrix4d identity;
  for (int r = 0; r < 4; ++r)
    if (m.rows[r] != identity.rows[r]) return false;
  return true;
}

// Points per block of the transforms.
constexpr size_t kTransformBlock = size_t{1} << 16;

Vec3d Transformed(const Vec3d& p, const Matrix4d& m) {
  const Vec4d& a = m.rows[0];
  const Vec4d& b = m.rows[1];
  const Vec4d& c = m.rows[2];
  return Vec3d(a.x * p.x + a.y * p.y + a.z * p.z + a.w, b.x * p.x + b.y * p.y + b.z * p.z + b.w,
               c.x * p.x + c.y * p.y + c.z * p.z + c.w);
}

size_t SaturatingSum(size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }

// Each point (x, y, z, 1) times the matrix's first three rows, in place.
// Runs on several threads.
void TransformInPlace(std::vector<Vec3d>& points, const Matrix4d& m) {
  ParallelFor(points.size(), kTransformBlock, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) points[i] = Transformed(points[i], m);
  });
}

// Places one part of a geometry for an instance. The part in the document is
// dumped as bound (when the placement moves it) and, at the geometry's last
// instance, gives its faces and texture coordinates up instead of having
// them copied; nothing it holds is copied that the placement does not change.
// When the placement moves the part and reported is set, the matrix goes to
// the error stream and the part is dumped before and after.
Gons Place(Gons& source, const GonsMtl& material, const Matrix4d& matrix, bool lastUse, bool reported) {
  const bool moves = reported && !IsIdentity(matrix);
  const GonsMtl own = source;
  static_cast<GonsMtl&>(source) = material;
  if (moves) {
    DAE_WriteErr(MatrixToText(matrix) + "\n");
    DumpPart(source);
  }
  Gons placed;
  static_cast<GonsMtl&>(placed) = material;
  if (lastUse) {
    placed.vertices = std::move(source.vertices);
    placed.normals = std::move(source.normals);
    TransformInPlace(placed.vertices, matrix);
    TransformInPlace(placed.normals, matrix);
    placed.texCoords = std::move(source.texCoords);
    placed.faces = std::move(source.faces);
    placed.lines = std::move(source.lines);
  } else {
    placed.vertices = TransformPoints(source.vertices, matrix);
    placed.normals = TransformPoints(source.normals, matrix);
    placed.texCoords = source.texCoords;
    placed.faces = source.faces;
    placed.lines = source.lines;
  }
  static_cast<GonsMtl&>(source) = own;
  if (moves) DumpPart(placed);
  return placed;
}

void WriteBlock(const char* label, const Text& list) {
  DAE_WriteErr("\n");
  DAE_WriteErr(Text(label) + "\n");
  DAE_WriteErr(list);
}

void WriteSummary(const DAE_Document& doc, const std::vector<GonsMtl>& materials) {
  DAE_WriteErr("\n");
  WriteBlock("image       \t", ListToText(doc.images));
  WriteBlock("effect      \t", ListToText(doc.effects));
  WriteBlock("material    \t", ListToText(doc.materials));
  WriteBlock("geometry    \t", ListToText(doc.geometries));
  WriteBlock("node        \t", ListToText(doc.libraryNodes));
  WriteBlock("visual_scene\t", ListToText(doc.sceneNodes));
  DAE_WriteErr("\n");
  WriteBlock("material    \t", ListToText(materials));
  DAE_WriteErr("\n");
}

// Adds the counts of one kind table to the other.
template <size_t N>
void AddAll(std::array<uint64_t, N>& to, const std::array<uint64_t, N>& from) {
  for (size_t k = 0; k < N; ++k) to[k] = AddCounts(to[k], from[k]);
}

// What the scene drawn leaves out: the primitives and positions not read of
// the geometries its instances name (each geometry's once), its instances
// not followed and references to other documents, and the transforms not
// applied around the instances placed (those that name a geometry), each
// node's once: from each instance up to the first node counted before.
void CountLeftOut(const DAE_Document& doc, const std::vector<const std::vector<size_t>*>& taken,
                  DAE_LeftOut& leftOut) {
  AddAll(leftOut.instances, doc.unfollowed.counts);
  leftOut.elsewhere.Add(doc.elsewhere);
  if (!doc.unreadPrimitives.empty()) {
    std::unordered_map<Text, std::vector<size_t>> unreadById;
    for (size_t u = 0; u < doc.unreadPrimitives.size(); ++u) unreadById[doc.unreadPrimitives[u].geometry].push_back(u);
    for (const DAE_Node& instance : doc.sceneNodes) {
      const auto hit = instance.Reference().empty() ? unreadById.end() : unreadById.find(instance.Reference());
      if (hit == unreadById.end()) continue;
      // Counted at the first instance: the later ones find nothing left.
      for (const size_t u : hit->second) {
        const DAE_UnreadPrimitives& unread = doc.unreadPrimitives[u];
        AddAll(leftOut.primitives, unread.counts);
        if (unread.positionsUnread) ++leftOut.positionStrides[unread.positionStride];
      }
      hit->second.clear();
    }
  }
  std::vector<bool> counted(doc.unapplied.size(), false);
  for (size_t r = 0; r < doc.sceneNodes.size(); ++r) {
    if (!taken[r]) continue;
    for (size_t e = doc.sceneNodes[r].Unapplied(); e < counted.size() && !counted[e]; e = doc.unapplied[e].parent) {
      counted[e] = true;
      AddAll(leftOut.transforms, doc.unapplied[e].counts);
    }
  }
}

}  // namespace

GonsA DAE_FileToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  DAE_Document doc;
  DeclaredCounts counts;
  {
    // The big values are read where they lie in the text, which lives until
    // the document holds them; the tree and the text go before the
    // conversion starts.
    XmlTextValues values;
    const Xml_E root = ParseXml(source.DecodedText(), nullptr, &values);
    const DAE_TextValuesScope scope(&values);
    doc = ReadDaeDocument(root, &counts, GetFileName(source.Path()));
    source.Release();
  }
  counts.Tell(source.Path());
  DAE_LeftOut leftOut;
  TextList imagesNotFound;
  GonsA model = to_GonsA(std::move(doc), &leftOut, &imagesNotFound);
  TellLeftOut(leftOut.Line(), leftOut.RemovedLine(), context, !model.empty());
  for (const Text& id : imagesNotFound) TellOnce(kDaeImageNotInFile + id, source.Path());
  NameAfterPath(model, source.Path());
  return ResolveTexturePaths(std::move(model));
}

Text DAE_LeftOut::Line() const { return LineOf(false); }

Text DAE_LeftOut::RemovedLine() const { return LineOf(true); }

Text DAE_LeftOut::LineOf(bool removedOnly) const {
  // Each count with the key it is sorted by: its kind, or "positions" for
  // every stride (they stay in their own order).
  struct Keyed {
    std::string_view key;
    LeftOutCount count;
  };
  std::vector<Keyed> keyed;
  TextList why;
  // Each table's kinds with their counts (the words of one and many, when
  // given), and its reason when any counts.
  auto add = [&keyed, &why](const auto& table, const auto& kinds, const char* reason, const auto&... words) {
    bool any = false;
    for (size_t k = 0; k < table.size(); ++k) {
      if constexpr (sizeof...(words) == 0) keyed.push_back({kinds[k], {table[k], kinds[k]}});
      else keyed.push_back({kinds[k], {table[k], words[k]...}});
      any = any || table[k] > 0;
    }
    if (any) why.push_back(reason);
  };
  add(primitives, DAE_UnreadPrimitives::kKinds, "only polylist and triangles are read");
  // The strides' words, held while the line is made.
  std::vector<Text> strideWords;
  if (!positionStrides.empty()) {
    why.push_back("only positions of stride 3 are read");
    strideWords.reserve(2 * std::min(positionStrides.size(), kMaxStrides));
    uint64_t others = 0;
    for (const auto& [stride, n] : positionStrides) {
      if (strideWords.size() == 2 * kMaxStrides) {
        others = AddCounts(others, n);
        continue;
      }
      const Text number = ToRadixStringSigned(stride, 10);
      strideWords.push_back("positions source of stride " + number);
      strideWords.push_back("positions sources of stride " + number);
      keyed.push_back({"positions", {n, strideWords[strideWords.size() - 2], strideWords.back()}});
    }
    keyed.push_back({"positions", {others, "positions source of another stride", "positions sources of other strides"}});
  }
  add(instances, DAE_UnfollowedInstances::kKinds, "instance_node and instance_controller are not followed");
  {
    constexpr std::string_view kLater = "instance of another document";
    const size_t before = keyed.size();
    for (const auto& [name, n] : elsewhere.counts)
      if (!removedOnly || DAE_Elsewhere::TakesAway(name)) keyed.push_back({name, {n, name}});
    const uint64_t later = removedOnly ? elsewhere.laterTakingAway : elsewhere.later;
    if (later > 0) keyed.push_back({kLater, {later, kLater, "instances of other documents"}});
    if (keyed.size() > before) why.push_back("other documents are not read");
  }
  if (!removedOnly) {
    // The profiles' words; any other profile sorts after them.
    static constexpr std::string_view kProfileKeys[] = {"profile_BRIDGE", "profile_CG", "profile_GLES",
                                                        "profile_GLES2", "profile_GLSL", "profile~"};
    static constexpr std::string_view kOne[] = {"profile_BRIDGE effect", "profile_CG effect", "profile_GLES effect",
                                                "profile_GLES2 effect", "profile_GLSL effect",
                                                "effect of another profile"};
    static constexpr std::string_view kMany[] = {"profile_BRIDGE effects", "profile_CG effects",
                                                 "profile_GLES effects",   "profile_GLES2 effects",
                                                 "profile_GLSL effects",   "effects of other profiles"};
    static_assert(std::size(kProfileKeys) == std::tuple_size_v<decltype(profiles)>);
    static_assert(std::equal(std::begin(DAE_UnreadEffect::kKinds), std::end(DAE_UnreadEffect::kKinds),
                             std::begin(kProfileKeys)));
    add(profiles, kProfileKeys, "only profile_COMMON effects are read", kOne, kMany);
    add(transforms, DAE_UnappliedTransforms::kKinds, "node transforms other than matrix are not applied");
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<LeftOutCount> counts;
  counts.reserve(keyed.size());
  for (const Keyed& k : keyed) counts.push_back(k.count);
  return LeftOutLine(Join(why, ", "), counts);
}

GonsA to_GonsA(DAE_Document doc, DAE_LeftOut* leftOut, TextList* imagesNotFound) {
  std::vector<Text> materialImagesNotFound;
  const std::vector<GonsMtl> materials = DAE_MakeMaterials(doc, &materialImagesNotFound);
  std::unordered_set<Text> noted;
  const auto materialByName = FirstByKey(materials, [](const GonsMtl& m) { return m.name; });
  std::unordered_map<Text, std::vector<size_t>> geometriesById;
  for (size_t g = 0; g < doc.geometries.size(); ++g) geometriesById[doc.geometries[g].Id()].push_back(g);

  // What each record takes, how often each geometry is taken, and the size of it all.
  std::vector<const std::vector<size_t>*> taken(doc.sceneNodes.size(), nullptr);
  std::vector<size_t> usesLeft(doc.geometries.size(), 0);
  std::vector<size_t> geometryValues(doc.geometries.size(), 0);
  size_t documentValues = 0;
  for (size_t g = 0; g < doc.geometries.size(); ++g) {
    geometryValues[g] = ModelValues(doc.geometries[g].Model());
    documentValues += geometryValues[g];
  }
  size_t wanted = 0;
  for (size_t r = 0; r < doc.sceneNodes.size(); ++r) {
    const Text& url = doc.sceneNodes[r].Reference();
    if (url.empty()) continue;
    const auto hit = geometriesById.find(url);
    if (hit == geometriesById.end()) continue;
    taken[r] = &hit->second;
    for (size_t g : hit->second) {
      ++usesLeft[g];
      wanted = SaturatingSum(wanted, geometryValues[g]);
    }
  }
  if (wanted > DaeValueBudget(documentValues)) {
    DumpLine("to_GonsA   the instances would build " + ToRadixDigits(wanted, 10) + " values from " +
             ToRadixDigits(documentValues, 10) + ": nothing read");
    return GonsA();
  }

  if (leftOut) CountLeftOut(doc, taken, *leftOut);

  // A part read from a file has a face: within the budget the count is small.
  size_t placed = 0;
  for (size_t g = 0; g < doc.geometries.size(); ++g) placed += usesLeft[g] * doc.geometries[g].Model().size();
  GonsA result;
  result.reserve(placed);
  size_t reported = 0;
  std::vector<bool> effectSaid(leftOut ? materials.size() : 0, false);
  // Per material, the effect not read that it takes (npos: none), each said once.
  std::vector<size_t> unreadEffectOf;
  std::vector<bool> unreadSaid;
  if (leftOut && !doc.unreadEffects.empty()) {
    const auto effectById = FirstByKey(doc.effects, [](const DAE_Effect& e) { return e.Id(); });
    const auto unreadById = FirstByKey(doc.unreadEffects, [](const DAE_UnreadEffect& e) { return e.id; });
    unreadEffectOf.assign(doc.materials.size(), Text::npos);
    for (size_t m = 0; m < doc.materials.size(); ++m) {
      const Text& effect = doc.materials[m].Reference();
      const auto unread = unreadById.find(effect);
      if (unread != unreadById.end() && !effectById.contains(effect)) unreadEffectOf[m] = unread->second;
    }
    unreadSaid.assign(doc.unreadEffects.size(), false);
  }
  {
    const auto meter = MakeMeter("to_GonsA ...", static_cast<uint32_t>(doc.sceneNodes.size()));
    for (size_t r = 0; r < doc.sceneNodes.size(); ++r) {
      meter->Step();
      if (!taken[r]) continue;
      const DAE_Node& instance = doc.sceneNodes[r];
      for (size_t g : *taken[r]) {
        DAE_Geometry& geometry = doc.geometries[g];
        const bool lastUse = --usesLeft[g] == 0;
        for (Gons& part : geometry.Model()) {
          GonsMtl material = part;
          if (const DAE_Binding* binding = instance.FindBinding(part.name)) {
            if (const auto m = materialByName.find(binding->target); m != materialByName.end()) {
              material = materials[m->second];
              material.name = geometry.Id();
              const Text& notFound = materialImagesNotFound[m->second];
              if (imagesNotFound && !notFound.empty() && noted.insert(notFound).second)
                imagesNotFound->push_back(notFound);
              // A material whose effect another document holds is said once.
              const Text& elsewhere = doc.materials[m->second].Document();
              if (leftOut && !elsewhere.empty() && !effectSaid[m->second]) {
                effectSaid[m->second] = true;
                leftOut->elsewhere.Add("instance_effect", elsewhere);
              }
              // So is an effect of another profile than the common one.
              if (!unreadEffectOf.empty() && unreadEffectOf[m->second] != Text::npos &&
                  !unreadSaid[unreadEffectOf[m->second]]) {
                const size_t u = unreadEffectOf[m->second];
                unreadSaid[u] = true;
                ++leftOut->profiles[doc.unreadEffects[u].profile];
              }
            }
          }
          const bool moves = !IsIdentity(instance.Matrix());
          if (moves && reported == kDaeMaxPlacementDumps) {
            const Text line = "to_GonsA   more than " + ToRadixDigits(kDaeMaxPlacementDumps, 10) +
                              " placements that move a part: no more matrices and dumps";
            DAE_WriteErr(line + "\n");
            DumpLine(line);
          }
          if (moves) ++reported;
          result.push_back(Place(part, material, instance.Matrix(), lastUse, reported <= kDaeMaxPlacementDumps));
        }
      }
    }
  }
  if (doc.asset.up != 0) result = TurnYUpToZUp(std::move(result));
  if (doc.asset.unit > 0.0) {
    const double s = doc.asset.unit * 1000.0;
    result = ScaleGonsA(std::move(result), Vec3d(s, s, s));
  }
  WriteSummary(doc, materials);
  // The records go before the model is written out once more.
  doc = DAE_Document();
  DumpQMO(result);
  return result;
}

std::vector<GonsMtl> DAE_MakeMaterials(const DAE_Document& doc, std::vector<Text>* imagesNotFound) {
  const auto effectById = FirstByKey(doc.effects, [](const DAE_Effect& e) { return e.Id(); });
  const auto imageById = FirstByKey(doc.images, [](const DAE_Image& i) { return i.Id(); });
  std::vector<GonsMtl> materials;
  materials.reserve(doc.materials.size());
  if (imagesNotFound) imagesNotFound->assign(doc.materials.size(), Text());
  for (size_t k = 0; k < doc.materials.size(); ++k) {
    const DAE_Material& m = doc.materials[k];
    GonsMtl g;
    g.name = m.Id();
    g.color = kDaeEffectColor;
    if (const auto e = effectById.find(m.Reference()); e != effectById.end()) {
      const DAE_Effect& effect = doc.effects[e->second];
      g.color = effect.Color();
      if (!effect.Image().empty()) {
        if (const auto i = imageById.find(effect.Image()); i != imageById.end())
          g.texture = DAE_ImageFilePath(doc.images[i->second].File());
        else if (imagesNotFound)
          (*imagesNotFound)[k] = effect.Image();
      }
    }
    materials.push_back(std::move(g));
  }
  return materials;
}

std::vector<Vec3d> TransformPoints(const std::vector<Vec3d>& points, const Matrix4d& m) {
  std::vector<Vec3d> out(points.size());
  ParallelFor(points.size(), kTransformBlock, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) out[i] = Transformed(points[i], m);
  });
  return out;
}

std::vector<Vec4d> MatrixRows(const Matrix4d& m) { return {m.rows[0], m.rows[1], m.rows[2], m.rows[3]}; }

Text MatrixToText(const Matrix4d& m) { return ListToText(MatrixRows(m), "\t", "\r\n"); }

size_t ModelValues(const GonsA& model) {
  size_t values = 0;
  for (const Gons& part : model) {
    for (const Face& face : part.faces) values += face.size();
    values += part.vertices.size() + part.normals.size() + part.texCoords.size();
  }
  return values;
}

size_t DaeValueBudget(size_t documentValues) {
  constexpr size_t kFactor = 16;
  const size_t scaled = documentValues > SIZE_MAX / kFactor ? SIZE_MAX : documentValues * kFactor;
  return scaled > kDaeMinValueBudget ? scaled : kDaeMinValueBudget;
}
