#include "meshpage/readers_text/vrml.h"

#include <utility>

#include "lib/log_sink/log_sink.h"
#include "lib/parse/chars.h"
#include "lib/text/strings.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/text_file.h"
#include "meshpage/io/texture_urls.h"
#include "meshpage/model/geometry.h"
#include "meshpage/readers_text/vrml_walkers.h"

namespace {

// The first line that is not blank: "#VRML V2.0 utf8".
std::string_view HeaderLine(std::string_view text) {
  std::string_view line;
  for (LineCursor lines(text); lines.Next(line);)
    if (!TrimCSpace(line).empty()) return line;
  return {};
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

VrmlRules GetVrmlRules(std::string_view text) {
  VrmlRules rules;
  // The header alone: "utf8" in a later comment or a texture name says nothing.
  rules.vrml2 = Contains(HeaderLine(text), "utf8");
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
