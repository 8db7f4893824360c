#include "meshpage/io/obj_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numbers>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/text/strings.h"
#include "lib/messages/message_base.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "platform/text_codec.h"

namespace {

constexpr char kSectionVertex[] = "#\t-------------------- vertex ---------------------";
constexpr char kSectionTexture[] = "#\t-------------------- texture --------------------";
constexpr char kSectionNormal[] = "#\t-------------------- normal ---------------------";
constexpr char kSectionFace[] = "#\t-------------------- face -----------------------";
constexpr char kGap[] = "    ";

// Counts the MTL names made for non-ASCII titles during the run.
int32_t g_nonAsciiNames = 0;

Text SizeToText(double value) { return DoubleToTextTrim(value, 0, 6); }

// True when text begins with prefix; '\' and '/' count as the same separator,
// and double-byte characters are compared whole.
bool StartsWithPath(const Text& text, const Text& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char a = prefix[i], b = text[i];
    if (plat::IsCp932Lead(static_cast<unsigned char>(a)) && i + 1 < prefix.size()) {
      if (a != b || prefix[i + 1] != text[i + 1]) return false;
      ++i;
      continue;
    }
    if (a != b && !(IsSeparator(a) && IsSeparator(b))) return false;
  }
  return true;
}

Text HeaderBlock(const GonsA& model, const Text& path, const ObjStamps& stamps) {
  const Vec3d extent = GetBox(model).Extent();
  const Text size = "W = " + SizeToText(extent.x) + "\tD = " + SizeToText(extent.y) + "\tH = " + SizeToText(extent.z) +
                    "\tsize= " + ToRadixDigits(model.size(), 10) + "\t";
  const TextList lines = {
      "#",
      "#\t\tOBJ Exporter \t1.40\t" + stamps.sourceTime + "\t" + stamps.sourceName,
      "#\t\tEXE          \t    \t" + stamps.buildDate + " " + stamps.buildTime + "\t" + stamps.programPath,
      "#\t\tTime         \t    \t" + FormatNow("%Y/%m/%d %H:%M:%S"),
      "#\t\tSize         \t" + size,
      "#\t\tRead         \t" + model.name,
      "#\t\tSave         \t" + path,
      "#",
  };
  return Join(lines, Text("\r\n"));
}

Text CountLine(size_t count, const Text& name) { return "#\t" + ToRadixDigits(count, 10) + "\t" + name; }

// ASCII pieces put straight into the output block; each returns the new end.
constexpr int kNumDecimals = 15, kFloatDecimals = 7;
constexpr size_t kNumRoom = DoubleTrimRoom(kNumDecimals);
constexpr size_t kIndexRoom = 21;  // an int64 in decimal

char* Put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}
char* PutInt(char* p, int64_t value) { return std::to_chars(p, p + kIndexRoom, value).ptr; }
char* PutNum(char* p, double value) { return WriteDoubleTrim(p, value, kNumDecimals); }
char* PutFloat(char* p, float value) { return WriteDoubleTrim(p, static_cast<double>(value), kFloatDecimals); }
char* PutCrLf(char* p) {
  *p++ = '\r';
  *p++ = '\n';
  return p;
}
// Three numbers with the gap between them.
char* PutTriple(char* p, double x, double y, double z, int decimals) {
  p = WriteDoubleTrim(p, x, decimals);
  p = WriteDoubleTrim(Put(p, kGap), y, decimals);
  return WriteDoubleTrim(Put(p, kGap), z, decimals);
}
// The line end, after the blanks at the end of the line are dropped (only
// face and polyline lines end in blanks; numbers never do).
char* EndLine(char* lineStart, char* p) {
  while (p > lineStart && IsSpace(p[-1])) --p;
  return PutCrLf(p);
}

// The long sections (points and faces) are made by several threads in
// blocks of lines and written in block order: the bytes are the same on any
// number of cores. A long list has blocks of kLinesPerBlock lines, a shorter
// one (a part among many) smaller ones (BlockFor).
constexpr size_t kLinesPerBlock = 8192;
const Vec3d kTurn(-std::numbers::pi / 2, 0, 0);

void PutText(Utf8LineWriter& out, std::string_view text) { out.Write(text); }

