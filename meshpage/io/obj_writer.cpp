#include "meshpage/io/obj_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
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
// blocks of a fixed number of lines and written in block order: the bytes are
// the same on any number of cores. The blocks run across the parts, so a
// model of many parts keeps as many threads busy as one part of all their
// lines.
constexpr size_t kLinesPerBlock = 8192;
const Vec3d kTurn(-std::numbers::pi / 2, 0, 0);

// The lines of one section over all parts: part p's are lines start[p] to
// start[p + 1], after its head (as written) and before its tail.
struct Section {
  std::vector<size_t> start;       // per part, then the number of lines
  std::vector<std::string> heads;  // per part

  template <class Count>
  Section(const GonsA& model, Count count) : start(model.size() + 1, 0), heads(model.size()) {
    for (size_t i = 0; i < model.size(); ++i) start[i + 1] = start[i] + count(model[i]);
  }
  size_t Parts() const { return heads.size(); }
  size_t Lines() const { return start.back(); }
  // The part of line g (below Lines()): the last one that starts at or before it.
  size_t PartOf(size_t g) const {
    return static_cast<size_t>(std::upper_bound(start.begin(), start.end() - 1, g) - start.begin()) - 1;
  }
};

char* PutBytes(TextBlock& text, char* p, std::string_view bytes) { return Put(text.Fit(p, bytes.size()), bytes); }

// What stands between line g - 1 and line g of the section (g up to the
// number of lines): the tail of the part that ends at g, head and tail of
// each part of no line there, and the head of the part that begins at g.
// putTail(text, p, part) writes a tail and returns its end.
template <typename PutTail>
char* PutBetween(TextBlock& text, char* p, const Section& s, size_t g, PutTail putTail) {
  // The first part that ends at g or later; none ends inside another.
  auto q = static_cast<size_t>(std::lower_bound(s.start.begin() + 1, s.start.end(), g) - (s.start.begin() + 1));
  for (; q < s.Parts() && s.start[q] <= g; ++q) {
    if (s.start[q] < g) {
      p = putTail(text, p, q);
      continue;
    }
    p = PutBytes(text, p, s.heads[q]);
    if (s.start[q + 1] > g) break;
    p = putTail(text, p, q);
  }
  return p;
}

// Writes the section: put(p, part, i) writes line i of the part from p, at
// most lineRoom(part, i) bytes, and returns its end; guess(begin, end) is
// the room a block of lines usually needs (it grows for longer ones).
// taken(end) follows each block as it is written, end its last line plus one.
template <typename Guess, typename LineRoom, typename PutLine, typename PutTail>
void PutSection(Utf8LineWriter& out, const Section& s, Guess guess, LineRoom lineRoom, PutLine put, PutTail putTail,
                const std::function<void(size_t)>& taken = nullptr) {
  size_t written = 0;
  ParallelTextBlocks(
      s.Lines(), kLinesPerBlock,
      [&](size_t begin, size_t end, TextBlock& text) {
        char* p = text.Room(guess(begin, end));
        size_t part = s.PartOf(begin);
        for (size_t g = begin; g < end; ++g) {
          if (g == s.start[part + 1]) part = s.PartOf(g);
          if (g == s.start[part]) p = PutBetween(text, p, s, g, putTail);
          p = put(text.Fit(p, lineRoom(part, g - s.start[part])), part, g - s.start[part]);
        }
        text.SetEnd(p);
      },
      [&](std::string_view text) {
        out.Write(text);
        written = std::min(s.Lines(), written + kLinesPerBlock);
        if (taken) taken(written);
      });
  TextBlock last;
  last.SetEnd(PutBetween(last, last.Room(256), s, s.Lines(), putTail));
  out.Write(last.View());
}

// The tail of the point sections' parts.
char* PutHash(TextBlock& text, char* p, size_t) { return PutBytes(text, p, "#\r\n"); }

// Points are turned as the file holds them, each on its own.
const Matrix4d& FileTurn() {
  static const Matrix4d turn = RotationMatrix(kTurn);
  return turn;
}

// The usual length of a number: 15 decimals, the point, a sign and a few
// digits before the point (a float: 7 decimals).
constexpr size_t kUsualNum = 22, kUsualFloat = 12;

