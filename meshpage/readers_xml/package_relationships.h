// The start part of an unpacked package of parts (a 3MF package): the part
// that the package's root relationships ("_rels/.rels") name by their type,
// as a file of the unpacked folder.
//
//   const Text part = PackageStartPart(folder, "/3dmodel");   // empty: none to take
//
// The relationships are read with the XML parser, names as written: a
// "Relationships" root holding "Relationship" elements with "Type" and
// "Target". The first relationship whose type ends in the given text counts,
// in document order. Its target is a part name ("/3D/3dmodel.model") or a
// path read from the package's top. Percent escapes in it are decoded as
// part names allow them: they stand for UTF-8 bytes, and an escaped "/" or
// "\", a NUL, or bytes that are no UTF-8 name a code page 932 path can hold
// name no part. ".." stops at the package's top, and only a regular file in
// the unpacked package is taken: nothing outside its folder is ever named.
#pragma once
#include <string_view>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"

// The target of the first "Relationship" of the tree whose "Type" ends in
// typeSuffix; null when there is none, or the root is not "Relationships".
const Text* FirstRelationshipTarget(const Xml_E& relationships, std::string_view typeSuffix);

// The file a target names in the package unpacked at root; empty when it
// names no part, or the part is not a regular file there.
Text PackagePartFile(const Text& root, const Text& target);

// The file of the part that the package's "_rels/.rels" names by the type;
// empty when the relationships are missing or not readable, name none of
// that type, or name a part that is not there.
Text PackageStartPart(const Text& root, std::string_view typeSuffix);
