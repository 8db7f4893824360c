#include "meshpage/readers_xml/amf.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lib/files/file_io.h"
#include "lib/files/file_ops.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/strings.h"
#include "meshpage/archive/archive_readers.h"
#include "meshpage/archive/zip_extract.h"
#include "meshpage/io/content_tests.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/progress.h"
#include "meshpage/model/unit_color.h"
#include "meshpage/readers_xml/amf_textures.h"
#include "meshpage/readers_xml/xml_first_below.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

const Text kMesh = "mesh";
const TextList& MeshLookups() {
  static const TextList names = {"vertices"};
  return names;
}

// The three named children's numbers (the last child of each name), read in
// the form given; 0 for a missing child.
Vec3d ThreeNumbers(const Xml_E& element, const char* nx, const char* ny, const char* nz,
                   DecimalForms forms = DecimalForms::kDigits) {
  const Text* text[3] = {nullptr, nullptr, nullptr};
  for (const Xml_E& c : element.Children()) {
    const Text& name = c.Name();
    if (name == nx) text[0] = &c.Value();
    else if (name == ny) text[1] = &c.Value();
    else if (name == nz) text[2] = &c.Value();
  }
  auto number = [forms](const Text* t) { return t ? ReadDecimal(*t, forms) : 0.0; };
  return Vec3d(number(text[0]), number(text[1]), number(text[2]));
}

// What the parser's taker keeps of the vertices and triangles of a big mesh:
// runs of them in a row stand in the tree as one marker element each
// (XmlTakenRuns); volumes without triangles are not kept at all. Only
// subtrees that the reader reads no other way are made compact: no "mesh" or
// "vertices" inside, nothing deeper than a texture map's coordinates, no
// "color" (counted when left out, so it stays in the tree). The
// plain ones (see XmlPlainTag) are read straight from the text; the others
// are taken once the parser has made them.
struct CompactTriangle {
  int32_t v[3];
  int32_t texmap;  // index into AmfCompact::texmaps, -1 for none
};

struct AmfCompact {
  XmlTakenRuns vertexRuns, triangleRuns;
  std::vector<CompactTriangle> triangles;
  std::vector<AmfTriangle> texmaps;
  // Per compact vertex, its first entry; the next vertex's first ends it.
  std::vector<uint32_t> vertexStarts;
  std::vector<std::pair<bool, Vec3d>> entries;  // (is a normal, value) in document order

  // The entries of the compact vertices of a run.
  std::pair<size_t, size_t> EntriesOf(const XmlTakenRuns::Run& run) const {
    return {vertexStarts[run.begin], run.end < vertexStarts.size() ? vertexStarts[run.end] : entries.size()};
  }
};

// The elements below the element, to the given depth, are all there is and
// none of them (nor the element) is a "mesh" or "vertices".
bool Shallow(const Xml_E& e, int depth) {
  if (e.Name() == "mesh" || e.Name() == "vertices") return false;
  for (const Xml_E& c : e.Children())
    if (depth == 0 || !Shallow(c, depth - 1)) return false;
  return true;
}

// The last child named v1, v2 or v3 of each; the last "texmap" or "map"
// read; whether a "color" is there.
void ReadTriangle(const Xml_E& triangle, const Text* (&v)[3], AmfTriangle& texmap, bool& hasTexmap,
                  bool& hasColor) {
  for (const Xml_E& c : triangle.Children()) {
    const Text& n = c.Name();
    if (n.size() == 2 && n[0] == 'v' && n[1] >= '1' && n[1] <= '3') {
      v[n[1] - '1'] = &c.Value();
    } else if (n == "texmap" || n == "map") {
      texmap = AMF_texmap_To(c);
      hasTexmap = true;
    } else if (n == "color") {
      hasColor = true;
    }
  }
}

bool HasChild(const Xml_E& element, std::string_view name) {
  return std::any_of(element.Children().begin(), element.Children().end(),
                     [name](const Xml_E& c) { return c.Name() == name; });
}

// A vertex index as the file writes it: the number at the start, 0 without
// one; a missing one names no vertex.
int32_t IndexOf(const Text* text) { return text ? ReadInt32(*text) : kNoVertex; }

// A name the compact subtrees never hold.
bool Deep(std::string_view name) { return name == "mesh" || name == "vertices"; }

