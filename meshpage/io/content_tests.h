// Content tests of model files: what reader selection and the readers learn
// from a file's bytes before (or instead of) trusting its extension.
//
//   if (IsZipFile(source)) ...              // on the shared read-once source
//   Text root = XmlRootName(path);          // or on a path (a source of its own)
//
// The tests on a ModelSource share its one read of the file; the tests on a
// path make a source for the call. The first bytes go through Head (10 bytes
// for the signature, 1024 for the XML declaration, 16384 for the sniffer);
// the whole decoded file only where a test needs it.
#pragma once
#include <cstdint>
#include <string_view>

#include "lib/text/text.h"
#include "meshpage/io/model_source.h"

// "<?xml" anywhere in the text.
bool HasXmlDecl(std::string_view text);
// The file's first 1024 bytes (as code page 932, then as UTF-16), else the
// whole decoded file, hold an XML declaration.
bool IsXmlFile(ModelSource& source);
bool IsXmlFile(const Text& path);
// RootElementName of the whole decoded file when IsXmlFile; else empty.
Text XmlRootName(ModelSource& source);
Text XmlRootName(const Text& path);
// The first element after the declaration (and after a "<!D..." line).
Text RootElementName(std::string_view text);
// Starts with "PK" and 03 04, 05 06 or 07 08.
bool IsZipFile(ModelSource& source);
bool IsZipFile(const Text& path);
// Starts with the gzip signature: 1F 8B and the deflate method, 08.
bool IsGzipFile(ModelSource& source);
// Not a ZIP archive, and LooksLikeText of its bytes, size and decoded text.
bool IsTextFile(ModelSource& source);
bool IsTextFile(const Text& path);
// IsTextFile's rule on a file already read (its bytes, size and decoded text):
// the text is at least a quarter of the file, or holds an XML declaration or a
// declared encoding, or the bytes hold no zero byte.
bool LooksLikeText(const Bytes& bytes, uint64_t size, std::string_view decoded);
// Starts with "PK" and 03 04, 05 06 or 07 08 (a head of at least 4 bytes).
bool HasZipSignature(const Bytes& head);
// Starts with 1F 8B 08 (a head of at least 3 bytes).
bool HasGzipSignature(const Bytes& head);
// 8, 16, 74 or 0, from the first 10 lines (XML, HTML, then VRML/X3D rules).
unsigned GetDeclaredEncoding(const TextList& lines);
// "mqo", "ply", "obj", "wrl", "ac3", "stl" or "non", from the first 16384 bytes.
Text SniffFormat(ModelSource& source);
Text SniffFormat(const Text& path);
