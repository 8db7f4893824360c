#include "meshpage/readers_xml/collada_read.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "lib/files/paths.h"
#include "lib/text/encoding.h"
#include "lib/text/percent_escapes.h"
#include "lib/text/strings.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/unit_color.h"
#include "meshpage/readers_xml/collada_mesh.h"
#include "platform/text_codec.h"

namespace {

// The file name of the document that ReadDaeDocument reads on this thread:
// urls that name that file name this document.
thread_local std::string_view g_fileName;

class FileNameScope {
 public:
  explicit FileNameScope(std::string_view fileName) : previous_(std::exchange(g_fileName, fileName)) {}
  ~FileNameScope() { g_fileName = previous_; }
  FileNameScope(const FileNameScope&) = delete;
  FileNameScope& operator=(const FileNameScope&) = delete;

 private:
  std::string_view previous_;
};

// The url read in the document being read.
DAE_Url ReadUrl(std::string_view url) { return DAE_ReadUrl(url, g_fileName); }

// The id a reference names in the document being read (DAE_Url::id).
Text Referenced(std::string_view reference) { return ReadUrl(reference).id; }

// The entries of a later library after those before it.
template <class Record>
void Append(std::vector<Record>& to, std::vector<Record> from) {
  if (to.empty()) {
    to = std::move(from);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// The text's first numbers into out, as many as it has room for; the rest of out stays.
template <size_t N>
void ReadNumbers(std::string_view text, double (&out)[N]) {
  std::string_view token;
  for (double& number : out) {
    if (!NextToken(text, kBlankSet, token)) return;
    number = ReadDouble(token);
  }
}

// The node lists' records, one line each, on the error stream.
std::vector<DAE_Node> Printed(std::vector<DAE_Node> list) {
  DAE_WriteErr(ListToText(list));
  return list;
}

// The value forms of the transform elements the reader does not apply, in
// the order of DAE_UnappliedTransforms::kKinds.
constexpr TransformValue kUnappliedForms[] = {TransformValue::kLookAt, TransformValue::kRotation,
                                              TransformValue::kScale, TransformValue::kSkew,
                                              TransformValue::kTranslation};
static_assert(std::size(kUnappliedForms) == std::size(DAE_UnappliedTransforms::kKinds));
// KindIndex searches the kind tables by halving.
static_assert(std::is_sorted(std::begin(DAE_UnappliedTransforms::kKinds), std::end(DAE_UnappliedTransforms::kKinds)));
static_assert(std::is_sorted(std::begin(DAE_UnfollowedInstances::kKinds), std::end(DAE_UnfollowedInstances::kKinds)));
static_assert(std::is_sorted(std::begin(DAE_UnreadPrimitives::kKinds), std::end(DAE_UnreadPrimitives::kKinds)));
static_assert(std::is_sorted(std::begin(DAE_UnreadEffect::kKinds), std::end(DAE_UnreadEffect::kKinds)));

// DAE_ReadNode appending to the list: a node of a million instances is not
// gathered twice. With unapplied, the node's transforms not applied that
// change what it places are kept, one entry per node that has any; with
// unfollowed, its instances not followed are counted, each element once;
// with elsewhere, its references to other documents (an instance_node of
// another document is counted there only).
void ReadNodeInto(const Xml_E& element, const Matrix4d& parent, std::vector<DAE_Node>& list,
                  std::vector<DAE_UnappliedTransforms>* unapplied = nullptr,
                  DAE_UnfollowedInstances* unfollowed = nullptr, DAE_Elsewhere* elsewhere = nullptr) {
  constexpr size_t kTransformKinds = std::size(DAE_UnappliedTransforms::kKinds);
  if (element.Name() != "node") return;
  // One level per open node, not one call: nodes may nest as deep as the parser reads.
  struct Level {
    const Xml_E* node;
    size_t next;
    Matrix4d matrix;
    Text id;
    size_t unapplied;
  };
  std::vector<Level> levels;
  auto open = [&levels, unapplied](const Xml_E& node, Matrix4d matrix, size_t around) {
    DAE_UnappliedTransforms own{.parent = around};
    bool any = false;
    for (const Xml_E& child : node.Children()) {
      if (child.Name() == "matrix") {
        matrix = matrix * DAE_ReadMatrix(child);
      } else if (const size_t kind =
                     unapplied ? KindIndex(DAE_UnappliedTransforms::kKinds, child.Name()) : kTransformKinds;
                 kind != kTransformKinds && TransformChanges(kUnappliedForms[kind], DAE_Value(child))) {
        ++own.counts[kind];
        any = true;
      }
    }
    if (any) {
      around = unapplied->size();
      unapplied->push_back(own);
    }
    levels.push_back({&node, 0, matrix, Text(DAE_Attribute(node, "id")), around});
  };
  open(element, parent, DAE_UnappliedTransforms::kNone);
  while (!levels.empty()) {
    Level& level = levels.back();
    const std::vector<Xml_E>& children = level.node->Children();
    if (level.next == children.size()) {
      levels.pop_back();
      continue;
    }
    const Xml_E& child = children[level.next++];
    const Text& name = child.Name();
    DAE_Node instance;
    if (name == "node") {
      open(child, level.matrix, level.unapplied);
      continue;
    }
    if (name == "instance_node" && elsewhere) {
      // Another document's node is said as that, not as an instance not followed.
      if (const DAE_Url url = ReadUrl(DAE_Attribute(child, "url")); !url.document.empty()) {
        elsewhere->Add(name, url.document);
        continue;
      }
    }
    if (unfollowed) {
      const size_t kind = KindIndex(DAE_UnfollowedInstances::kKinds, name);
      if (kind < unfollowed->counts.size()) ++unfollowed->counts[kind];
    }
    if (name == "instance_geometry") {
      instance = DAE_ReadInstanceGeometry(child, elsewhere);
    } else if (name == "instance_node") {
      instance = DAE_ReadInstanceNode(child);
    } else {
      continue;
    }
    if (instance.IsEmptyInstance()) continue;
    instance.SetName(level.id);
    instance.SetMatrix(level.matrix);
    instance.SetUnapplied(level.unapplied);
    list.push_back(std::move(instance));
  }
}

// The id of the visual scene that the root's "scene" names (the last
// "scene"'s first "instance_visual_scene"); empty when it names none or
// another document's, which is counted in elsewhere.
Text ChosenScene(const Xml_E& root, DAE_Elsewhere& elsewhere) {
  const Xml_E* chosen = nullptr;
  for (const Xml_E& child : root.Children()) {
    if (child.Name() != "scene") continue;
    chosen = nullptr;
    for (const Xml_E& instance : child.Children())
      if (instance.Name() == "instance_visual_scene") {
        chosen = &instance;
        break;
      }
  }
  if (!chosen) return Text();
  DAE_Url url = ReadUrl(DAE_Attribute(*chosen, "url"));
  if (url.document.empty()) return std::move(url.id);
  elsewhere.Add(chosen->Name(), url.document);
  return Text();
}

// The first visual scene of the id in any of the root's scene libraries; null when none has it.
const Xml_E* FindVisualScene(const Xml_E& root, std::string_view id) {
  if (id.empty()) return nullptr;
  for (const Xml_E& library : root.Children()) {
    if (library.Name() != "library_visual_scenes") continue;
    for (const Xml_E& scene : library.Children())
      if (scene.Name() == "visual_scene" && DAE_Attribute(scene, "id") == id) return &scene;
  }
  return nullptr;
}

// The instances of a scene library's visual scenes: only of `only` when
// given (of no scene when another library holds it), else of every one.
void ReadScenesInto(const Xml_E& library, const Xml_E* only, std::vector<DAE_Node>& list,
                    std::vector<DAE_UnappliedTransforms>* unapplied, DAE_UnfollowedInstances* unfollowed,
                    DAE_Elsewhere* elsewhere) {
  for (const Xml_E& scene : library.Children()) {
    if (scene.Name() != "visual_scene" || (only && &scene != only)) continue;
    for (const Xml_E& node : scene.Children())
      ReadNodeInto(node, Matrix4d(), list, unapplied, unfollowed, elsewhere);
  }
}

// An effect's parameters ("newparam") by sid, the first of each: the
// effect's own, its profile's and its profile's techniques'. Built once per
// effect, and only for one whose colour channel names a parameter or a
// texture: each effect has its own (clearing a big index for every small
// effect after it would not be linear).
class EffectParams {
 public:
  EffectParams(const Xml_E& effect, const Xml_E& profile) {
    Add(effect);
    Add(profile);
    for (const Xml_E& technique : profile.Children())
      if (technique.Name() == "technique") Add(technique);
  }
  const Xml_E* Find(std::string_view sid) const {
    const auto hit = bySid_.find(sid);
    return hit == bySid_.end() ? nullptr : hit->second;
  }

 private:
  void Add(const Xml_E& holder) {
    for (const Xml_E& param : holder.Children())
      if (param.Name() == "newparam") bySid_.try_emplace(DAE_Attribute(param, "sid"), &param);
  }

  std::unordered_map<std::string_view, const Xml_E*> bySid_;
};

// The image id a colour channel's "texture" names: its "texture" attribute
// names a parameter, a sampler whose "instance_image" names the image (1.5)
// or whose "source" names a surface parameter whose "init_from" (or
// "init_planar"'s "all" ref) names it (1.4), or a surface parameter itself;
// or, when no parameter has that sid, the image's id itself. Empty when the
// parameter leads to no image.
Text TextureImage(const Xml_E& texture, const EffectParams& params) {
  const std::string_view name = DAE_Attribute(texture, "texture");
  const Xml_E* param = params.Find(name);
  if (!param) return Text(name);
  if (const Xml_E* sampler = param->FindSelfOrDescendant("sampler2D")) {
    if (const Xml_E* image = sampler->FindSelfOrDescendant("instance_image"))
      return Referenced(DAE_Attribute(*image, "url"));
    const Xml_E* source = sampler->FindSelfOrDescendant("source");
    param = source ? params.Find(DAE_Value(*source)) : nullptr;
    if (!param) return Text();
  }
  const Xml_E* surface = param->FindSelfOrDescendant("surface");
  if (!surface) return Text();
  if (const Xml_E* from = surface->FindDescendant("init_from")) return Text(DAE_Value(*from));
  // One image for the whole surface: "<init_planar><all ref='image'/></init_planar>".
  const Xml_E* planar = surface->FindDescendant("init_planar");
  const Xml_E* all = planar ? planar->FindDescendant("all") : nullptr;
  return all ? Text(DAE_Attribute(*all, "ref")) : Text();
}

// A colour's numbers: red, green, blue, alpha (default 0.75, 0.75, 0.75, 1)
// as bytes (UnitToByte) in 0xAABBGGRR.
int32_t ColorOf(std::string_view numbers) {
  double rgba[4] = {0.75, 0.75, 0.75, 1.0};
  ReadNumbers(numbers, rgba);
  const uint32_t value = UnitToByte(rgba[0]) + (uint32_t{UnitToByte(rgba[1])} << 8) +
                         (uint32_t{UnitToByte(rgba[2])} << 16) + (uint32_t{UnitToByte(rgba[3])} << 24);
  return static_cast<int32_t>(value);
}

// The "param" a colour channel is given by ("<diffuse><param ref='c'/>"), or null.
const Xml_E* ChannelParam(const Xml_E& channel) {
  for (const Xml_E& child : channel.Children())
    if (child.Name() == "param") return &child;
  return nullptr;
}

// The colour of a channel given by a parameter: the value of the "newparam"
// its ref names, when that holds a "float3", "float4" or "color"; the
// colour of a channel without "color" otherwise.
int32_t ParamColor(const Xml_E& param, const EffectParams& params) {
  if (const Xml_E* named = params.Find(DAE_Attribute(param, "ref")))
    for (const Xml_E& value : named->Children())
      if (value.Name() == "float3" || value.Name() == "float4" || value.Name() == "color")
        return ColorOf(DAE_Value(value));
  return kDaeDiffuseColor;
}

// Appends an "image" with both an id and a file: its "init_from" text, or,
// when that has none, the text of a "ref" inside it, as COLLADA 1.5 writes
// it ("<init_from><ref>file.png</ref></init_from>").
void AddImage(const Xml_E& image, std::vector<DAE_Image>& images) {
  const Text id(DAE_Attribute(image, "id"));
  const Xml_E* from = image.FindSelfOrDescendant("init_from");
  Text file = from ? Text(DAE_Value(*from)) : Text();
  if (const Xml_E* ref = from && file.empty() ? from->FindDescendant("ref") : nullptr) file = Text(DAE_Value(*ref));
  if (!id.empty() && !file.empty()) images.emplace_back(id, file);
}

// Appends the images an effect declares (COLLADA 1.4): in the effect, in
// its profiles and in their techniques, in document order.
void AddEffectImages(const Xml_E& effect, std::vector<DAE_Image>& images) {
  for (const Xml_E& part : effect.Children()) {
    if (part.Name() == "image") {
      AddImage(part, images);
    } else if (part.Name().starts_with("profile_")) {
      for (const Xml_E& inner : part.Children()) {
        if (inner.Name() == "image") AddImage(inner, images);
        if (inner.Name() != "technique") continue;
        for (const Xml_E& image : inner.Children())
          if (image.Name() == "image") AddImage(image, images);
      }
    }
  }
}

// An effect without the common profile, by its first profile, when it has one.
void NoteUnreadEffect(const Xml_E& effect, std::vector<DAE_UnreadEffect>& unread) {
  for (const Xml_E& part : effect.Children()) {
    if (!part.Name().starts_with("profile_")) continue;
    const size_t kind = KindIndex(DAE_UnreadEffect::kKinds, part.Name());
    unread.push_back({Text(DAE_Attribute(effect, "id")), kind});
    return;
  }
}

}  // namespace

DAE_Document ReadDaeDocument(const Xml_E& root, DeclaredCounts* counts, std::string_view fileName) {
  DAE_Document doc;
  if (root.Name() != "COLLADA") return doc;
  const FileNameScope named(fileName);
  // The meshes of every geometry library share one dump limit.
  size_t meshDumps = 0;
  // "scene" stands after the visual scenes it chooses from, and any scene
  // library may hold the one it chooses.
  const Xml_E* scene = FindVisualScene(root, ChosenScene(root, doc.elsewhere));
  // The images effects declare follow those of the image libraries.
  std::vector<DAE_Image> effectImages;
  for (const Xml_E& child : root.Children()) {
    const Text& name = child.Name();
    if (name == "asset") {
      doc.asset = DAE_ReadAsset(child);
    } else if (name == "library_images") {
      Append(doc.images, DAE_ReadImages(child));
    } else if (name == "library_effects") {
      Append(doc.effects, DAE_ReadEffects(child, &effectImages, &doc.unreadEffects));
    } else if (name == "library_materials") {
      Append(doc.materials, DAE_ReadMaterials(child));
    } else if (name == "library_geometries") {
      Append(doc.geometries, DAE_ReadGeometries(child, meshDumps, counts, &doc.unreadPrimitives));
    } else if (name == "library_nodes") {
      Append(doc.libraryNodes, DAE_ReadLibraryNodes(child));
    } else if (name == "library_visual_scenes") {
      std::vector<DAE_Node> read;
      ReadScenesInto(child, scene, read, &doc.unapplied, &doc.unfollowed, &doc.elsewhere);
      Append(doc.sceneNodes, Printed(std::move(read)));
    } else {
      DAE_PrintElement(child);
    }
  }
  Append(doc.images, std::move(effectImages));
  return doc;
}

DAE_Url DAE_ReadUrl(std::string_view url, std::string_view fileName) {
  DAE_Url read;
  if (url.size() < 2) return read;
  const size_t hash = url.find('#');
  if (hash == std::string_view::npos) {
    read.id = Text(url.substr(1));
    return read;
  }
  if (hash > 0) {
    // The document is named as an image's file is: a URI, escapes decoded.
    Text document = DAE_ImageFilePath(Text(url.substr(0, hash)));
    // "./other.dae" and "other.dae" are one document.
    while (document.size() > 2 && document[0] == '.' && (document[1] == '/' || document[1] == '\\'))
      document.erase(0, 2);
    const Text name = GetFileName(document);
    if (fileName.empty() || (name != fileName && !EqualsNoCase(name, Text(fileName)))) {
      read.id = Text(url);
      read.document = std::move(document);
      return read;
    }
  }
  read.id = Text(url.substr(hash + 1));
  return read;
}

DAE_Asset DAE_ReadAsset(const Xml_E& element) {
  DAE_Asset asset;
  if (element.Name() != "asset") return asset;
  if (const Xml_E* unit = element.FindSelfOrDescendant("unit")) {
    const double meter = ReadDouble(DAE_Attribute(*unit, "meter"));
    if (meter > 0.0) asset.unit = meter;
  }
  if (const Xml_E* up = element.FindSelfOrDescendant("up_axis"); up && DAE_Value(*up) != "Y_UP") asset.up = 0;
  DAE_WriteErr(asset.ToText() + "\n");
  return asset;
}

std::vector<DAE_Image> DAE_ReadImages(const Xml_E& element) {
  std::vector<DAE_Image> images;
  if (element.Name() != "library_images") return images;
  for (const Xml_E& child : element.Children())
    if (child.Name() == "image") AddImage(child, images);
  return images;
}

Text DAE_ImageFilePath(const Text& initFrom) {
  const Text scheme = "file://";
  const Text uri = EqualsNoCase(initFrom.substr(0, scheme.size()), scheme) ? initFrom.substr(scheme.size()) : initFrom;
  if (uri.find('%') == Text::npos) return uri;
  // The escapes stand for UTF-8 bytes: the rest of the text goes to UTF-8 too,
  // so that the whole name is decoded and converted back at once.
  const std::string bytes = DecodePercent(TextToUtf8(uri));
  if (bytes.find('\0') != std::string::npos || !plat::IsValidUtf8(bytes)) return initFrom;
  return FromUtf8(bytes);
}

std::vector<DAE_Effect> DAE_ReadEffects(const Xml_E& element, std::vector<DAE_Image>* images,
                                        std::vector<DAE_UnreadEffect>* unread) {
  std::vector<DAE_Effect> effects;
  if (element.Name() != "library_effects") return effects;
  for (const Xml_E& child : element.Children()) {
    if (child.Name() != "effect") continue;
    if (images) AddEffectImages(child, *images);
    const Xml_E* profile = child.FindSelfOrDescendant("profile_COMMON");
    if (!profile) {
      if (unread) NoteUnreadEffect(child, *unread);
      continue;
    }
    DAE_Effect effect(Text(DAE_Attribute(child, "id")), kDaeEffectColor, Text());
    // The colour channel: the last "diffuse"; without one, an unlit
    // technique's "emission".
    const Xml_E* diffuse = nullptr;
    const Xml_E* emission = nullptr;
    for (const Xml_E& part : profile->Children()) {
      if (const Xml_E* found = part.FindSelfOrDescendant("diffuse")) {
        diffuse = found;
      } else if (const Xml_E* constant = part.FindSelfOrDescendant("constant")) {
        if (const Xml_E* found = constant->FindDescendant("emission")) emission = found;
      }
    }
    if (const Xml_E* channel = diffuse ? diffuse : emission) {
      // A "color", else the "newparam" a "param" names, else a texture's grey.
      const Xml_E* color = channel->FindSelfOrDescendant("color");
      effect.SetColor(color ? ColorOf(DAE_Value(*color)) : kDaeDiffuseColor);
      const Xml_E* param = color ? nullptr : ChannelParam(*channel);
      const Xml_E* texture = channel->FindDescendant("texture");
      if (param || texture) {
        const EffectParams params(child, *profile);
        if (param) effect.SetColor(ParamColor(*param, params));
        if (texture) effect.SetImage(TextureImage(*texture, params));
      }
    }
    effects.push_back(std::move(effect));
  }
  return effects;
}

int32_t DAE_ReadColor(const Xml_E& element) {
  const Xml_E* color = element.FindSelfOrDescendant("color");
  return color ? ColorOf(DAE_Value(*color)) : kDaeDiffuseColor;
}

std::vector<DAE_Material> DAE_ReadMaterials(const Xml_E& element) {
  std::vector<DAE_Material> materials;
  if (element.Name() != "library_materials") return materials;
  for (const Xml_E& child : element.Children()) {
    if (child.Name() != "material") continue;
    const Xml_E* effect = child.FindSelfOrDescendant("instance_effect");
    if (!effect) continue;
    DAE_Url url = ReadUrl(DAE_Attribute(*effect, "url"));
    if (!url.id.empty()) materials.emplace_back(Text(DAE_Attribute(child, "id")), url.id, url.document);
  }
  return materials;
}

std::vector<DAE_Node> DAE_ReadLibraryNodes(const Xml_E& element) {
  std::vector<DAE_Node> list;
  if (element.Name() != "library_nodes") return list;
  for (const Xml_E& outer : element.Children()) {
    if (outer.Name() != "node") continue;
    for (const Xml_E& inner : outer.Children()) ReadNodeInto(inner, Matrix4d(), list);
  }
  return Printed(std::move(list));
}

std::vector<DAE_Node> DAE_ReadVisualScenes(const Xml_E& element, std::string_view chosen,
                                           std::vector<DAE_UnappliedTransforms>* unapplied,
                                           DAE_UnfollowedInstances* unfollowed, DAE_Elsewhere* elsewhere) {
  std::vector<DAE_Node> list;
  if (element.Name() != "library_visual_scenes") return list;
  const Xml_E* only = nullptr;
  for (const Xml_E& scene : element.Children())
    if (!chosen.empty() && scene.Name() == "visual_scene" && DAE_Attribute(scene, "id") == chosen) {
      only = &scene;
      break;
    }
  ReadScenesInto(element, only, list, unapplied, unfollowed, elsewhere);
  return Printed(std::move(list));
}

std::vector<DAE_Node> DAE_ReadNode(const Xml_E& element, const Matrix4d& parent) {
  std::vector<DAE_Node> list;
  ReadNodeInto(element, parent, list);
  return list;
}

Matrix4d DAE_ReadMatrix(const Xml_E& element) {
  if (element.Name() != "matrix") return Matrix4d();
  double numbers[16] = {};
  ReadNumbers(DAE_Value(element), numbers);
  return Matrix4d(numbers);
}

DAE_Node DAE_ReadInstanceGeometry(const Xml_E& element, DAE_Elsewhere* elsewhere) {
  DAE_Node instance;
  if (element.Name() != "instance_geometry") return instance;
  const DAE_Url url = ReadUrl(DAE_Attribute(element, "url"));
  if (url.id.empty()) return instance;
  if (elsewhere && !url.document.empty()) {
    elsewhere->Add(element.Name(), url.document);
    return instance;
  }
  instance.SetValue(url.id);
  const Xml_E* technique = element.FindSelfOrDescendant("technique_common");
  if (!technique) return instance;
  for (const Xml_E& binding : technique->Children()) {
    if (binding.Name() != "instance_material") continue;
    const DAE_Url target = ReadUrl(DAE_Attribute(binding, "target"));
    if (!target.document.empty()) {
      if (elsewhere) elsewhere->Add(binding.Name(), target.document);
    } else if (!target.id.empty()) {
      instance.Bind(Text(DAE_Attribute(binding, "symbol")), target.id);
    }
  }
  return instance;
}

DAE_Node DAE_ReadInstanceNode(const Xml_E& element) {
  DAE_Node instance;
  if (element.Name() == "instance_node") instance.SetValue(Referenced(DAE_Attribute(element, "url")));
  return instance;
}