// Plain children "<name ...>value</name>" from at, up to the end tag of
// their parent: each (name, value) is handed to child; the position of the
// parent's end tag's ">", else npos (nothing read the plain way). At least
// one child.
template <class Child>
size_t ReadPlainLeaves(std::string_view text, size_t at, std::string_view parent, XmlPlainTag& tag, Child child) {
  constexpr size_t npos = std::string_view::npos;
  bool any = false;
  for (;;) {
    if (const size_t end = ReadPlainEndTag(text, at, parent); end != npos) return any ? end : npos;
    const size_t lt = SkipXmlBlanks(text, at);
    const size_t gt = ReadPlainTag(text, lt, tag);
    if (gt == npos || tag.empty || Deep(tag.name)) return npos;
    const std::string_view name = tag.name;
    std::string_view value;
    const size_t valueEnd = ReadPlainValue(text, gt + 1, value);
    if (valueEnd == npos) return npos;
    const size_t close = ReadPlainEndTag(text, valueEnd, name);
    if (close == npos || !child(name, value)) return npos;
    at = close + 1;
    any = true;
  }
}

class AmfCompactor : public XmlTaker {
 public:
  bool Take(Xml_E& child, Xml_E& parent) override {
    // A volume without triangles gives no part: the tree need not hold it
    // (a file of many empty volumes would cost many times its size).
    if (child.Name() == "volume" && parent.Name() != "vertices" && WithoutTriangles(child)) return true;
    if (child.Children().empty()) return false;
    // A vertex list's child is read as a vertex whatever its name.
    if (parent.Name() == "vertices") {
      if (!Shallow(child, 2) || HasChild(child, "color")) return false;
      for (const Xml_E& c : child.Children())
        if (!c.Children().empty() && c.Name() != "coordinates" && c.Name() != "normal") return false;
      data.vertexStarts.push_back(static_cast<uint32_t>(data.entries.size()));
      for (const Xml_E& c : child.Children()) {
        if (c.Name() == "coordinates") data.entries.emplace_back(false, AMF_coordinates_To(c));
        else if (c.Name() == "normal") data.entries.emplace_back(true, AMF_normal_To(c));
      }
      data.vertexRuns.Extend(parent, data.vertexStarts.size());
      return true;
    }
    if (child.Name() == "triangle") {
      if (!Shallow(child, 2) || HasChild(child, "color")) return false;
      for (const Xml_E& c : child.Children())
        if (!c.Children().empty() && c.Name() != "texmap" && c.Name() != "map") return false;
      const Text* v[3] = {nullptr, nullptr, nullptr};
      AmfTriangle texmap;
      bool hasTexmap = false, hasColor = false;
      ReadTriangle(child, v, texmap, hasTexmap, hasColor);
      CompactTriangle t{{IndexOf(v[0]), IndexOf(v[1]), IndexOf(v[2])}, -1};
      if (hasTexmap) {
        t.texmap = static_cast<int32_t>(data.texmaps.size());
        data.texmaps.push_back(std::move(texmap));
      }
      data.triangles.push_back(t);
      data.triangleRuns.Extend(parent, data.triangles.size());
      return true;
    }
    return false;
  }

  size_t TakeText(std::string_view text, size_t at, Xml_E& parent) override {
    constexpr size_t npos = std::string_view::npos;
    const bool inVertices = parent.Name() == "vertices";
    const size_t gt = ReadPlainTag(text, at, tag_);
    if (gt == npos || tag_.empty || Deep(tag_.name)) return npos;
    if (inVertices) return TakeVertex(text, gt + 1, parent);
    if (tag_.name == "triangle") return TakeTriangle(text, gt + 1, parent);
    return npos;
  }

  AmfCompact data;

