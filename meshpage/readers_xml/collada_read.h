// COLLADA documents: the XML tree of a ".dae" file read into a DAE_Document.
//
//   DAE_Document doc = ReadDaeDocument(LoadXml(path));   // empty unless the root is "COLLADA"
//
// What is read: the asset's unit and up axis; images, those of the image
// libraries and those effects declare; effects of the common profile with
// the colour and texture image of their colour channel; materials; geometries
// (collada_mesh); the instances of the library nodes and of the visual
// scene that the root's "scene" names (of every visual scene when it names
// none of the file's), flattened into one record per instance. Everything
// else is skipped, and a child of the root the reader does not know is
// summarised on the error stream, as are the asset's unit and the two node
// lists. Nothing fails: missing or malformed pieces give empty or default
// records. What the scene drawn holds that the conversion leaves out is
// counted: its instances not followed ("instance_node",
// "instance_controller"), the transforms not applied (below), the
// primitives not read of every geometry (collada_mesh), and the effects not
// read (of other profiles than the common one).
//
// Names are compared exactly. A reference ("url", "target") names an id of
// this document when it is "#id", or "<file>#id" with the document's own file
// name (DAE_ReadUrl); one that names another document's element is not read:
// those of the scene drawn (its instances, their materials, the scene
// itself) are counted for the conversion to say (DAE_Document::elsewhere).
// A reference without "#" loses its first character; one of fewer than two
// characters counts as missing. A node's transform is its parent's times its own "matrix"
// elements in document order, and it places every instance the node holds;
// the other transform elements (translate, rotate, scale, lookat, skew) are
// not applied: those of the visual scenes' nodes that change what they place
// are kept by kind, for the conversion to say (DAE_Document::unapplied). An
// instance binds each "instance_material" symbol of its "bind_material" to
// its target.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/xml/xml_element.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/model/vectors.h"
#include "meshpage/readers_xml/collada_document.h"

// The document of a "COLLADA" root; the empty document (unit 1, up flag 1)
// for any other. Every library is read, its entries after those of the
// libraries of its kind before it; the images effects declare
// follow those of the image libraries. The last "scene" chooses the visual scene,
// wherever it stands: the first of its id in any library (every scene of
// every library when none has it). The faces its meshes' primitives declare
// against those they hold go to `counts` when given (DAE_ReadGeometries).
// fileName is the document's own (urls naming it name this document); with
// none, only urls "#id" do.
DAE_Document ReadDaeDocument(const Xml_E& root, DeclaredCounts* counts = nullptr, std::string_view fileName = {});

// What a url names.
struct DAE_Url {
  // The id to look up in this document: the part after the first "#" when
  // the part before it is empty or names the document's file; the url
  // without its first character when it holds no "#"; empty for a url of
  // fewer than two characters or an empty id. For another document's element,
  // the url as written: no id here has that form.
  Text id;
  // The other document's name when the url names one (the part before "#",
  // its escapes decoded as an image's file name is, without a leading "./");
  // else empty.
  Text document;
};
// The url read for the document of that file name: the part before "#"
// names it when its file name (a folder path before it aside) is fileName,
// exactly or but for case. An empty fileName names no document.
DAE_Url DAE_ReadUrl(std::string_view url, std::string_view fileName);
// Unit from "unit"'s "meter" (only a value above 0), up flag 0 when an
// "up_axis" is not "Y_UP"; writes the unit line to the error stream.
DAE_Asset DAE_ReadAsset(const Xml_E& element);
// Images with both an id and an "init_from" text (or, when it has none, the
// text of a "ref" inside it, as COLLADA 1.5 writes it).
std::vector<DAE_Image> DAE_ReadImages(const Xml_E& element);
// The file an image's "init_from" names. It is a URI: a "file://" prefix
// (any case) goes and %XX escapes are decoded as UTF-8 into the program's
// text as the document's own text is (a character code page 932 cannot hold
// becomes "_"). Escapes that do not decode to UTF-8, or decode to a NUL,
// leave the whole text as written: it is looked up literally.
Text DAE_ImageFilePath(const Text& initFrom);
// Effects with a "profile_COMMON", by their colour channel: its children's
// last "diffuse", or, without one, an unlit "constant" technique's
// "emission" (without either, the effect keeps 0xFF4080C0). The channel's
// colour is its "color" (DAE_ReadColor), or the "float3", "float4" or
// "color" value of the parameter its "param" names by ref; 0xFFC0C0C0 for
// any other channel (a texture, a ref naming no such parameter). Its image
// is the one its "texture" names: through a sampler parameter to its
// surface's "init_from" (or "init_planar"'s "all" ref) or its
// "instance_image", or straight to an image id when no parameter has that
// sid. Parameters are found by sid among the effect's, its profile's and
// its techniques' "newparam" elements. A colour has no image. With images,
// the images every effect declares (COLLADA 1.4: in the effect, its
// profiles and their techniques; read as DAE_ReadImages reads them) are
// appended to it, in document order. With unread, an effect without a
// "profile_COMMON" that has another profile (a child "profile_CG", ...) is
// appended to it by its first, for the conversion to say.
std::vector<DAE_Effect> DAE_ReadEffects(const Xml_E& element, std::vector<DAE_Image>* images = nullptr,
                                        std::vector<DAE_UnreadEffect>* unread = nullptr);
// The first "color" at or below a colour channel: red, green, blue, alpha
// (default 0.75, 0.75, 0.75, 1) as bytes (UnitToByte) in 0xAABBGGRR;
// 0xFFC0C0C0 without "color".
int32_t DAE_ReadColor(const Xml_E& element);
// Materials with an "instance_effect" url; one whose url names another
// document's effect keeps that document's name (DAE_Material::Document).
std::vector<DAE_Material> DAE_ReadMaterials(const Xml_E& element);
// The instances of the nodes inside each top-level library node (the outer
// node's own matrix and instances are not read); the list goes to the error stream.
std::vector<DAE_Node> DAE_ReadLibraryNodes(const Xml_E& element);
// The instances of the nodes of the visual scene whose id is `chosen` (the
// first of that id), or of every visual scene when none has it; the list
// goes to the error stream. The transforms not applied go to `unapplied`,
// the instances not followed to `unfollowed` and the references to other
// documents to `elsewhere` when given.
std::vector<DAE_Node> DAE_ReadVisualScenes(const Xml_E& element, std::string_view chosen = {},
                                           std::vector<DAE_UnappliedTransforms>* unapplied = nullptr,
                                           DAE_UnfollowedInstances* unfollowed = nullptr,
                                           DAE_Elsewhere* elsewhere = nullptr);
// The instances of a node and the nodes below it, in document order, each
// with the transform of the node that holds it: parent x the node's matrices.
std::vector<DAE_Node> DAE_ReadNode(const Xml_E& element, const Matrix4d& parent = Matrix4d());
// 16 numbers in row order, missing ones 0 (so an empty value gives the zero
// matrix); the identity for an element not named "matrix".
Matrix4d DAE_ReadMatrix(const Xml_E& element);
// An "instance_geometry": its url and the bindings of its "technique_common".
// A target that names another document's material binds nothing. With
// elsewhere, an instance of another document's geometry gives an empty
// record; each reference to another document is counted there.
DAE_Node DAE_ReadInstanceGeometry(const Xml_E& element, DAE_Elsewhere* elsewhere = nullptr);
// An "instance_node": its url.
DAE_Node DAE_ReadInstanceNode(const Xml_E& element);