// The count line of each part in a point section.
template <class Count>
Section PointSection(const GonsA& model, const GonsA& named, Count count) {
  Section s(model, count);
  for (size_t i = 0; i < model.size(); ++i) s.heads[i] = LineBytes(CountLine(count(model[i]), named[i].name));
  return s;
}

void PutVertices(Utf8LineWriter& out, const GonsA& model, const GonsA& named) {
  constexpr size_t kRoom = 8 + 3 * kNumRoom + 2 * 4, kUsual = 8 + 3 * kUsualNum + 2 * 4;
  const Section s = PointSection(model, named, [](const Gons& g) { return g.vertices.size(); });
  PutSection(
      out, s, [](size_t begin, size_t end) { return (end - begin) * kUsual; }, [](size_t, size_t) { return kRoom; },
      [&](char* p, size_t part, size_t i) {
        const Vec3d v = TurnPoint(FileTurn(), model[part].vertices[i]);
        return PutCrLf(PutTriple(Put(p, "v   "), v.x, v.y, v.z, kNumDecimals));
      },
      PutHash);
}

void PutNormals(Utf8LineWriter& out, const GonsA& model, const GonsA& named) {
  constexpr size_t kRoom = 16 + 3 * kNumRoom + 2 * 4 + 8, kUsual = 16 + 3 * kUsualFloat + 2 * 4 + 8;
  const Section s = PointSection(model, named, [](const Gons& g) { return g.normals.size(); });
  PutSection(
      out, s, [](size_t begin, size_t end) { return (end - begin) * kUsual; }, [](size_t, size_t) { return kRoom; },
      [&](char* p, size_t part, size_t i) {
        const Vec3d v = TurnPoint(FileTurn(), model[part].normals[i]);
        const Vec3f f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
        p = PutTriple(Put(p, "vn  "), f.x, f.y, f.z, kFloatDecimals);
        p = Put(p, "# ");
        return PutCrLf(std::to_chars(p, p + 8, static_cast<uint32_t>(DirectionCode(f)), 16).ptr);
      },
      PutHash);
}

void PutTexCoords(Utf8LineWriter& out, const GonsA& model, const GonsA& named) {
  constexpr size_t kRoom = 8 + 2 * kNumRoom + 4, kUsual = 8 + 2 * kUsualFloat + 4;
  const Section s = PointSection(model, named, [](const Gons& g) { return g.texCoords.size(); });
  PutSection(
      out, s, [](size_t begin, size_t end) { return (end - begin) * kUsual; }, [](size_t, size_t) { return kRoom; },
      [&](char* p, size_t part, size_t i) {
        const Vec2f f = ToVec2f(model[part].texCoords[i]);
        p = PutFloat(Put(p, "vt  "), f.u);
        return PutCrLf(PutFloat(Put(p, kGap), f.v));
      },
      PutHash);
}

// A corner index: the 1-based global index, or nothing when it names no
// entry of the part's list of count entries (absent).
char* PutIndex(char* p, int32_t index, int64_t base, size_t count) {
  return NamesEntry(index, count) ? PutInt(p, index + base + 1) : p;
}

size_t FaceRoom(const Face& face) { return 8 + face.size() * (3 * kIndexRoom + 2 + 4); }

// A face of fewer than three corners, or with a corner that names no vertex
// of its part, is written as a comment: no loader gets a corner without a vertex.
char* PutFace(char* const start, const Gons& part, const Face& face, int64_t vBase, int64_t tBase, int64_t nBase) {
  const size_t vertices = part.vertices.size(), texCoords = part.texCoords.size(), normals = part.normals.size();
  bool whole = face.size() >= 3;
  char* p = Put(start, "f   ");
  for (const CornerIdx& c : face) {
    whole &= NamesEntry(c.vertex, vertices);
    p = PutIndex(p, c.vertex, vBase, vertices);
    *p++ = '/';
    p = PutIndex(p, c.texCoord, tBase, texCoords);
    *p++ = '/';
    p = PutIndex(p, c.normal, nBase, normals);
    p = Put(p, kGap);
  }
  if (!whole) std::memcpy(start, "#f  ", 4);  // as long as "f   "
  return EndLine(start, p);
}