 private:
  // "<coordinates>" or "<normal>" children of plain leaves, up to the
  // vertex's end tag; the vertex's start tag has been read.
  size_t TakeVertex(std::string_view text, size_t at, Xml_E& parent) {
    constexpr size_t npos = std::string_view::npos;
    const std::string_view vertex = tag_.name;
    const size_t entriesBefore = data.entries.size();
    bool any = false;
    for (;;) {
      if (const size_t end = ReadPlainEndTag(text, at, vertex); end != npos) {
        if (!any) break;
        data.vertexStarts.push_back(static_cast<uint32_t>(entriesBefore));
        data.vertexRuns.Extend(parent, data.vertexStarts.size());
        return end;
      }
      const size_t gt = ReadPlainTag(text, SkipXmlBlanks(text, at), tag_);
      if (gt == npos || tag_.empty) break;
      const bool normal = tag_.name == "normal";
      if (!normal && tag_.name != "coordinates") break;
      const std::string_view names[3] = {normal ? "nx" : "x", normal ? "ny" : "y", normal ? "nz" : "z"};
      std::string_view numbers[3];
      const size_t end = ReadPlainLeaves(text, gt + 1, tag_.name, leafTag_, [&](std::string_view n, std::string_view v) {
        for (int k = 0; k < 3; ++k)
          if (n == names[k]) numbers[k] = v;
        return true;
      });
      if (end == npos) break;
      // A coordinate that holds no number is NaN; a missing one 0, as in the tree.
      const DecimalForms forms = normal ? DecimalForms::kDigits : DecimalForms::kCoordinate;
      const auto number = [forms](std::string_view t) { return t.data() ? ReadDecimal(t, forms) : 0.0; };
      data.entries.emplace_back(normal, Vec3d(number(numbers[0]), number(numbers[1]), number(numbers[2])));
      at = end + 1;
      any = true;
    }
    data.entries.resize(entriesBefore);
    return npos;
  }

  // Plain leaves up to the triangle's end tag, no texture map or colour among them.
  size_t TakeTriangle(std::string_view text, size_t at, Xml_E& parent) {
    constexpr size_t npos = std::string_view::npos;
    int32_t v[3] = {kNoVertex, kNoVertex, kNoVertex};  // as IndexOf reads them
    const size_t end = ReadPlainLeaves(text, at, "triangle", leafTag_, [&](std::string_view n, std::string_view value) {
      if (n == "texmap" || n == "map" || n == "color") return false;
      if (n.size() == 2 && n[0] == 'v' && n[1] >= '1' && n[1] <= '3') v[n[1] - '1'] = ReadInt32(value);
      return true;
    });
    if (end == npos) return npos;
    data.triangles.push_back({{v[0], v[1], v[2]}, -1});
    data.triangleRuns.Extend(parent, data.triangles.size());
    return end;
  }

  // Nothing below it that the reader reads elsewhere, and no triangle, as
  // written or made compact.
  bool WithoutTriangles(const Xml_E& volume) const {
    if (!Shallow(volume, 2)) return false;
    for (const Xml_E& c : volume.Children())
      if (c.Name() == "triangle" || c.Name() == data.triangleRuns.Mark()) return false;
    return true;
  }

  XmlPlainTag tag_, leafTag_;
};

// Mesh vertex index -> part vertex index for the volume being read. Shared by
// the volumes of one mesh: a new stamp per volume forgets the previous one's
// entries without touching them, so many volumes over one big mesh stay linear.
class VertexRemap {
 public:
  explicit VertexRemap(size_t vertexCount) : slot_(vertexCount), stamp_(vertexCount, 0) {}
  void NextVolume() {
    if (++current_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      current_ = 1;
    }
  }
  // The part index of mesh vertex i, added to the part on first use.
  int32_t Take(int32_t i, Gons& part, const AmfVertices& mesh) {
    const auto k = static_cast<size_t>(i);
    if (stamp_[k] != current_) {
      stamp_[k] = current_;
      slot_[k] = static_cast<int32_t>(part.vertices.size());
      part.vertices.push_back(mesh.coordinates[k]);
      // A vertex past the end of the normal list has the zero normal that
      // packing would read for it.
      if (!mesh.normals.empty()) part.normals.push_back(k < mesh.normals.size() ? mesh.normals[k] : Vec3d());
    }
    return slot_[k];
  }

 private:
  std::vector<int32_t> slot_;
  std::vector<uint32_t> stamp_;
  uint32_t current_ = 0;
};

int32_t ColorOf(const Xml_E& color) { return ColorFromUnit255(ThreeNumbers(color, "r", "g", "b")); }