// Fills text with the lines begin..end: put(p, i) writes line i from p,
// at most lineRoom(i) bytes, and returns its end. The room is taken for
// lines of the usual length (guess bytes for all), and grows for a block
// of longer ones: the ring of blocks then holds about the text itself.
template <typename LineRoom, typename PutLine>
void FillLines(TextBlock& text, size_t begin, size_t end, size_t guess, LineRoom lineRoom, PutLine put) {
  char* p = text.Room(guess);
  for (size_t i = begin; i < end; ++i) p = put(text.Fit(p, lineRoom(i)), i);
  text.SetEnd(p);
}

// Points are turned as the file holds them, each on its own.
const Matrix4d& FileTurn() {
  static const Matrix4d turn = RotationMatrix(kTurn);
  return turn;
}

// The usual length of a number: 15 decimals, the point, a sign and a few
// digits before the point (a float: 7 decimals).
constexpr size_t kUsualNum = 22, kUsualFloat = 12;

void PutVertices(Utf8LineWriter& out, const std::vector<Vec3d>& vertices) {
  constexpr size_t kRoom = 8 + 3 * kNumRoom + 2 * 4, kUsual = 8 + 3 * kUsualNum + 2 * 4;
  ParallelTextBlocks(
      vertices.size(), BlockFor(vertices.size(), kLinesPerBlock),
      [&](size_t begin, size_t end, TextBlock& text) {
        FillLines(
            text, begin, end, (end - begin) * kUsual, [](size_t) { return kRoom; },
            [&](char* p, size_t i) {
              const Vec3d v = TurnPoint(FileTurn(), vertices[i]);
              return PutCrLf(PutTriple(Put(p, "v   "), v.x, v.y, v.z, kNumDecimals));
            });
      },
      [&](std::string_view text) { PutText(out, text); });
}

void PutNormals(Utf8LineWriter& out, const std::vector<Vec3d>& normals) {
  constexpr size_t kRoom = 16 + 3 * kNumRoom + 2 * 4 + 8, kUsual = 16 + 3 * kUsualFloat + 2 * 4 + 8;
  ParallelTextBlocks(
      normals.size(), BlockFor(normals.size(), kLinesPerBlock),
      [&](size_t begin, size_t end, TextBlock& text) {
        FillLines(
            text, begin, end, (end - begin) * kUsual, [](size_t) { return kRoom; },
            [&](char* p, size_t i) {
              const Vec3d v = TurnPoint(FileTurn(), normals[i]);
              const Vec3f f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
              p = PutTriple(Put(p, "vn  "), f.x, f.y, f.z, kFloatDecimals);
              p = Put(p, "# ");
              return PutCrLf(std::to_chars(p, p + 8, static_cast<uint32_t>(DirectionCode(f)), 16).ptr);
            });
      },
      [&](std::string_view text) { PutText(out, text); });
}

void PutTexCoords(Utf8LineWriter& out, const std::vector<Vec2d>& texCoords) {
  constexpr size_t kRoom = 8 + 2 * kNumRoom + 4, kUsual = 8 + 2 * kUsualFloat + 4;
  ParallelTextBlocks(
      texCoords.size(), BlockFor(texCoords.size(), kLinesPerBlock),
      [&](size_t begin, size_t end, TextBlock& text) {
        FillLines(
            text, begin, end, (end - begin) * kUsual, [](size_t) { return kRoom; },
            [&](char* p, size_t i) {
              const Vec2f f = ToVec2f(texCoords[i]);
              p = PutFloat(Put(p, "vt  "), f.u);
              return PutCrLf(PutFloat(Put(p, kGap), f.v));
            });
      },
      [&](std::string_view text) { PutText(out, text); });
}

// A corner index: the 1-based global index, or nothing when absent.
char* PutIndex(char* p, int32_t index, int64_t base) { return index < 0 ? p : PutInt(p, index + base + 1); }

size_t FaceRoom(const Face& face) { return 8 + face.size() * (3 * kIndexRoom + 2 + 4); }

char* PutFace(char* const start, const Face& face, int64_t vBase, int64_t tBase, int64_t nBase) {
  char* p = Put(start, face.size() < 3 ? "#f  " : "f   ");
  for (const CornerIdx& c : face) {
    p = PutIndex(p, c.vertex, vBase);
    *p++ = '/';
    p = PutIndex(p, c.texCoord, tBase);
    *p++ = '/';
    p = PutIndex(p, c.normal, nBase);
    p = Put(p, kGap);
  }
  return EndLine(start, p);
}