// The digits of the largest 1-based index into a list of count values after base.
size_t IndexDigits(int64_t base, size_t count) {
  char digits[kIndexRoom];
  return static_cast<size_t>(PutInt(digits, base + static_cast<int64_t>(count)) - digits);
}

size_t PolylineRoom(const Polyline& polyline) { return 8 + polyline.size() * 2 * (kIndexRoom + 4); }

char* PutPolyline(char* const start, const Polyline& polyline, int64_t vBase) {
  char* p = Put(start, "l   ");
  for (size_t i = 1; i < polyline.size(); ++i) {
    p = PutInt(p, polyline[i - 1] + vBase + 1);
    p = Put(p, "/   ");
    p = PutInt(p, polyline[i] + vBase + 1);
    p = Put(p, "/   ");
  }
  return EndLine(start, p);
}

// The face section: each part's material and group lines and count before
// its faces, the group line and its polylines after them. The meter takes
// the part's faces into its total as the part begins and steps once per
// face as the blocks are written.
void PutFaces(Utf8LineWriter& out, const GonsA& model, const GonsA& named, MessageBase& meter) {
  Section s(model, [](const Gons& g) { return g.faces.size(); });
  std::vector<int64_t> vBase(model.size() + 1, 0), tBase(vBase), nBase(vBase);
  std::vector<std::string> groups(model.size());
  // A corner that names values of the part's own lists: its three indices,
  // two slashes and the gap.
  std::vector<size_t> usualCorner(model.size());
  for (size_t i = 0; i < model.size(); ++i) {
    const Gons& part = model[i];
    const Text& n = named[i].name;
    groups[i] = LineBytes("g       " + n);
    s.heads[i] = LineBytes("#") + LineBytes("usemtl  " + n) + groups[i] + LineBytes(CountLine(part.faces.size(), n));
    usualCorner[i] = IndexDigits(vBase[i], part.vertices.size()) + IndexDigits(tBase[i], part.texCoords.size()) +
                     IndexDigits(nBase[i], part.normals.size()) + 2 + 4;
    vBase[i + 1] = vBase[i] + static_cast<int64_t>(part.vertices.size());
    tBase[i + 1] = tBase[i] + static_cast<int64_t>(part.texCoords.size());
    nBase[i + 1] = nBase[i] + static_cast<int64_t>(part.normals.size());
  }
  size_t opened = 0, stepped = 0;
  auto meterTo = [&](size_t end) {
    for (; stepped < end; ++stepped) {
      for (; opened < model.size() && s.start[opened] <= stepped; ++opened)
        meter.SetTotal(meter.Total() + static_cast<uint32_t>(model[opened].faces.size()));
      meter.Step();
    }
  };
  PutSection(
      out, s,
      [&](size_t begin, size_t end) {
        size_t guess = 0;
        for (size_t g = begin, part = s.PartOf(begin); g < end; ++g) {
          if (g == s.start[part + 1]) part = s.PartOf(g);
          guess += 8 + model[part].faces[g - s.start[part]].size() * usualCorner[part];
        }
        return guess;
      },
      [&](size_t part, size_t i) { return FaceRoom(model[part].faces[i]); },
      [&](char* p, size_t part, size_t i) {
        return PutFace(p, model[part], model[part].faces[i], vBase[part], tBase[part], nBase[part]);
      },
      [&](TextBlock& text, char* p, size_t part) {
        p = PutBytes(text, p, groups[part]);
        for (const Polyline& polyline : model[part].lines)
          p = PutPolyline(text.Fit(p, PolylineRoom(polyline)), polyline, vBase[part]);
        return p;
      },
      meterTo);
  // Parts of no face after the last face.
  for (; opened < model.size(); ++opened) meter.SetTotal(meter.Total() + static_cast<uint32_t>(model[opened].faces.size()));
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
  PutVertices(out, model, named);
  out.Line(kSectionTexture);
  PutTexCoords(out, model, named);
  out.Line(kSectionNormal);
  PutNormals(out, model, named);

  const auto meter = MakeMeter("Export OBJ ...", static_cast<uint32_t>(model.size()));
  out.Line(kSectionFace);
  PutFaces(out, model, named, *meter);
  for (const Text& line : mtl) out.Line(line);
  meter->Reset();
  return out.Close() && mtlOk;
}