// The colours of one mesh that the reader leaves out, as its volumes are read.
struct MeshColors {
  // Per mesh vertex: 1 coloured, 2 coloured and counted; 0 or past the end: no colour.
  std::vector<uint8_t> vertex;
  uint64_t triangles = 0, vertices = 0;
  // Of the volume being read: its own "color"; a triangle drawn; one that
  // shows the volume's colour (or what stands in for it) at a corner.
  bool ownColor = false, drawn = false, inherits = false;

  void NextVolume() { ownColor = drawn = inherits = false; }
  // A triangle drawn (its corners all name vertices) shows its own colour,
  // else each corner its vertex's, else the volume's.
  void Triangle(const int32_t (&index)[3], size_t vertexCount, bool colored) {
    for (int32_t i : index)
      if (!NamesEntry(i, vertexCount)) return;
    drawn = true;
    if (colored) {
      ++triangles;
      return;
    }
    for (int32_t i : index) {
      const auto k = static_cast<size_t>(i);
      if (k >= vertex.size() || vertex[k] == 0) {
        inherits = true;
      } else if (vertex[k] == 1) {
        vertex[k] = 2;
        ++vertices;
      }
    }
  }
};

// The file's colours and placements that the reader leaves out (see amf.h),
// counted as the meshes are read: materials and objects are the root's.
class LeftOutCounter {
 public:
  explicit LeftOutCounter(const Xml_E& root) : root_(root) {
    for (const Xml_E& c : root.Children()) {
      if (c.Name() == "material") {
        if (const TextView id = c.AttributeView("id"); !id.empty()) materialColored_[id] = HasChild(c, "color");
      } else if (c.Name() == "object") {
        objects_.push_back({&c, HasChild(c, "color")});
        for (const Xml_E& m : c.Children())
          if (m.Name() == kMesh) objectOf_.emplace(&m, objects_.size() - 1);
      }
    }
  }

  // A volume of the mesh that gave a part.
  void AddVolume(const Xml_E& mesh, const Xml_E& volume, const MeshColors& colors) {
    if (!colors.drawn) return;
    Object* object = nullptr;
    if (const auto it = objectOf_.find(&mesh); it != objectOf_.end()) object = &objects_[it->second];
    if (object) object->drawn = true;
    if (colors.ownColor || !colors.inherits) return;
    // An object's colour comes before its volumes' materials'.
    if (object && object->colored) {
      object->colorShown = true;
      return;
    }
    const auto material = materialColored_.find(volume.AttributeView("materialid"));
    if (material != materialColored_.end() && material->second) ++out_.volumesByMaterial;
  }

  void AddMesh(const MeshColors& colors) {
    out_.triangleColors += colors.triangles;
    out_.vertexColors += colors.vertices;
  }

  AmfLeftOut Counts() {
    for (const Object& o : objects_) out_.objectColors += o.colorShown ? 1 : 0;
    // What a constellation's instance may name and place: an object drawn,
    // another constellation.
    std::unordered_set<TextView> placed;
    for (const Object& o : objects_)
      if (o.drawn) placed.insert(o.element->AttributeView("id"));
    for (const Xml_E& c : root_.Children())
      if (c.Name() == "constellation") placed.insert(c.AttributeView("id"));
    placed.erase(TextView());
    for (const Xml_E& c : root_.Children()) {
      if (c.Name() != "constellation") continue;
      const TextView self = c.AttributeView("id");
      for (const Xml_E& instance : c.Children()) {
        const TextView named = instance.AttributeView("objectid");
        if (instance.Name() == "instance" && named != self && placed.count(named) != 0) {
          ++out_.constellations;
          break;
        }
      }
    }
    return out_;
  }

 private:
  struct Object {
    const Xml_E* element;
    bool colored;
    bool drawn = false;
    bool colorShown = false;
  };
  const Xml_E& root_;
  std::unordered_map<TextView, bool> materialColored_;
  std::vector<Object> objects_;
  std::unordered_map<const Xml_E*, size_t> objectOf_;
  AmfLeftOut out_;
};