// The digits of the largest 1-based index into a list of count values after base.
size_t IndexDigits(int64_t base, size_t count) {
  char digits[kIndexRoom];
  return static_cast<size_t>(PutInt(digits, base + static_cast<int64_t>(count)) - digits);
}

// The part's face lines; the meter steps once per face as the blocks are written.
void PutFaces(Utf8LineWriter& out, const Gons& part, int64_t vBase, int64_t tBase, int64_t nBase,
              MessageBase& meter) {
  const FaceList& faces = part.faces;
  // A corner that names values of the part's own lists: its three indices,
  // two slashes and the gap.
  const size_t usualCorner = IndexDigits(vBase, part.vertices.size()) + IndexDigits(tBase, part.texCoords.size()) +
                             IndexDigits(nBase, part.normals.size()) + 2 + 4;
  size_t written = 0;
  const size_t block = BlockFor(faces.size(), kLinesPerBlock);
  ParallelTextBlocks(
      faces.size(), block,
      [&](size_t begin, size_t end, TextBlock& text) {
        size_t guess = 0;
        for (size_t i = begin; i < end; ++i) guess += 8 + faces[i].size() * usualCorner;
        FillLines(
            text, begin, end, guess, [&](size_t i) { return FaceRoom(faces[i]); },
            [&](char* p, size_t i) { return PutFace(p, faces[i], vBase, tBase, nBase); });
      },
      [&](std::string_view text) {
        PutText(out, text);
        const size_t end = std::min(faces.size(), written + block);
        for (; written < end; ++written) meter.Step();
      });
}

void PutPolyline(Utf8LineWriter& out, const Polyline& polyline, int64_t vBase) {
  char* const start = out.Reserve(8 + polyline.size() * 2 * (kIndexRoom + 4));
  char* p = Put(start, "l   ");
  for (size_t i = 1; i < polyline.size(); ++i) {
    p = PutInt(p, polyline[i - 1] + vBase + 1);
    p = Put(p, "/   ");
    p = PutInt(p, polyline[i] + vBase + 1);
    p = Put(p, "/   ");
  }
  out.Commit(EndLine(start, p));
}

// The parts' materials with the names they are written under (made unique
// and safe); the geometry is not copied.
GonsA NamedMaterials(const GonsA& model) {
  GonsA named;
  named.reserve(model.size());
  for (const Gons& part : model) {
    Gons g;
    static_cast<GonsMtl&>(g) = part;
    named.push_back(std::move(g));
  }
  return MakeUniqueNames(named);
}

// The MTL name that the "mtllib" line gives.
Text MtlName(const Text& path) {
  Text name = GetFileTitle(path) + ".mtl";
  if (!IsAscii(name)) {
    ++g_nonAsciiNames;
    name = FormatNow("%H%M") + "_" + ToRadixStringPad(g_nonAsciiNames % 1000, 10, 3) + ".mtl";
  }
  return name;
}

}  // namespace

ObjStamps BuildObjStamps() {
  ObjStamps s;
  s.sourceTime = ReformatDate(__TIMESTAMP__, "%Y/%m/%d %H:%M:%S", "%a %b %d %H:%M:%S %Y");
  s.sourceName = GetFileTitle(__FILE__);
  s.buildDate = ReformatDate(__DATE__, "%Y/%m/%d", "%b %d %Y");
  s.buildTime = __TIME__;
  s.programPath = get_arv();
  return s;
}

Text NumToText(double value) {
  char buf[kNumRoom];
  return Text(buf, PutNum(buf, value));
}

Text FloatToText(float value) {
  char buf[kNumRoom];
  return Text(buf, PutFloat(buf, value));
}

Text Vec3dToText(const Vec3d& v, const Text& separator) {
  return NumToText(v.x) + separator + NumToText(v.y) + separator + NumToText(v.z);
}

Text Vec3fToText(const Vec3f& v, const Text& separator) {
  return FloatToText(v.x) + separator + FloatToText(v.y) + separator + FloatToText(v.z);
}

Text Vec2fToText(const Vec2f& v, const Text& separator) { return FloatToText(v.u) + separator + FloatToText(v.v); }

