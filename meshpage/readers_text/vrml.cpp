#include "meshpage/readers_text/vrml.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "lib/log_sink/log_sink.h"
#include "lib/parse/chars.h"
#include "lib/text/strings.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/text_file.h"
#include "meshpage/io/texture_urls.h"
#include "meshpage/model/geometry.h"
#include "meshpage/readers_text/vrml_walkers.h"

namespace {

// The header, "#VRML V2.0 utf8": the first line of the comments and blank
// lines that open the text that begins with "#VRML" or "#X3D"; none when
// the text opens with another line.
std::optional<std::string_view> HeaderLine(std::string_view text) {
  std::string_view line;
  for (LineCursor lines(text); lines.Next(line);) {
    const std::string_view trimmed = TrimCSpace(line);
    if (trimmed.empty()) continue;
    if (trimmed[0] != '#') break;
    if (trimmed.starts_with("#VRML") || trimmed.starts_with("#X3D")) return line;
  }
  return std::nullopt;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Nodes of one version only, sorted.
constexpr std::string_view kVrml2Nodes[] = {"Appearance", "Box",    "Coordinate", "ImageTexture",
                                            "Inline",     "Shape",  "TextureCoordinate"};
constexpr std::string_view kVrml1Nodes[] = {"AsciiText", "Coordinate3",        "Cube",      "Separator",
                                            "Texture2",  "TextureCoordinate2", "TransformSeparator", "WWWInline"};
static_assert(std::is_sorted(std::begin(kVrml2Nodes), std::end(kVrml2Nodes)));
static_assert(std::is_sorted(std::begin(kVrml1Nodes), std::end(kVrml1Nodes)));

// The version of the first node below the node, in the order of the text,
// that only one version has; none when no such node stands there.
std::optional<bool> FirstNodeOfOneVersion(BlockNode node) {
  for (BlockNode child : node.Children()) {
    if (child.IsLabel()) {
      const std::string_view type = child.TypeWord();
      if (IsKindOf(kVrml2Nodes, type)) return true;
      if (IsKindOf(kVrml1Nodes, type)) return false;
    }
    if (const std::optional<bool> vrml2 = FirstNodeOfOneVersion(child)) return vrml2;
  }
  return std::nullopt;
}

}  // namespace

bool NodesShowVrml2(BlockNode root) { return FirstNodeOfOneVersion(root).value_or(false); }

VrmlRules GetVrmlRules(std::string_view text) {
  VrmlRules rules;
  // The header alone: "utf8" in a later comment or a texture name says nothing.
  const std::optional<std::string_view> header = HeaderLine(text);
  rules.header = header.has_value();
  rules.vrml2 = header && Contains(*header, "utf8");
  if (Contains(text, "Cobblewright") || Contains(text, "VELKARN")) {
    rules.turn = false;
    rules.scale = 1.0;
    rules.merge = true;
  } else if (Contains(text, "K.Tessaron")) {
    rules.turn = false;
    rules.scale = 1.0;
  }
  return rules;
}

LeftOutNodes VrmlLeftOut(const VrmlRules& rules) {
  return LeftOutNodes(rules.vrml2 ? GeometryKinds(kX3dGeometry) : GeometryKinds(kVrml1Geometry), kReadsFaceSets);
}

GonsA WalkVrmlTree(BlockNode root, const VrmlRules& rules, VrmlDropped* dropped, bool normalsRedone) {
  if (rules.vrml2)
    return rules.merge ? VRML2_Merge(root, dropped, normalsRedone) : VRML2_Walk(root, dropped, normalsRedone);
  return rules.merge ? VRML1_Merge(root, dropped, normalsRedone) : VRML1_Walk(root, dropped, normalsRedone);
}

GonsA WRL_ToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  const ReadOptions& options = context.Options();
  const Text path = source.Path();
  VrmlRules rules;
  GonsA model;
  {
    BlockTree tree;
    {
      const std::string_view text = source.DecodedText();
      source.KeepTextOnly();
      rules = GetVrmlRules(text);
      Text clean = CutComments(text, "#");
      // The tree keeps the text without comments: the file's own text goes
      // (read again only if reader selection asks for it once more).
      source.Release();
      tree.Parse(std::move(clean), "{[");
    }
    if (!rules.header) rules.vrml2 = NodesShowVrml2(tree.Root());
    if (tree.Cut())
      DumpLine("WRL_ToGonsA   blocks nested deeper than " + ToRadixDigits(kMaxBlockDepth, 10) +
               " levels, read up to there   " + path);
    TextureUrls urls(path);
    VrmlDropped dropped{.nodes = VrmlLeftOut(rules), .urls = &urls};
    model = WalkVrmlTree(tree.Root(), rules, &dropped, options.normalsRedone);
    if (dropped.texIndices > 0)
      DumpLine("WRL_ToGonsA   indices out of range: " + ToRadixDigits(dropped.texIndices, 10) +
               " texture indices dropped   " + path);
    dropped.nodes.Tell(context, !model.empty());
  }
  if (rules.turn) model = TurnYUpToZUp(std::move(model));
  if (rules.scale != 1.0) model = ScaleGonsA(std::move(model), Vec3d(rules.scale, rules.scale, rules.scale));
  NameAfterPath(model, path);
  return ResolveTexturePaths(std::move(model));
}
