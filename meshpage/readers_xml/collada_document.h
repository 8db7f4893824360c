// The COLLADA reader's records: a file as read, between the reading of its
// XML tree (collada_read, collada_mesh) and its conversion into a model
// (collada_model). One plain record class per library entry the reader
// understands, each with a text form, and ListToText over lists of them for
// the summaries the reader writes to the error stream.
//
//   DAE_Document doc = ReadDaeDocument(LoadXml(path));
//   DAE_WriteErr(ListToText(doc.images));      // "id\tfile\r\n" per image
//
// All records are values: a list owns its records, and copying a record or a
// document copies everything in it, a geometry's model included.
//
// The error stream: the reader's lines (summaries of elements it does not
// know, the asset's unit, the node lists, matrices, the conversion's summary)
// go to standard error as UTF-8, flushed after every write; DAE_SetErrorStream
// points them elsewhere (tests, the fuzz target).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"
#include "meshpage/model/gons.h"
#include "meshpage/model/vectors.h"
#include "meshpage/readers_xml/xml_parser.h"

// An effect's colour before a "diffuse" sets it, and a material's without an effect.
inline constexpr int32_t kDaeEffectColor = static_cast<int32_t>(0xFF4080C0u);
// A "diffuse" without "color" (a texture, for instance).
inline constexpr int32_t kDaeDiffuseColor = static_cast<int32_t>(0xFFC0C0C0u);

// A record with an id.
class DAE_Element {
 public:
  DAE_Element() = default;
  explicit DAE_Element(const Text& id) : id_(id) {}
  DAE_Element(const DAE_Element&) = default;
  DAE_Element(DAE_Element&&) noexcept = default;
  DAE_Element& operator=(const DAE_Element&) = default;
  DAE_Element& operator=(DAE_Element&&) noexcept = default;
  virtual ~DAE_Element() = default;

  virtual Text GetName() const { return id_; }
  virtual bool SetName(const Text& id);
  // True when the id is empty.
  virtual bool IsEmpty() const { return GetName().empty(); }
  // The id.
  virtual Text ToText() const { return GetName(); }
  // The id by reference, for lookups.
  const Text& Id() const { return id_; }

 private:
  Text id_;
};

// One "image" of "library_images": its id and the "init_from" text as written.
class DAE_Image : public DAE_Element {
 public:
  DAE_Image() = default;
  DAE_Image(const Text& id, const Text& file) : DAE_Element(id), file_(file) {}
  // id, tab, file.
  Text ToText() const override;
  const Text& File() const { return file_; }

 private:
  Text file_;
};

// One "effect" of "library_effects": its diffuse colour (0xAABBGGRR) and the
// id of its texture image (empty for none).
class DAE_Effect : public DAE_Element {
 public:
  DAE_Effect() = default;
  DAE_Effect(const Text& id, int32_t color, const Text& image) : DAE_Element(id), color_(color), image_(image) {}
  // id, tab, the colour as 8 lower-case hexadecimal digits, tab, image id.
  Text ToText() const override;
  int32_t Color() const { return color_; }
  const Text& Image() const { return image_; }
  void SetColor(int32_t color) { color_ = color; }
  void SetImage(const Text& image) { image_ = image; }

 private:
  int32_t color_ = kDaeEffectColor;
  Text image_;
};

// A record with an id and one reference text.
class DAE_Reference : public DAE_Element {
 public:
  DAE_Reference() = default;
  DAE_Reference(const Text& id, const Text& reference) : DAE_Element(id), reference_(reference) {}
  // True when the id and the reference are both empty.
  bool IsEmpty() const override;
  // id, tab, reference.
  Text ToText() const override;
  virtual Text GetValue() const { return reference_; }
  virtual bool SetValue(const Text& reference);
  const Text& Reference() const { return reference_; }

 private:
  Text reference_;
};

// One "material" of "library_materials"; the reference is its effect's id.
// An effect of another document is not read: the reference is then the url
// as written (it names no effect here) and the document is that document's
// name (empty for this one).
class DAE_Material : public DAE_Reference {
 public:
  using DAE_Reference::DAE_Reference;
  DAE_Material(const Text& id, const Text& reference, const Text& document)
      : DAE_Reference(id, reference), document_(document) {}
  const Text& Document() const { return document_; }

 private:
  Text document_;
};

// One "geometry" of "library_geometries", its mesh already made into parts.
class DAE_Geometry : public DAE_Element {
 public:
  DAE_Geometry() = default;
  DAE_Geometry(const Text& id, GonsA model) : DAE_Element(id), model_(std::move(model)) {}
  GonsA GetModel() const { return model_; }
  const GonsA& Model() const { return model_; }
  GonsA& Model() { return model_; }

 private:
  GonsA model_;
};

