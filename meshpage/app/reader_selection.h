// Reader selection: which reader turns a model file into a GonsA. The
// extension decides first; a text file that gave no model is looked at again
// by the name of its XML root element or by format words in its first bytes.
//
//   GonsA model = ImportModel(path);   // no parts when nothing could read it
//
// The content tests are separate functions because readers use them too.
// Nothing is cached: every test reads the file anew.
#pragma once
#include "lib/text/text.h"
#include "meshpage/model/gons.h"

GonsA ImportModel(const Text& path);

// "<?xml" anywhere in the text.
bool HasXmlDecl(const Text& text);
// The file's first 1024 bytes (as code page 932, then as UTF-16), else the
// whole decoded file, hold an XML declaration.
bool IsXmlFile(const Text& path);
Text XmlRootName(const Text& path);
// The first element after the declaration (and after a "<!D..." line).
Text RootElementName(const Text& text);
// Starts with "PK" and 03 04, 05 06 or 07 08.
bool IsZipFile(const Text& path);
bool IsTextFile(const Text& path);
// IsTextFile's rule on a file already read (its bytes, size and decoded text):
// the text is at least a quarter of the file, or holds an XML declaration or a
// declared encoding, or the bytes hold no zero byte.
bool LooksLikeText(const Bytes& bytes, uint64_t size, const Text& decoded);
// Starts with "PK" and 03 04, 05 06 or 07 08 (a head of at least 4 bytes).
bool HasZipSignature(const Bytes& head);
// 8, 16, 74 or 0, from the first 10 lines (XML, HTML, then VRML/X3D rules).
unsigned GetDeclaredEncoding(const TextList& lines);
// "mqo", "ply", "obj", "wrl", "ac3", "stl" or "non".
Text SniffFormat(const Text& path);

// The reader entries ImportModel calls. A format whose reader is not part of
// this build has no entry and gives no model. Tests replace the table.
using ReaderEntry = GonsA (*)(const Text& path);
struct ReaderTable {
  ReaderEntry obj = nullptr;
  ReaderEntry x3d = nullptr;
  ReaderEntry wrl = nullptr;
  ReaderEntry ac3d = nullptr;
  ReaderEntry nxr = nullptr;
  ReaderEntry amf = nullptr;
  ReaderEntry threemf = nullptr;
  ReaderEntry threeds = nullptr;
  ReaderEntry qx3 = nullptr;
  ReaderEntry dae = nullptr;
  ReaderEntry zae = nullptr;
  ReaderEntry stl = nullptr;
  ReaderEntry qpl = nullptr;  // called with its flag false
  ReaderEntry zip = nullptr;
  ReaderEntry ply = nullptr;
  ReaderEntry mqo = nullptr;
};
// The readers of this build.
ReaderTable BuiltinReaders();
// Installs a table (tests); returns the previous one.
ReaderTable SetReaders(const ReaderTable& table);
