/*
 * Writes a model as OBJ text with its materials. Export_OBJ turns a copy of the model a quarter
 * turn about x and makes its part names unique. It then builds the vertex, texture, normal and
 * face lines in separate lists, using running index bases so that every index in the file is
 * global and 1-based, and joins the lists after a header block. Export_MTL gives each part a
 * material entry, with its texture named relative to the output folder when it lies there. When
 * the output path does not end in ".obj", the material lines go into the same file; otherwise a
 * separate MTL file is written beside it.
 */
#include "meshpage/app/obj_writer.h"

#include <charconv>
#include <numbers>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/text/strings.h"
#include "meshpage/app/console_meter.h"
#include "meshpage/app/text_file.h"
#include "meshpage/model/geometry.h"
#include "platform/text_codec.h"

namespace {

constexpr char kSectionVertex[] = "#\t-------------------- vertex ---------------------";
constexpr char kSectionTexture[] = "#\t-------------------- texture --------------------";
constexpr char kSectionNormal[] = "#\t-------------------- normal ---------------------";
constexpr char kSectionFace[] = "#\t-------------------- face -----------------------";
// Four blanks between the numbers of v, vn, vt, face and polyline lines; TrimTrailing drops the
// gap left at the end of face and polyline lines.
constexpr char kGap[] = "    ";

// Counts the MTL names made for non-ASCII titles during the run.
int32_t g_nonAsciiNames = 0;

// A buffer of 24 holds any int64 (at most 20 characters with the sign); to_chars writes no
// terminator, so the Text is built from the range it filled.
Text Decimal(int64_t value) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return Text(buf, end);
}

Text SizeToText(double value) { return DoubleToTextTrim(value, 0, 6); }

// The 1-based global index of a 0-based part index; empty when absent.
Text IndexText(int32_t index, int64_t base) { return index < 0 ? Text() : Decimal(index + base + 1); }

bool HasNonAscii(const Text& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// True when text begins with prefix; '\' and '/' count as the same separator,
// and double-byte characters are compared whole.
bool StartsWithPath(const Text& text, const Text& prefix) {
  // A prefix longer than the text can never match.
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char a = prefix[i], b = text[i];
    // A CP932 lead byte and its trail byte are compared as a pair, so a trail byte equal to '\' is
    // not taken for a separator that would match '/'; a lead byte in the prefix's last position
    // falls back to a single-byte compare.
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
  // The extent and part count are those of the model as given, before Export_OBJ rotates it.
  const Vec3d extent = GetBox(model).Extent();
  const Text size = "W = " + SizeToText(extent.x) + "\tD = " + SizeToText(extent.y) + "\tH = " + SizeToText(extent.z) +
                    "\tsize= " + Decimal(static_cast<int64_t>(model.size())) + "\t";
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
  // The whole header is one list element whose lines are joined by CRLF.
  return Join(lines, Text("\r\n"));
}

Text CountLine(size_t count, const Text& name) { return "#\t" + Decimal(static_cast<int64_t>(count)) + "\t" + name; }

// TrimRight in place; only face and polyline lines end in blanks (numbers never do).
void TrimTrailing(Text& line) {
  while (!line.empty() && IsSpace(line.back())) line.pop_back();
}

Text FaceLine(const Face& face, int64_t vBase, int64_t tBase, int64_t nBase) {
  // A face of fewer than three corners is written as a comment. Example: a corner with vertex 4,
  // no texture coordinate and normal 2, with vBase 10 and nBase 5, gives "15//8".
  Text line = face.size() < 3 ? "#f  " : "f   ";
  for (const CornerIdx& c : face) {
    line += IndexText(c.vertex, vBase);
    line += '/';
    line += IndexText(c.texCoord, tBase);
    line += '/';
    line += IndexText(c.normal, nBase);
    line += kGap;
  }
  TrimTrailing(line);
  return line;
}

Text PolylineLine(const Polyline& polyline, int64_t vBase) {
  Text line = "l   ";
  // Each segment writes both of its ends, so inner points appear twice: points 0, 1, 2 with vBase
  // 0 give "l   1/   2/   2/   3/"; a polyline of fewer than two points leaves only "l".
  for (size_t i = 1; i < polyline.size(); ++i) {
    line += Decimal(polyline[i - 1] + vBase + 1) + "/   ";
    line += Decimal(polyline[i] + vBase + 1) + "/   ";
  }
  TrimTrailing(line);
  return line;
}

// The MTL name that the "mtllib" line gives.
Text MtlName(const Text& path) {
  Text name = GetFileTitle(path) + ".mtl";
  if (HasNonAscii(name)) {
    // The counter runs across the whole run, so two non-ASCII titles in the same minute get
    // different names: the third one at 14:05 gives "1405_003.mtl". The number wraps at 1000.
    ++g_nonAsciiNames;
    name = FormatNow("%H%M") + "_" + ToRadixStringPad(g_nonAsciiNames % 1000, 10, 3) + ".mtl";
  }
  return name;
}

}  // namespace

