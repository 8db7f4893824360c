#include "meshpage/readers_xml/threemf.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lib/files/file_io.h"
#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "lib/files/file_ops.h"
#include "meshpage/archive/zip_extract.h"
#include "meshpage/io/content_tests.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/model_source.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/model/geometry.h"
#include "meshpage/readers_xml/package_relationships.h"
#include "meshpage/readers_xml/threemf_objects.h"
#include "meshpage/readers_xml/threemf_placements.h"
#include "meshpage/readers_xml/threemf_resources.h"
#include "meshpage/readers_xml/xml_first_below.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

// The first "mesh" below every "object", found in one pass over the tree
// (objects may nest through nested resources, where a search per object
// would not stay linear), and the meshes read so far: objects nested in each
// other all find the innermost mesh, which is read for the first of them
// only, so a file cannot make one mesh count once per level of nesting.
class MeshLookup {
 public:
  explicit MeshLookup(const Xml_E& top) {
    for (const OwnerLookup& o : OwnersWithin(top, "object", {"mesh"})) meshOf_.emplace(o.owner, o.first[0]);
  }
  // The object's mesh when no other object has read it; else null.
  const Xml_E* Take(const Xml_E& object) {
    const auto it = meshOf_.find(&object);
    if (it == meshOf_.end() || !it->second) return nullptr;
    if (!read_.insert(it->second).second) {
      DumpLine("ThreeMF_ReadResources   a mesh below nested objects is read once   id " +
               Text(object.GetAttributeValue("id")));
      return nullptr;
    }
    return it->second;
  }

 private:
  std::unordered_map<const Xml_E*, const Xml_E*> meshOf_;
  std::unordered_set<const Xml_E*> read_;
};

void Append(GonsA& model, GonsA parts) {
  for (Gons& part : parts) model.push_back(std::move(part));
}

// How the resources are read: the meshes found, how they are read, and
// the objects read and which gave parts, when wanted (the build's
// placements are counted from them).
struct Reading {
  MeshLookup& meshes;
  const ThreeMF_MeshWay& way;
  ThreeMF_ReadObjects* read = nullptr;
};

void ReadResourcesInto(GonsA& model, const Xml_E& element, const Reading& reading) {
  if (element.Name() != "resources") return;
  ThreeMF_Textures textures;
  std::vector<ThreeMF_Color> colors;
  std::vector<ThreeMF_Material> materials;
  ThreeMF_Resources resources;
  for (const Xml_E& child : element.Children()) {
    const Text& name = child.Name();
    if (name == "texture" || name == "m:texture2d") {
      textures.Add(ThreeMF_ReadTexture(child));
    } else if (name == "color") {
      colors.push_back(ThreeMF_ReadColor(child, textures));
    } else if (name == "material") {
      materials.push_back(ThreeMF_ReadMaterial(child));
    } else if (name == "m:colorgroup") {
      for (ThreeMF_Color& c : ThreeMF_ReadColorGroup(child)) colors.push_back(std::move(c));
    } else if (name == "m:texture2dgroup") {
      resources.AddTex2dGroup(ThreeMF_ReadTex2dGroup(child, textures));
    } else if (name == "basematerials") {
      resources.AddBaseMaterials(child.AttributeView("id"));
    }
  }
  resources.SetTextures(textures.List());
  resources.SetColors(std::move(colors));
  resources.SetMaterials(std::move(materials));
  for (const Xml_E& child : element.Children()) {
    if (child.Name() != "object") continue;
    GonsA parts = ThreeMF_ReadObjectMesh(child, reading.meshes.Take(child), resources, reading.way);
    if (reading.read) {
      reading.read->objects.push_back(&child);
      reading.read->drawn.push_back(!parts.empty());
    }
    Append(model, std::move(parts));
  }
}

// Every "resources" element of the subtree in document order, without recursion.
void FindResourcesInto(GonsA& model, const Xml_E& top, const Reading& reading) {
  std::vector<const Xml_E*> stack = {&top};
  while (!stack.empty()) {
    const Xml_E* e = stack.back();
    stack.pop_back();
    ReadResourcesInto(model, *e, reading);
    for (auto it = e->Children().rbegin(); it != e->Children().rend(); ++it) stack.push_back(&*it);
  }
}

