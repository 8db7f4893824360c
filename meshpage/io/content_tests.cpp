/*
 * Tests a model file's bytes for ZIP and gzip signatures, an XML declaration and its root element,
 * a declared text encoding, text against binary content, and format keywords. The ModelSource
 * tests ask Head for only as many bytes as they need and decode the whole file only when the head
 * settles nothing. The path overloads at the end wrap each test in a ModelSource of its own
 * through OnOwnSource. TextRule holds the text verdict shared by IsTextFile and LooksLikeText; its
 * zero-byte scan is passed in as a callable, so the scan runs only when the cheaper rules fail.
 */
#include "meshpage/io/content_tests.h"

#include <algorithm>

#include "lib/text/encoding.h"
#include "lib/text/strings.h"

namespace {

bool Contains(std::string_view text, const char* part) { return text.find(part) != std::string_view::npos; }

bool ContainsNoCase(const Text& text, const Text& part) {
  // The exact search runs first, and both sides are lowered only when it fails, so "utf-8" still
  // matches the part "UTF-8".
  return text.find(part) != Text::npos || ToLower(text).find(ToLower(part)) != Text::npos;
}

Text HeadAsCp932(const Bytes& head) {
  return FromCp932(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
}

Text HeadAsUtf16(const Bytes& head) { return FromUtf16(Utf16LeUnits(head)); }

// The first two tests of IsXmlFile: the head read as code page 932, then as UTF-16.
bool XmlDeclInHead(const Bytes& head) { return HasXmlDecl(HeadAsCp932(head)) || HasXmlDecl(HeadAsUtf16(head)); }

// One pass of GetDeclaredEncoding: the first line holding `word` and, after it,
// `key` decides; 0 when no line does or its value names nothing known.
unsigned DeclaredPass(const TextList& lines, size_t count, const char* word, const char* key) {
  // Only the first line holding both word and, after it, key is looked at; a line whose value
  // names nothing known ends the pass with 0, even when a later line would name something.
  for (size_t i = 0; i < count; ++i) {
    const Text& line = lines[i];
    size_t p = line.find(word);
    if (p == Text::npos) continue;
    size_t q = line.find(key, p + 1);
    if (q == Text::npos) continue;
    size_t eq = line.find('=', q + 1);
    // The value is up to 20 characters after the first '=' that follows key: for <?xml
    // version="1.0" encoding="UTF-8"?> that is "UTF-8"?>, which holds UTF-8. With no '=', the
    // line's first 20 characters are tested instead.
    Text v = eq == Text::npos ? line.substr(0, 20) : line.substr(eq + 1, 20);
    if (ContainsNoCase(v, "UTF-8")) return kEncUtf8;
    if (ContainsNoCase(v, "UTF-16")) return kEncUtf16LE;
    if (ContainsNoCase(v, "Shift_JIS")) return kEncShiftJis;
    return 0;
  }
  return 0;
}

// IsTextFile's rule, the zero-byte scan asked last.
template <class ZeroFree>
bool TextRule(uint64_t size, std::string_view decoded, ZeroFree zeroFree) {
  // The cheap length rule first; the others can only say text as well.
  if (decoded.size() >= size / 4) return true;
  // The whole decoded text goes in as a single line, so the word and key searches of
  // GetDeclaredEncoding span all of it.
  if (HasXmlDecl(decoded) || GetDeclaredEncoding(TextList{Text(decoded)}) != 0) return true;
  return zeroFree();
}

// A test on a path: the test on a source of its own.
template <class Result>
Result OnOwnSource(const Text& path, Result (*test)(ModelSource&)) {
  // The source lives only for this call, so nothing that is read is shared with other tests.
  ModelSource source(path);
  return test(source);
}

}  // namespace

bool HasXmlDecl(std::string_view text) { return Contains(text, "<?xml"); }

bool IsXmlFile(ModelSource& source) {
  const Bytes head = source.Head(1024);
  // An empty head returns false without decoding the file.
  if (head.empty()) return false;
  // The whole file is decoded only when neither reading of the head holds the declaration.
  return XmlDeclInHead(head) || HasXmlDecl(source.DecodedText());
}

Text XmlRootName(ModelSource& source) {
  const Bytes head = source.Head(1024);
  if (head.empty()) return Text();
  // The whole file is decoded once, for the last test and the name alike.
  const std::string_view text = source.DecodedText();
  return XmlDeclInHead(head) || HasXmlDecl(text) ? RootElementName(text) : Text();
}

Text RootElementName(std::string_view text) {
  const size_t npos = std::string_view::npos;
  size_t a = text.find("<?xml");
  if (a == npos) return Text();
  // Example: for <?xml version="1.0"?><X3D profile="x"> there is no "<!D", so the else branch
  // takes the first '<' after "?>"; the substring "X3D profile="x">" is cut at the space, giving
  // "X3D".
  size_t b = text.find("?>", a);
  size_t c = b == npos ? npos : text.find("<!D", b);
  size_t d = c == npos ? npos : text.find('>', c);
  size_t e = d == npos ? npos : text.find('<', d);
  size_t f = e == npos ? npos : text.find('>', e);
  Text name;
  if (f != npos) {
    name = text.substr(e + 1, f - e);
  } else if (b != npos) {
    e = text.find('<', b);
    f = e == npos ? npos : text.find('>', e);
    if (f != npos) name = text.substr(e + 1, f - e);
  }
  // The substring ends with the closing '>', and this cut removes it together with any attributes.
  size_t cut = name.find_first_of(" \t\r\n>");
  if (cut != npos) name.resize(cut);
  return name;
}

bool HasZipSignature(const Bytes& head) {
  // The size check comes before any indexing, so a head shorter than 4 bytes never reads past its
  // end.
  if (head.size() < 4 || head[0] != 'P' || head[1] != 'K') return false;
  return (head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8);
}

bool IsZipFile(ModelSource& source) { return HasZipSignature(source.Head(10)); }

bool HasGzipSignature(const Bytes& head) {
  return head.size() >= 3 && head[0] == 0x1F && head[1] == 0x8B && head[2] == 0x08;
}

bool IsGzipFile(ModelSource& source) { return HasGzipSignature(source.Head(10)); }

bool LooksLikeText(const Bytes& bytes, uint64_t size, std::string_view decoded) {
  // The lambda scans the bytes only if TextRule gets as far as asking it.
  return TextRule(size, decoded, [&] { return std::find(bytes.begin(), bytes.end(), uint8_t{0}) == bytes.end(); });
}

bool IsTextFile(ModelSource& source) {
  // A ZIP archive is never text, whatever the rule would say of its bytes.
  if (IsZipFile(source)) return false;
  // A file too large to read counts as one that could not be read.
  return TextRule(source.Size(), source.DecodedText(), [&] { return !source.HasZeroByte(); });
}

unsigned GetDeclaredEncoding(const TextList& lines) {
  // At most the first 10 lines are searched; fewer when the list is shorter.
  const size_t count = lines.size() < 10 ? lines.size() : 10;
  // The XML pass runs before the HTML pass, so a known XML value wins.
  if (unsigned code = DeclaredPass(lines, count, "xml", "encoding")) return code;
  if (unsigned code = DeclaredPass(lines, count, "html", "charset")) return code;
  for (size_t i = 0; i < count; ++i) {
    // The first line naming VRML or X3D decides on its own; the match is case-sensitive and
    // without a dash, so "UTF-8" on that line gives 0.
    if (Contains(lines[i], "VRML") || Contains(lines[i], "X3D")) return Contains(lines[i], "utf8") ? unsigned{kEncUtf8} : 0u;
  }
  return 0;
}

Text SniffFormat(ModelSource& source) {
  const Text text = DecodeText(source.Head(16384));
  // rfind with position 0 can match only at the very start, so starts tests a prefix.
  auto starts = [&](const char* word) { return text.rfind(word, 0) == 0; };
  // The first three tests look anywhere in the head and the rest only at its start, so the order
  // settles overlaps: a head that begins with "solid" but holds "mtllib" gives "obj".
  if (Contains(text, "Metasequoia") && Contains(text, "vertex")) return "mqo";
  if (Contains(text, "ply") && Contains(text, "ascii")) return "ply";
  if (Contains(text, "mtllib")) return "obj";
  if (starts("#VRML") || starts("#X3D") || starts("#Inventor")) return "wrl";
  if (starts("AC3Db")) return "ac3";
  if (starts("solid")) return "stl";
  return "non";
}

bool IsXmlFile(const Text& path) { return OnOwnSource<bool>(path, IsXmlFile); }
Text XmlRootName(const Text& path) { return OnOwnSource<Text>(path, XmlRootName); }
bool IsZipFile(const Text& path) { return OnOwnSource<bool>(path, IsZipFile); }
bool IsTextFile(const Text& path) { return OnOwnSource<bool>(path, IsTextFile); }
Text SniffFormat(const Text& path) { return OnOwnSource<Text>(path, SniffFormat); }
