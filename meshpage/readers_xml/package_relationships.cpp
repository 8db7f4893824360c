#include "meshpage/readers_xml/package_relationships.h"

#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "lib/parse/chars.h"
#include "lib/text/encoding.h"
#include "lib/text/percent_escapes.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "platform/fs.h"

namespace {

// Whether an escape in the text stands for a separator ("%2F", "%5c").
bool EscapesSeparator(const Text& text) {
  for (size_t at = text.find('%'); at != Text::npos && at + 2 < text.size(); at = text.find('%', at + 1)) {
    const int high = HexDigitValue(text[at + 1]), low = HexDigitValue(text[at + 2]);
    if (high >= 0 && low >= 0 && (high * 16 + low == '/' || high * 16 + low == '\\')) return true;
  }
  return false;
}

// The target with its escapes decoded; false when it names no part.
bool DecodeTarget(const Text& target, Text& decoded) {
  if (target.find('%') == Text::npos) {
    decoded = target;
  } else {
    // A part name never escapes a separator: one that does names no part,
    // and its separator must not become one here.
    if (EscapesSeparator(target)) return false;
    // The escapes stand for UTF-8 bytes: the rest goes to UTF-8 too, and the
    // whole name comes back as the file system's name would.
    if (!plat::FromOsName(DecodePercent(TextToUtf8(target)), decoded)) return false;
  }
  return decoded.find('\0') == Text::npos;
}

}  // namespace

const Text* FirstRelationshipTarget(const Xml_E& relationships, std::string_view typeSuffix) {
  if (relationships.Name() != "Relationships") return nullptr;
  for (const Xml_E& child : relationships.Children()) {
    if (child.Name() != "Relationship") continue;
    if (child.AttributeView("Type").ends_with(typeSuffix)) return child.FindAttributeValue("Target");
  }
  return nullptr;
}

Text PackagePartFile(const Text& root, const Text& target) {
  Text decoded;
  if (!DecodeTarget(target, decoded)) return Text();
  const Text named = PathNamedInside(root, root, decoded);
  // The package's top is no part (and a file of its name beside it is not the package's).
  if (named == RemoveSeparator(root)) return Text();
  return FindExistingPath(named);
}

Text PackageStartPart(const Text& root, std::string_view typeSuffix) {
  const Xml_E relationships = LoadXml(AddSeparator(root) + "_rels/.rels");
  const Text* target = FirstRelationshipTarget(relationships, typeSuffix);
  if (!target) return Text();
  const Text part = PackagePartFile(root, *target);
  if (part.empty()) DumpLine("PackageStartPart   the start part is not in the package   " + *target);
  return part;
}