// One "source" of a mesh: three- or two-component points by its stride (at
// most one list is filled).
class DAE_Source : public DAE_Element {
 public:
  using DAE_Element::DAE_Element;
  std::vector<Vec3d> points3;
  std::vector<Vec2d> points2;
};

// The view of a source that the mesh reader keeps.
class DAE_Source3 : public DAE_Element {
 public:
  using DAE_Element::DAE_Element;
  std::vector<Vec3d> points;
};
class DAE_Source2 : public DAE_Element {
 public:
  using DAE_Element::DAE_Element;
  std::vector<Vec2d> points;
};

// One material binding of an instance: the symbol a primitive names and the
// id of the material bound to it.
struct DAE_Binding {
  Text symbol;
  Text target;
  bool operator==(const DAE_Binding&) const = default;
};

// A visual scene node's transform elements that the conversion does not
// apply, those whose values change what the node places (TransformChanges),
// by kind; and the entry of the nearest node around it that has any.
struct DAE_UnappliedTransforms {
  static constexpr size_t kNone = SIZE_MAX;
  // The kinds, sorted; "matrix" is applied.
  static constexpr std::string_view kKinds[] = {"lookat", "rotate", "scale", "skew", "translate"};
  std::array<uint64_t, std::size(kKinds)> counts{};
  size_t parent = kNone;
};

// The instances in a visual scene's nodes that the conversion does not
// follow, by kind: node instances (library nodes placed again) and
// controllers (skins).
struct DAE_UnfollowedInstances {
  // The kinds, sorted.
  static constexpr std::string_view kKinds[] = {"instance_controller", "instance_node"};
  std::array<uint64_t, std::size(kKinds)> counts{};
  bool operator==(const DAE_UnfollowedInstances&) const = default;
};

// The primitives of a geometry's mesh that the mesh reader does not read, by
// kind, whether its positions are not read (their source's stride is not 3:
// the mesh then gives no part), and the geometry's id: kept for every
// geometry that has any of these, also one that gives no part.
struct DAE_UnreadPrimitives {
  // The kinds, sorted; "polylist" and "triangles" are read.
  static constexpr std::string_view kKinds[] = {"lines", "linestrips", "polygons", "trifans", "tristrips"};
  Text geometry;
  std::array<uint64_t, std::size(kKinds)> counts{};
  bool positionsUnread = false;
  int32_t positionStride = 0;  // of the positions source not read
  bool operator==(const DAE_UnreadPrimitives&) const = default;
};

// References to elements that other documents hold, which are not read,
// counted by kind and document: "instance_geometry of other.dae". The first
// kMaxNames of them each; the references of any later name together.
struct DAE_Elsewhere {
  static constexpr size_t kMaxNames = 64;
  std::map<Text, uint64_t, std::less<>> counts;  // by "<kind> of <document>"
  uint64_t later = 0;
  // Of the later ones, those that take away what would be drawn (TakesAway).
  uint64_t laterTakingAway = 0;
  // One reference of the kind (an element's name) to the document.
  void Add(std::string_view kind, const Text& document);
  // The other's counts too.
  void Add(const DAE_Elsewhere& other);
  bool Empty() const { return counts.empty() && later == 0; }
  // Whether a reference of the counted name ("<kind> of <document>") takes
  // away what would be drawn: every kind but a material's ("instance_material")
  // and an effect's ("instance_effect"), which only colour what is drawn.
  static bool TakesAway(std::string_view name);
  bool operator==(const DAE_Elsewhere&) const = default;

 private:
  void AddNamed(const Text& name, uint64_t n);
};

// An effect that is not read, having no "profile_COMMON": its id and the
// kind of its first profile (a place in kKinds, kOther for any other).
struct DAE_UnreadEffect {
  // The kinds, sorted.
  static constexpr std::string_view kKinds[] = {"profile_BRIDGE", "profile_CG", "profile_GLES", "profile_GLES2",
                                                "profile_GLSL"};
  static constexpr size_t kOther = std::size(kKinds);
  Text id;
  size_t profile = kOther;
  bool operator==(const DAE_UnreadEffect&) const = default;
};

// One instance met in a node ("instance_geometry" or "instance_node"),
// flattened out of the node tree: the id of the node that holds it, the id it
// names (the reference), the node's whole transform, and its material
// bindings. Symbol and target are those of the last binding (what the
// record's text shows).
class DAE_Node : public DAE_Reference {
 public:
  DAE_Node() = default;
  // id, tab, url, tab, target.
  Text ToText() const override;
  // True when id, url, symbol and target are all empty.
  bool IsEmptyInstance() const;
  Text GetSymbol() const { return symbol_; }
  Text GetTarget() const { return target_; }
  const Matrix4d& Matrix() const { return matrix_; }
  void SetMatrix(const Matrix4d& matrix) { matrix_ = matrix; }
  // The entry of DAE_Document::unapplied of the node that holds the
  // instance or of the nearest around it that has one (kNone: none).
  size_t Unapplied() const { return unapplied_; }
  void SetUnapplied(size_t entry) { unapplied_ = entry; }
  const std::vector<DAE_Binding>& Bindings() const { return bindings_; }
  // The symbol is bound to the target; a symbol bound before is bound anew.
  void Bind(const Text& symbol, const Text& target);
  // The binding of the symbol, or null when it has none.
  const DAE_Binding* FindBinding(const Text& symbol) const;