ObjStamps BuildObjStamps() {
  ObjStamps s;
  // The third argument is the format the compiler's __TIMESTAMP__ and __DATE__ come in; the result
  // takes the format of the second argument.
  s.sourceTime = ReformatDate(__TIMESTAMP__, "%Y/%m/%d %H:%M:%S", "%a %b %d %H:%M:%S %Y");
  s.sourceName = GetFileTitle(__FILE__);
  s.buildDate = ReformatDate(__DATE__, "%Y/%m/%d", "%b %d %Y");
  s.buildTime = __TIME__;
  s.programPath = get_arv();
  return s;
}

Text NumToText(double value) { return DoubleToTextTrim(value, 0, 15); }

Text FloatToText(float value) { return DoubleToTextTrim(static_cast<double>(value), 0, 7); }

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
  // A texture inside the output folder, where CopyTextures puts its copies, is named by its file
  // name alone; any other path is written as it stands.
  return StartsWithPath(texture, folder) ? GetFileName(texture) : texture;
}

Text Export_MTL(const GonsMtl& material, const Text& outputPath) {
  const Text tex = RelativeTexturePath(outputPath, material.texture);
  const auto c = static_cast<uint32_t>(material.color);
  // The low byte is red, then green, then blue: color 0x00FF8000 gives red 0, green 128/255 and
  // blue 1, each written through NumToText.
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
    // With a texture, the diffuse colour stays only as a comment.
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
  // Everything written below uses the rotated copy; only the header measures the model as given.
  const GonsA m = MakeUniqueNames(RotateGonsA(model, Vec3d(-std::numbers::pi / 2, 0, 0)));

  Text mtlName = MtlName(path);
  // Any extension other than "obj" (compared in lowercase) embeds the materials, and mtllib then
  // names the output file itself.
  const bool embedded = GetExtLower(path) != "obj";
  if (embedded) mtlName = GetFileName(path);
  // Only used when the materials are not embedded.
  const Text mtlPath = AddSeparator(GetFolder(path)) + GetFileName(mtlName);

  const Text header = HeaderBlock(model, path, stamps);
  TextList obj = {header, "#", "mtllib  " + mtlName, "#"};
  TextList mtl = {header, "#"};

  // The meter starts at the part count, grows by each part's face count and steps once per face.
  MessageCon meter("Export OBJ ...", static_cast<uint32_t>(m.size()));
  TextList vertexLines = {kSectionVertex};
  TextList normalLines = {kSectionNormal};
  TextList textureLines = {kSectionTexture};
  TextList faceLines = {kSectionFace};
  // Counts of the vertices, texture coordinates and normals of earlier parts, so a part's 0-based
  // index i is written as i + base + 1.
  int64_t vBase = 0, tBase = 0, nBase = 0;
  for (const Gons& part : m) {
    const Text& n = part.name;
    faceLines.push_back("#");
    faceLines.push_back("usemtl  " + n);
    faceLines.push_back("g       " + n);
    mtl.push_back(Export_MTL(part, path));

    vertexLines.push_back(CountLine(part.vertices.size(), n));
    for (const Vec3d& v : part.vertices) vertexLines.push_back("v   " + Vec3dToText(v, kGap));
    vertexLines.push_back("#");

    normalLines.push_back(CountLine(part.normals.size(), n));
    for (const Vec3d& v : part.normals) {
      const Vec3f f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
      // The normal is written at float precision, followed by a comment giving DirectionCode of
      // that float normal in hex.
      normalLines.push_back("vn  " + Vec3fToText(f, kGap) + "# " + ToRadixString(DirectionCode(f), 16));
    }
    normalLines.push_back("#");

    textureLines.push_back(CountLine(part.texCoords.size(), n));
    for (const Vec2d& t : part.texCoords) textureLines.push_back("vt  " + Vec2fToText(ToVec2f(t), kGap));
    textureLines.push_back("#");

    meter.SetTotal(meter.Total() + static_cast<uint32_t>(part.faces.size()));
    faceLines.push_back(CountLine(part.faces.size(), n));
    for (const Face& face : part.faces) {
      faceLines.push_back(FaceLine(face, vBase, tBase, nBase));
      meter.Step();
    }
    faceLines.push_back("g       " + n);
    for (const Polyline& polyline : part.lines) faceLines.push_back(PolylineLine(polyline, vBase));

    vBase += static_cast<int64_t>(part.vertices.size());
    tBase += static_cast<int64_t>(part.texCoords.size());
    nBase += static_cast<int64_t>(part.normals.size());
  }
  // The file takes its sections in this order whatever order they were built in; they are moved
  // because nothing reads them afterwards.
  for (TextList* section : {&vertexLines, &textureLines, &normalLines, &faceLines})
    obj.insert(obj.end(), std::make_move_iterator(section->begin()), std::make_move_iterator(section->end()));
  // The material lines are copied, not moved, since they are also saved on their own when not
  // embedded.
  obj.insert(obj.end(), mtl.begin(), mtl.end());
  meter.Reset();

  // The embedded form is written once; the separate MTL file and the OBJ file
  // are each written whatever became of the other.
  bool ok = true;
  if (!embedded) ok = SaveUTF8(mtlPath, mtl, true);
  // SaveUTF8 stands on the left of the && so that it runs even when the MTL save failed.
  return SaveUTF8(path, obj, true) && ok;
}