// With colors, the colours the reader leaves out of the volume are counted there.
Gons VolumePart(const Xml_E& volume, const AmfVertices& mesh, VertexRemap& remap, const AmfCompact* compact,
                bool normalsRedone = false, MeshColors* colors = nullptr) {
  Gons part;
  remap.NextVolume();
  ModelMeter meter("AMF_volume_To ...", static_cast<int>(volume.Children().size()));
  const size_t vertexCount = mesh.coordinates.size();
  bool firstTriangle = true;
  const AmfTriangle noTexmap;
  // One triangle: the first sets the part's texture text. A corner naming a
  // vertex outside the mesh (or none) names no vertex: the conversion leaves
  // the triangle out and says so.
  auto addTriangle = [&](const int32_t (&index)[3], const AmfTriangle& texmap, bool colored) {
    if (colors) colors->Triangle(index, vertexCount, colored);
    if (firstTriangle) {
      part.SetTexture(texmap.ToText());
      firstTriangle = false;
    }
    Face face(3);
    for (int k = 0; k < 3; ++k) {
      if (!NamesEntry(index[k], vertexCount)) {
        face[k] = CornerIdx{kNoVertex, -1, -1};
        continue;
      }
      const int32_t at = remap.Take(index[k], part, mesh);
      face[k] = CornerIdx{at, mesh.normals.empty() ? -1 : at, -1};
    }
    if (texmap.hasTexture) {
      const Vec2d uv[3] = {texmap.uv1, texmap.uv2, texmap.uv3};
      for (int k = 0; k < 3; ++k) {
        face[k].texCoord = static_cast<int32_t>(part.texCoords.size());
        part.texCoords.push_back(uv[k]);
      }
    }
    part.faces.push_back(std::move(face));
  };
  for (const Xml_E& child : volume.Children()) {
    meter.Step();
    const Text& name = child.Name();
    if (name == "color") {
      part.SetColor(ColorOf(child));
      if (colors) colors->ownColor = true;
    } else if (name == "metadata") {
      part.SetName(child.Value());
    } else if (name == "triangle") {
      const Text* v[3] = {nullptr, nullptr, nullptr};
      AmfTriangle texmap;
      bool hasTexmap = false, hasColor = false;
      ReadTriangle(child, v, texmap, hasTexmap, hasColor);
      const int32_t index[3] = {IndexOf(v[0]), IndexOf(v[1]), IndexOf(v[2])};
      addTriangle(index, texmap, hasColor);
    } else if (const XmlTakenRuns::Run* run = compact ? compact->triangleRuns.Of(child) : nullptr) {
      for (size_t k = run->begin; k < run->end; ++k) {
        const CompactTriangle& t = compact->triangles[k];
        addTriangle(t.v, t.texmap >= 0 ? compact->texmaps[static_cast<size_t>(t.texmap)] : noTexmap, false);
      }
    }
  }
  if (part.normals.empty() && !normalsRedone) CalcNormal(part, 30);
  return part;
}

// With colored, the vertices with a "color" are marked there (1; the list
// ends after the last one marked).
AmfVertices VerticesOf(const Xml_E* list, const AmfCompact* compact, std::vector<uint8_t>* colored = nullptr) {
  AmfVertices out;
  if (!list || list->Children().empty()) return out;
  ModelMeter meter("AMF_vertices_To ...", static_cast<int>(list->Children().size()));
  out.coordinates.reserve(list->Children().size());
  for (const Xml_E& vertex : list->Children()) {
    meter.Step();
    if (const XmlTakenRuns::Run* run = compact ? compact->vertexRuns.Of(vertex) : nullptr) {
      const auto [from, to] = compact->EntriesOf(*run);
      for (size_t k = from; k < to; ++k)
        (compact->entries[k].first ? out.normals : out.coordinates).push_back(compact->entries[k].second);
      continue;
    }
    const size_t before = out.coordinates.size();
    bool color = false;
    for (const Xml_E& c : vertex.Children()) {
      if (c.Name() == "coordinates") out.coordinates.push_back(AMF_coordinates_To(c));
      else if (c.Name() == "normal") out.normals.push_back(AMF_normal_To(c));
      else if (c.Name() == "color") color = true;
    }
    // The colour is the vertex's, whose place is that of its coordinates.
    if (color && colored && out.coordinates.size() > before) {
      colored->resize(out.coordinates.size());
      std::fill(colored->begin() + static_cast<std::ptrdiff_t>(before), colored->end(), uint8_t{1});
    }
  }
  return out;
}