 private:
  Matrix4d matrix_;
  size_t unapplied_ = DAE_UnappliedTransforms::kNone;
  Text symbol_;
  Text target_;
  std::vector<DAE_Binding> bindings_;
};

// The document's "asset": metres per document unit (always above 0) and the
// up flag (1 unless the document names an up axis other than "Y_UP").
class DAE_Asset {
 public:
  DAE_Asset() = default;
  DAE_Asset(const DAE_Asset&) = default;
  DAE_Asset& operator=(const DAE_Asset&) = default;
  virtual ~DAE_Asset() = default;
  // The unit in fixed-point notation with 6 decimals: 1.000000.
  virtual Text ToText() const;

  double unit = 1.0;
  int32_t up = 1;
};

// The whole file as read; lists in document order.
class DAE_Document {
 public:
  DAE_Asset asset;
  std::vector<DAE_Image> images;
  std::vector<DAE_Effect> effects;
  std::vector<DAE_Material> materials;
  std::vector<DAE_Geometry> geometries;
  std::vector<DAE_Node> libraryNodes;
  std::vector<DAE_Node> sceneNodes;
  // The transforms of the visual scenes' nodes not applied (DAE_Node::Unapplied).
  std::vector<DAE_UnappliedTransforms> unapplied;
  // The instances of the visual scenes' nodes not followed.
  DAE_UnfollowedInstances unfollowed;
  // The geometries' primitives and positions not read, in document order.
  std::vector<DAE_UnreadPrimitives> unreadPrimitives;
  // The references to other documents of the visual scene read and of its "scene".
  DAE_Elsewhere elsewhere;
  // The effects not read (no "profile_COMMON"), in document order.
  std::vector<DAE_UnreadEffect> unreadEffects;
};

// What a mesh's "vertices" element declares: 0 for each semantic it has an
// input of, else -1, and the ids of its POSITION and TEXCOORD sources
// (without the "#").
struct DAE_VertexInputs {
  int32_t position = -1;
  int32_t normal = -1;
  int32_t texCoord = -1;
  Text positionSource;
  Text texCoordSource;
};

// What a "polylist" or "triangles" element holds: the offsets of its VERTEX,
// NORMAL and TEXCOORD inputs (-1 without), the largest offset of all its
// inputs (-1 without inputs), "count", corners per face and the index list.
struct DAE_PrimitiveData {
  int32_t vertexOffset = -1;
  int32_t normalOffset = -1;
  int32_t texCoordOffset = -1;
  int32_t maxOffset = -1;
  int32_t count = 0;
  std::vector<int32_t> vcount;
  std::vector<int32_t> p;
};

// Each record's text followed by CR LF; the empty list gives the empty text.
template <class Record>
Text ListToText(const std::vector<Record>& list) {
  Text out;
  for (const Record& r : list) out += r.ToText() + "\r\n";
  return out;
}
// Materials as GonsMtl::ToString gives them, one line each.
Text ListToText(const std::vector<GonsMtl>& list);
// Each four-vector's numbers (NumToText) joined by the separator, followed by the line end.
Text ListToText(const std::vector<Vec4d>& list, const Text& separator, const Text& lineEnd);

// Writes the text to the reader's error stream (UTF-8) and flushes it.
void DAE_WriteErr(const Text& text);
// Points the reader's error stream elsewhere (null: standard error); returns the previous one.
std::FILE* DAE_SetErrorStream(std::FILE* stream);

// The file entry leaves the big values (number lists) in the file's text:
// while a scope is open on this thread, the reader's values are read through
// its table (XmlTextValues), so a tree parsed with the table reads as one
// parsed without.
class DAE_TextValuesScope {
 public:
  explicit DAE_TextValuesScope(const XmlTextValues* values);
  ~DAE_TextValuesScope();
  DAE_TextValuesScope(const DAE_TextValuesScope&) = delete;
  DAE_TextValuesScope& operator=(const DAE_TextValuesScope&) = delete;

 private:
  const XmlTextValues* previous_;
};

// The element's AttributeView, read through the open scope's table.
std::string_view DAE_Attribute(const Xml_E& element, const char* name);
// The element's value.
std::string_view DAE_Value(const Xml_E& element);

// The element's name, and when it has n attributes, n and its first
// attribute's name and value, joined with tabs; empty for an empty element.
Text DAE_ElementSummary(const Xml_E& element);
// Writes the summary and a line end to the error stream; false for an empty element.
bool DAE_PrintElement(const Xml_E& element);