struct Unit {
  const char* name;
  double factor;
};
constexpr Unit kUnits[] = {
    {"millimeter", 1.0}, {"centimeter", 10.0}, {"meter", 1000.0}, {"inch", 25.4}, {"foot", 304.8},
};

}  // namespace

double ThreeMF_UnitFactor(const Text& unit) {
  for (const Unit& u : kUnits)
    if (unit == u.name) return u.factor;
  return 1.0;
}

GonsA ThreeMF_ReadResources(const Xml_E& element) {
  GonsA model;
  MeshLookup meshes(element);
  ReadResourcesInto(model, element, Reading{meshes, {}});
  return model;
}

GonsA ThreeMF_FindResources(const Xml_E& element) {
  GonsA model;
  MeshLookup meshes(element);
  FindResourcesInto(model, element, Reading{meshes, {}});
  return model;
}

GonsA ThreeMF_TreeToGonsA(const Xml_E& root, const ThreeMF_MeshWay& way) {
  if (root.Name() != "model") return GonsA();
  MeshLookup meshes(root);
  GonsA model;
  ThreeMF_ReadObjects read;
  const Reading reading{meshes, way, way.leftOut ? &read : nullptr};
  for (const Xml_E& child : root.Children()) FindResourcesInto(model, child, reading);
  if (way.leftOut) ThreeMF_CountPlacements(root, read, *way.leftOut);
  const Text* unit = root.FindAttributeValue("unit");
  const double factor = unit ? ThreeMF_UnitFactor(*unit) : 1.0;
  return ScaleGonsA(std::move(model), Vec3d(factor, factor, factor));
}

GonsA ThreeMF_ToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  const Text& path = source.Path();
  Text modelPath = path;
  Text packageRoot;
  if (IsZipFile(source)) {
    packageRoot = ExtractZip(source);
    if (packageRoot.empty()) return GonsA();
    // The model part is a file of its own, unpacked from the package: the
    // one its relationships name, else the first ".model" file listed.
    modelPath = PackageStartPart(packageRoot, "/3dmodel");
    if (modelPath.empty()) {
      const TextList parts = EnumerateFiles(packageRoot, "*.model");
      if (parts.empty()) return GonsA();
      modelPath = parts.front();
    }
  }
  ThreeMF_Compactor compactor;
  ThreeMF_LeftOut leftOut;
  GonsA model;
  {
    // The part's text is parsed where its bytes lie, read from the file
    // straight into them; only text that decoding changes is decoded into a copy.
    std::optional<ModelSource> part;
    if (!packageRoot.empty()) {
      if (!FileExists(modelPath, false)) return GonsA();
      part.emplace(modelPath);
      // Said as the whole-file read says it: a source does not read so much.
      if (part->TooLarge()) {
        DumpLine("Can't read rb  " + modelPath);
        return GonsA();
      }
    }
    ModelSource& text = part ? *part : source;
    const Xml_E root = ParseXml(text.DecodedText(), &compactor);
    if (root.Name() != "model") return GonsA();
    // The tree and the lists hold all that is read: the text can go.
    text.Release();
    model = ThreeMF_TreeToGonsA(root, {&compactor.lists, context.Options().normalsRedone, &leftOut});
  }
  // Placements and colours not read take nothing away: never why nothing is drawn.
  TellLeftOut(leftOut.Line(), Text(), context, !model.empty());

  // Each texture text is looked up once, however many parts name it.
  std::unordered_map<Text, Text> resolved;
  for (Gons& part : model) {
    if (part.texture.empty()) continue;
    auto [it, fresh] = resolved.try_emplace(part.texture);
    if (fresh) {
      // In a package: from the folder above the model part's folder, inside the package only.
      it->second = packageRoot.empty()
                       ? FindReferencedFile(modelPath, part.texture)
                       : FindReferencedFileInside(path, packageRoot, GetFolder(GetFolder(modelPath)), part.texture);
    }
    part.SetTexture(it->second);
  }
  NameAfterPath(model, path);
  return model;
}