void AppendMesh(GonsA& model, const Xml_E& mesh, const Xml_E* vertexList, const AmfCompact* compact,
                bool normalsRedone = false, LeftOutCounter* counter = nullptr) {
  if (mesh.Name() != kMesh) return;
  MeshColors colors;
  MeshColors* counted = counter ? &colors : nullptr;
  const AmfVertices vertices = VerticesOf(vertexList, compact, counted ? &colors.vertex : nullptr);
  VertexRemap remap(vertices.coordinates.size());
  ModelMeter meter("AMF_mesh_To ...", static_cast<int>(mesh.Children().size()));
  for (const Xml_E& child : mesh.Children()) {
    meter.Step();
    if (child.Name() != "volume") continue;
    colors.NextVolume();
    if (KeepPart(model, VolumePart(child, vertices, remap, compact, normalsRedone, counted)) && counter)
      counter->AddVolume(mesh, child, colors);
  }
  if (counter) counter->AddMesh(colors);
}

// The parts of the meshes; with leftOut, what the reader leaves out of the
// file (the root's) is counted there.
GonsA MeshesOf(const Xml_E& root, const std::vector<OwnerLookup>& meshes, const AmfCompact* compact,
               bool normalsRedone, AmfLeftOut* leftOut) {
  GonsA model;
  std::optional<LeftOutCounter> counter;
  if (leftOut) counter.emplace(root);
  for (const OwnerLookup& m : meshes)
    AppendMesh(model, *m.owner, m.first[0], compact, normalsRedone, counter ? &*counter : nullptr);
  if (counter) *leftOut = counter->Counts();
  return model;
}

// The model of a parsed file: parts, textures, unit, name.
GonsA ModelOfTree(const Xml_E& root, const Text& path, const AmfCompact* compact, bool normalsRedone,
                  AmfLeftOut& leftOut) {
  if (root.Name() != "amf") return GonsA();
  const double factor = AmfUnitFactor(root.FindAttributeValue("unit"));
  GonsA model = MeshesOf(root, OwnersBelow(root, kMesh, MeshLookups()), compact, normalsRedone, &leftOut);
  std::vector<AmfTexture> list;
  for (const Xml_E& child : root.Children())
    if (child.Name() == "texture") list.push_back(ReadAmfTexture(child));
  const AmfTextureSet textures(std::move(list));
  AmfBitmapBudget budget;
  for (Gons& part : model) {
    if (part.texture.empty()) continue;
    // A part whose bitmap was not written has no texture.
    const Text bitmap = WriteAmfTextures(textures, part.texture, path, &budget);
    part.SetTexture(bitmap.empty() ? Text() : FindReferencedFile(path, bitmap));
  }
  model = ScaleGonsA(std::move(model), Vec3d(factor, factor, factor));
  NameAfterPath(model, path);
  return model;
}

}  // namespace

Text AmfLeftOut::Line() const {
  const LeftOutCount counts[] = {
      {constellations, "constellation", "constellations"},
      {objectColors, "object color", "object colors"},
      {triangleColors, "triangle color", "triangle colors"},
      {vertexColors, "vertex color", "vertex colors"},
      {volumesByMaterial, "volume color by material", "volume colors by material"},
  };
  TextList why;
  if (objectColors + triangleColors + vertexColors + volumesByMaterial > 0)
    why.push_back("only a volume's own color is read");
  if (constellations > 0) why.push_back("constellations are not placed");
  return LeftOutLine(Join(why, ", "), counts);
}

Text AmfTriangle::ToText() const {
  return "R=" + rTexId + " G=" + gTexId + " B=" + bTexId + " a=" + aTexId + " ";
}

double AmfUnitFactor(const Text* unit) {
  if (!unit) return 1.0;
  if (*unit == "millimeter") return 1.0;
  if (*unit == "meter") return 1000.0;
  if (*unit == "inch") return 25.4;
  if (*unit == "feet") return 304.8;
  return 1.0;
}

Vec3d AMF_coordinates_To(const Xml_E& element) {
  return element.Name() == "coordinates" ? ThreeNumbers(element, "x", "y", "z", DecimalForms::kCoordinate) : Vec3d();
}

Vec3d AMF_normal_To(const Xml_E& element) {
  return element.Name() == "normal" ? ThreeNumbers(element, "nx", "ny", "nz") : Vec3d();
}

