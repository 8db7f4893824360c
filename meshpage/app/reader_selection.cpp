#include "meshpage/app/reader_selection.h"

#include <algorithm>

#include "lib/files/file_io.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "meshpage/app/obj_reader.h"
#include "meshpage/app/text_file.h"
#include "meshpage/archive/archive_readers.h"
#include "meshpage/readers_text/stl.h"

namespace {

ReaderTable& Table() {
  static ReaderTable table = BuiltinReaders();
  return table;
}

GonsA Call(ReaderEntry entry, const Text& path) { return entry ? entry(path) : GonsA(); }

bool Contains(const Text& text, const char* part) { return text.find(part) != Text::npos; }

bool ContainsNoCase(const Text& text, const Text& part) {
  return text.find(part) != Text::npos || ToLower(text).find(ToLower(part)) != Text::npos;
}

Text HeadAsCp932(const Bytes& head) {
  return FromCp932(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
}

Text HeadAsUtf16(const Bytes& head) {
  std::u16string units(head.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(head[2 * i] | (head[2 * i + 1] << 8));
  return FromUtf16(units);
}

// The first two tests of IsXmlFile: the head read as code page 932, then as UTF-16.
bool XmlDeclInHead(const Bytes& head) { return HasXmlDecl(HeadAsCp932(head)) || HasXmlDecl(HeadAsUtf16(head)); }

// One pass of GetDeclaredEncoding: the first line holding `word` and, after it,
// `key` decides; 0 when no line does or its value names nothing known.
unsigned DeclaredPass(const TextList& lines, size_t count, const char* word, const char* key) {
  for (size_t i = 0; i < count; ++i) {
    const Text& line = lines[i];
    size_t p = line.find(word);
    if (p == Text::npos) continue;
    size_t q = line.find(key, p + 1);
    if (q == Text::npos) continue;
    size_t eq = line.find('=', q + 1);
    Text v = eq == Text::npos ? line.substr(0, 20) : line.substr(eq + 1, 20);
    if (ContainsNoCase(v, "UTF-8")) return kEncUtf8;
    if (ContainsNoCase(v, "UTF-16")) return kEncUtf16LE;
    if (ContainsNoCase(v, "Shift_JIS")) return kEncShiftJis;
    return 0;
  }
  return 0;
}

}  // namespace

ReaderTable BuiltinReaders() {
  ReaderTable t;
  t.obj = OBJ_ToGonsA;
  t.stl = STL_FileToGonsA;
  // The archive readers hand what they unpack back to this selection.
  t.zae = [](const Text& path) { return ZAE_FileToGonsA(path, ImportModel); };
  t.zip = [](const Text& path) { return ZIP_FileToGonsA(path, ImportModel); };
  return t;
}

ReaderTable SetReaders(const ReaderTable& table) {
  ReaderTable prev = Table();
  Table() = table;
  return prev;
}

GonsA ImportModel(const Text& path) {
  const ReaderTable& r = Table();
  const Text ext = GetExtLower(path);
  GonsA model;
  if (ext == "obj" || ext == "qmo") model = Call(r.obj, path);
  else if (ext == "x3d") model = Call(r.x3d, path);
  else if (ext == "wrl" || ext == "x3dv") model = Call(r.wrl, path);
  else if (ext == "ac") model = Call(r.ac3d, path);
  else if (ext == "nxr") model = Call(r.nxr, path);
  else if (ext == "amf") model = Call(r.amf, path);
  else if (ext == "3mf" || ext == "model") model = Call(r.threemf, path);
  else if (ext == "3ds") model = Call(r.threeds, path);
  else if (ext == "qx3") model = Call(r.qx3, path);
  else if (ext == "dae") model = Call(r.dae, path);
  else if (ext == "zae") model = Call(r.zae, path);
  else if (ext == "stl") model = Call(r.stl, path);
  else if (ext == "qpl") model = Call(r.qpl, path);
  else if (IsZipFile(path)) model = Call(r.zip, path);

  if (!IsTextFile(path)) return model;

  if (model.empty()) {
    if (IsXmlFile(path)) {
      const Text name = XmlRootName(path);
      if (name == "X3D") model = Call(r.x3d, path);
      else if (name == "COLLADA") model = Call(r.dae, path);
      else if (name == "nxr") model = Call(r.nxr, path);
      else if (name == "q_xml_3DS") model = Call(r.qx3, path);
      else if (name == "amf") model = Call(r.amf, path);
      else if (name == "model") model = Call(r.threemf, path);
    } else {
      const Text word = SniffFormat(path);
      if (word == "obj") model = Call(r.obj, path);
      else if (word == "wrl") model = Call(r.wrl, path);
      else if (word == "ac3") model = Call(r.ac3d, path);
      else if (word == "stl") model = Call(r.stl, path);
      else if (word == "ply") model = Call(r.ply, path);
      else if (word == "mqo") model = Call(r.mqo, path);
    }
  }
  if (model.empty() && ext == "mqo") model = Call(r.mqo, path);
  return model;
}

bool HasXmlDecl(const Text& text) { return Contains(text, "<?xml"); }

bool IsXmlFile(const Text& path) {
  const Bytes head = ReadHead(path, 1024);
  if (head.empty()) return false;
  return XmlDeclInHead(head) || HasXmlDecl(ReadTextFile(path));
}

Text XmlRootName(const Text& path) {
  const Bytes head = ReadHead(path, 1024);
  if (head.empty()) return Text();
  // The whole file is decoded once, for the last test and the name alike.
  const Text text = ReadTextFile(path);
  return XmlDeclInHead(head) || HasXmlDecl(text) ? RootElementName(text) : Text();
}

Text RootElementName(const Text& text) {
  const size_t npos = Text::npos;
  size_t a = text.find("<?xml");
  if (a == npos) return Text();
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
  size_t cut = name.find_first_of(" \t\r\n>");
  if (cut != npos) name.resize(cut);
  return name;
}

bool HasZipSignature(const Bytes& head) {
  if (head.size() < 4 || head[0] != 'P' || head[1] != 'K') return false;
  return (head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8);
}

bool IsZipFile(const Text& path) { return HasZipSignature(ReadHead(path, 10)); }

bool LooksLikeText(const Bytes& bytes, uint64_t size, const Text& decoded) {
  // The cheap length rule first; the others can only say text as well.
  if (decoded.size() >= size / 4) return true;
  if (HasXmlDecl(decoded) || GetDeclaredEncoding(TextList{decoded}) != 0) return true;
  return std::find(bytes.begin(), bytes.end(), uint8_t{0}) == bytes.end();
}

bool IsTextFile(const Text& path) {
  if (IsZipFile(path)) return false;
  // The file is read once: its decoded text and the zero-byte test look at the same bytes.
  const Bytes bytes = FileExists(path, false) ? ReadFileBytes(path) : Bytes();
  const int64_t size = F_Stat(path).Size();
  return LooksLikeText(bytes, size > 0 ? static_cast<uint64_t>(size) : 0, DecodeText(bytes));
}

unsigned GetDeclaredEncoding(const TextList& lines) {
  const size_t count = lines.size() < 10 ? lines.size() : 10;
  if (unsigned code = DeclaredPass(lines, count, "xml", "encoding")) return code;
  if (unsigned code = DeclaredPass(lines, count, "html", "charset")) return code;
  for (size_t i = 0; i < count; ++i) {
    if (Contains(lines[i], "VRML") || Contains(lines[i], "X3D")) return Contains(lines[i], "utf8") ? unsigned{kEncUtf8} : 0u;
  }
  return 0;
}

Text SniffFormat(const Text& path) {
  const Text text = DecodeText(ReadHead(path, 16384));
  auto starts = [&](const char* word) { return text.rfind(word, 0) == 0; };
  if (Contains(text, "Metasequoia") && Contains(text, "vertex")) return "mqo";
  if (Contains(text, "ply") && Contains(text, "ascii")) return "ply";
  if (Contains(text, "mtllib")) return "obj";
  if (starts("#VRML") || starts("#X3D") || starts("#Inventor")) return "wrl";
  if (starts("AC3Db")) return "ac3";
  if (starts("solid")) return "stl";
  return "non";
}