Text RelativeTexturePath(const Text& outputPath, const Text& texture) {
  if (texture.empty()) return Text();
  const Text folder = AddSeparator(GetFolder(outputPath));
  return StartsWithPath(texture, folder) ? GetFileName(texture) : texture;
}

Text Export_MTL(const GonsMtl& material, const Text& outputPath) {
  const Text tex = RelativeTexturePath(outputPath, material.texture);
  const auto c = static_cast<uint32_t>(material.color);
  const Vec3d unit((c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
  const Text rgb = Vec3dToText(unit, " ");
  const Text hex = ToRadixStringPad(material.color, 16, 8);
  TextList lines = {"newmtl " + material.name};
  if (tex.empty()) {
    lines.push_back("Kd " + rgb + " #" + hex);
    lines.push_back("Ks 0.1 0.1 0.1");
  } else if (material.name == "bg") {
    lines.push_back("map_Kd " + tex);
    lines.push_back("Ks 0.0 0.0 0.0");
  } else {
    lines.push_back("map_Kd " + tex);
    lines.push_back("#   Kd " + rgb + " #" + hex);
    lines.push_back("Ks 0.1 0.1 0.1");
  }
  lines.push_back("Ns 100");
  lines.push_back("illum 2");
  lines.push_back("#\t");
  return JoinLines(lines);
}

bool Export_OBJ(const GonsA& model, const Text& path) { return Export_OBJ(model, path, BuildObjStamps()); }

bool Export_OBJ(const GonsA& model, const Text& path, const ObjStamps& stamps) {
  // The text is made straight into the file's output block, section by
  // section over all parts, the points turned on the way out.
  const GonsA named = NamedMaterials(model);

  Text mtlName = MtlName(path);
  const bool embedded = GetExtLower(path) != "obj";
  if (embedded) mtlName = GetFileName(path);
  const Text mtlPath = AddSeparator(GetFolder(path)) + GetFileName(mtlName);

  const Text header = HeaderBlock(model, path, stamps);
  TextList mtl = {header, "#"};
  for (const Gons& part : named) mtl.push_back(Export_MTL(part, path));

  // The embedded form is written once; the separate MTL file and the OBJ file
  // are each written whatever became of the other.
  bool mtlOk = true;
  if (!embedded) mtlOk = SaveUTF8(mtlPath, mtl, true);

  Utf8LineWriter out(path, true);
  if (!out.IsOpen()) return false;
  for (const Text& line : {header, Text("#"), "mtllib  " + mtlName, Text("#")}) out.Line(line);

  out.Line(kSectionVertex);
  for (size_t i = 0; i < model.size(); ++i) {
    out.Line(CountLine(model[i].vertices.size(), named[i].name));
    PutVertices(out, model[i].vertices);
    out.Line("#");
  }
  out.Line(kSectionTexture);
  for (size_t i = 0; i < model.size(); ++i) {
    out.Line(CountLine(model[i].texCoords.size(), named[i].name));
    PutTexCoords(out, model[i].texCoords);
    out.Line("#");
  }
  out.Line(kSectionNormal);
  for (size_t i = 0; i < model.size(); ++i) {
    out.Line(CountLine(model[i].normals.size(), named[i].name));
    PutNormals(out, model[i].normals);
    out.Line("#");
  }

  const auto meter = MakeMeter("Export OBJ ...", static_cast<uint32_t>(model.size()));
  out.Line(kSectionFace);
  int64_t vBase = 0, tBase = 0, nBase = 0;
  for (size_t i = 0; i < model.size(); ++i) {
    const Gons& part = model[i];
    const Text& n = named[i].name;
    out.Line("#");
    out.Line("usemtl  " + n);
    out.Line("g       " + n);
    meter->SetTotal(meter->Total() + static_cast<uint32_t>(part.faces.size()));
    out.Line(CountLine(part.faces.size(), n));
    PutFaces(out, part, vBase, tBase, nBase, *meter);
    out.Line("g       " + n);
    for (const Polyline& polyline : part.lines) PutPolyline(out, polyline, vBase);

    vBase += static_cast<int64_t>(part.vertices.size());
    tBase += static_cast<int64_t>(part.texCoords.size());
    nBase += static_cast<int64_t>(part.normals.size());
  }
  for (const Text& line : mtl) out.Line(line);
  meter->Reset();
  return out.Close() && mtlOk;
}