AmfTriangle AMF_texmap_To(const Xml_E& element) {
  AmfTriangle t;
  if (element.Name() != "texmap" && element.Name() != "map") return t;
  t.rTexId = element.AttributeView("rtexid");
  t.gTexId = element.AttributeView("gtexid");
  t.bTexId = element.AttributeView("btexid");
  t.aTexId = element.AttributeView("atexid");
  // u1 u2 u3 v1 v2 v3, under either spelling.
  static const char* const kLong[6] = {"utex1", "utex2", "utex3", "vtex1", "vtex2", "vtex3"};
  static const char* const kShort[6] = {"u1", "u2", "u3", "v1", "v2", "v3"};
  const Text* text[6] = {};
  for (const Xml_E& c : element.Children())
    for (int k = 0; k < 6; ++k)
      if (c.Name() == kLong[k] || c.Name() == kShort[k]) text[k] = &c.Value();
  t.hasTexture = true;
  double value[6];
  for (int k = 0; k < 6; ++k) {
    t.hasTexture = t.hasTexture && text[k] && !text[k]->empty();
    value[k] = text[k] ? ReadDouble(*text[k]) : 0.0;
  }
  t.uv1 = Vec2d(value[0], value[3]);
  t.uv2 = Vec2d(value[1], value[4]);
  t.uv3 = Vec2d(value[2], value[5]);
  return t;
}

AmfVertices AMF_vertices_To(const Xml_E& mesh) { return VerticesOf(mesh.FindDescendant("vertices"), nullptr); }

Gons AMF_volume_To(const Xml_E& volume, const AmfVertices& vertices) {
  const Xml_E* element = volume.FindSelfOrDescendant("volume");
  VertexRemap remap(vertices.coordinates.size());
  if (!element) {
    Gons part;
    CalcNormal(part, 30);
    return part;
  }
  return VolumePart(*element, vertices, remap, nullptr);
}

GonsA AMF_mesh_To(const Xml_E& mesh) {
  GonsA model;
  AppendMesh(model, mesh, mesh.FindDescendant("vertices"), nullptr);
  return model;
}

GonsA AMF_ToGonsA(const Xml_E& element, AmfLeftOut* leftOut) {
  return MeshesOf(element, OwnersWithin(element, kMesh, MeshLookups()), nullptr, false, leftOut);
}

GonsA AMF_CompactToGonsA(std::string_view text, AmfLeftOut* leftOut) {
  AmfCompactor compactor;
  const Xml_E root = ParseXml(text, &compactor);
  return MeshesOf(root, OwnersWithin(root, kMesh, MeshLookups()), &compactor.data, false, leftOut);
}

GonsA AMF_FileToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  const Text& path = context.Path();
  const bool normalsRedone = context.Options().normalsRedone;
  AmfLeftOut leftOut;
  // Said with the file's path, also for the AMF packed in it.
  auto said = [&](GonsA model) {
    // Colours and constellations not read take nothing away: never why nothing is drawn.
    TellLeftOut(leftOut.Line(), Text(), context, !model.empty());
    return model;
  };
  AmfCompactor compactor;
  // The text is parsed where its bytes lie; only text that decoding changes
  // is decoded into a copy.
  if (!IsZipFile(source)) {
    const Xml_E root = ParseXml(source.DecodedText(), &compactor);
    // The tree holds all it needs: the file's bytes and text can go.
    source.Release();
    return said(ModelOfTree(root, path, &compactor.data, normalsRedone, leftOut));
  }
  if (context.Depth() >= kMaxArchiveNesting) {
    DumpLine("AMF_FileToGonsA   archives nested more than " + std::to_string(kMaxArchiveNesting) + " deep   " + path);
    return GonsA();
  }
  const Text folder = ExtractZip(source);
  if (folder.empty()) return GonsA();
  const TextList files = EnumerateFiles(folder, "*.amf");
  if (files.empty()) return GonsA();
  Xml_E root;
  {
    const Bytes bytes = FileExists(files.front(), false) ? ReadFileBytes(files.front()) : Bytes();
    Text decoded;
    root = ParseXml(XmlTextView(bytes, decoded), &compactor);
  }
  return said(ModelOfTree(root, path, &compactor.data, normalsRedone, leftOut));
}
