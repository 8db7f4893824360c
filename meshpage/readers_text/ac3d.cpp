#include "meshpage/readers_text/ac3d.h"

#include <algorithm>
#include <memory>
#include <numbers>
#include <unordered_map>

#include "lib/log_sink/log_sink.h"
#include "lib/messages/message_base.h"
#include "lib/text/strings.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/unit_color.h"

namespace {

// The first few tokens of a line (quoted runs whole), and how many there were.
template <int N>
struct Tokens {
  std::string_view t[N];
  int count = 0;

  explicit Tokens(std::string_view line) {
    std::string_view token;
    while (count < N && NextToken(line, kBlankSet, token)) t[count++] = token;
  }
  // Token k (0-based), empty when the line has fewer.
  std::string_view operator[](int k) const { return k < count ? t[k] : std::string_view(); }
  bool Is(std::string_view first, std::string_view second) const {
    return count >= 2 && t[0] == first && t[1] == second;
  }
};

// A number as the readers write them: a sign, then a digit or a point and a digit.
bool IsNumber(std::string_view token) {
  size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  if (i < token.size() && token[i] == '.') ++i;
  return i < token.size() && token[i] >= '0' && token[i] <= '9';
}

// The token with its enclosing quotes removed.
Text Unquoted(std::string_view token) { return StripQuotes(Text(token)); }

// The lines of the object pass, with the line that ended a count read held
// back for the block to see.
class LineReader {
 public:
  LineReader(std::string_view text, size_t from)
      : text_(text), cursor_(text), meter_(MakeMeter("AC3D_ToGonsA ...", Kib(text.size()))) {
    std::string_view line;
    for (size_t i = 0; i < from && cursor_.Next(line); ++i) {
    }
  }

  bool Next(std::string_view& line) {
    if (held_) {
      held_ = false;
      line = last_;
      return true;
    }
    if (!cursor_.Next(last_)) return false;
    if (++lines_ % 1024 == 0 && meter_->SetCurrent(Kib(static_cast<size_t>(last_.data() - text_.data()))) &&
        MessageBase::ProgressDue())
      meter_->Print();
    line = last_;
    return true;
  }
  // The last line comes again with the next Next.
  void HoldBack() { held_ = true; }

  // Counted lists that ended before their count (for the debug dump).
  size_t shortLists = 0;

 private:
  static uint32_t Kib(size_t bytes) { return static_cast<uint32_t>(std::min<size_t>(bytes / 1024, UINT32_MAX)); }

  std::string_view text_;
  LineCursor cursor_;
  std::unique_ptr<MessageBase> meter_;
  std::string_view last_;
  bool held_ = false;
  size_t lines_ = 0;
};

// A line that ends the block it stands in: the block's own "kids" line, or the
// next block's "OBJECT" line when the "kids" line is missing.
bool EndsBlock(std::string_view first) { return first == "kids" || first == "OBJECT"; }

// The lines of a counted list: lines of at least three tokens, each handed to
// take, until `count` are read; shorter lines pass (the next surface's lines
// too, for a reference list); the line that ends the block is held back.
template <class Take>
void ReadCounted(LineReader& in, int32_t count, Take take) {
  std::string_view line;
  int32_t read = 0;
  while (read < count && in.Next(line)) {
    const Tokens<3> t(line);
    if (t.count == 0) continue;
    if (EndsBlock(t[0])) {
      in.HoldBack();
      break;
    }
    if (t.count < 3) continue;
    take(t);
    ++read;
  }
  if (read < count) ++in.shortLists;
}

// "numvert n": the vertices.
void ReadVertices(LineReader& in, int32_t count, std::vector<Vec3d>& out) {
  out.clear();
  ReadCounted(in, count, [&](const Tokens<3>& t) {
    out.emplace_back(TextToDouble(t[0]), TextToDouble(t[1]), TextToDouble(t[2]));
  });
}

// "refs k": (index, u, v) lines, which replace the surface's corners.
void ReadRefs(LineReader& in, int32_t count, IndexFace& surface) {
  surface.indices.clear();
  surface.uvs.clear();
  ReadCounted(in, count, [&](const Tokens<3>& t) {
    surface.indices.push_back(ReadInt32(t[0]));
    surface.uvs.emplace_back(TextToDouble(t[1]), TextToDouble(t[2]));
  });
}

// "numsurf n": surfaces until n are stored. A surface is stored at the next
// "SURF" or at the block's end when it has a corner; one still open when n
// are stored or the lines end is dropped. The line that ends the block is
// held back for the block.
void ReadSurfaces(LineReader& in, int32_t count, std::vector<IndexFace>& out) {
  out.clear();
  IndexFace current;
  auto store = [&] {
    if (!current.indices.empty()) out.push_back(std::move(current));
    current = IndexFace();
  };
  std::string_view line;
  while (static_cast<int64_t>(out.size()) < count && in.Next(line)) {
    const Tokens<2> t(line);
    if (t.count == 0) continue;
    const std::string_view key = t[0];
    if (key == "SURF") {
      store();
    } else if (key == "mat") {
      current.material = ReadInt32(t[1]);
    } else if (key == "refs") {
      ReadRefs(in, ReadInt32(t[1]), current);
    } else if (EndsBlock(key)) {
      store();
      in.HoldBack();
      break;
    }
  }
  if (static_cast<int64_t>(out.size()) < count) ++in.shortLists;
}

// One "OBJECT poly" block, from the line after its OBJECT line to its end.
Ac3dObject ReadBlock(LineReader& in) {
  Ac3dObject object;
  Vec3d location;
  std::string_view line;
  while (in.Next(line)) {
    const Tokens<4> t(line);
    if (t.count == 0) continue;
    const std::string_view key = t[0];
    if (key == "kids") break;
    if (key == "OBJECT") {  // a block cut short: the next one begins here
      in.HoldBack();
      break;
    }
    if (key == "name") {
      object.name = Unquoted(t[1]);
    } else if (key == "texture") {
      object.texture = Unquoted(t[1]);
    } else if (key == "loc" && t.count >= 4) {
      location = Vec3d(TextToDouble(t[1]), TextToDouble(t[2]), TextToDouble(t[3]));
    } else if (key == "numvert") {
      ReadVertices(in, ReadInt32(t[1]), object.vertices);
    } else if (key == "numsurf") {
      ReadSurfaces(in, ReadInt32(t[1]), object.surfaces);
    }
  }
  if (location != Vec3d(0, 0, 0))
    for (Vec3d& v : object.vertices) v = v + location;
  return object;
}

// Every polygon block from the line on, handed to the sink as it is read;
// returns how many counted lists ended before their count.
template <class Sink>
size_t ForEachObject(std::string_view text, size_t fromLine, Sink sink) {
  LineReader in(text, fromLine);
  std::string_view line;
  while (in.Next(line)) {
    if (Tokens<2>(line).Is("OBJECT", "poly")) sink(ReadBlock(in));
  }
  return in.shortLists;
}

// Corners that name no vertex of their object.
size_t StrayCorners(const Ac3dObject& object) {
  size_t stray = 0;
  for (const IndexFace& surface : object.surfaces)
    for (int32_t i : surface.indices)
      if (i < 0 || static_cast<size_t>(i) >= object.vertices.size()) ++stray;
  return stray;
}

}  // namespace

int32_t AC3D_MaterialColor(std::string_view line) {
  const size_t at = line.find("rgb");
  if (at == std::string_view::npos) return kAc3dDefaultColor;
  const Tokens<5> t(line.substr(at));
  if (t.count <= 4 || !IsNumber(t[1]) || !IsNumber(t[2]) || !IsNumber(t[3])) return kAc3dDefaultColor;
  return ColorFromUnit255(Vec3d(TextToDouble(t[1]), TextToDouble(t[2]), TextToDouble(t[3])));
}

Ac3dHeader AC3D_ReadHeader(std::string_view text) {
  Ac3dHeader header;
  bool world = false;
  size_t i = 0;
  std::string_view line;
  for (LineCursor c(text); c.Next(line); ++i) {
    const Tokens<2> t(line);
    if (t.count == 0) continue;
    if (t.Is("OBJECT", "world")) {
      world = true;
      header.objectLine = i;
    } else if (t[0] == "MATERIAL") {
      header.colors.push_back(AC3D_MaterialColor(line));
    } else if (world && t[0] == "kids") {
      header.objectLine = i + 1;
      break;
    }
  }
  return header;
}

std::vector<Ac3dObject> AC3D_ReadObjects(std::string_view text, size_t fromLine) {
  std::vector<Ac3dObject> objects;
  ForEachObject(text, fromLine, [&](Ac3dObject&& object) { objects.push_back(std::move(object)); });
  return objects;
}

Gons AC3D_MakeGons(const Ac3dObject& object, const std::vector<int32_t>& colors, const Text& texturePath) {
  Gons part;
  part.vertices = object.vertices;
  int32_t color = kAc3dDefaultColor;
  part.faces.reserve(object.surfaces.size());
  for (const IndexFace& surface : object.surfaces) {
    const size_t corners = std::min(surface.indices.size(), surface.uvs.size());
    Face face;
    face.reserve(corners);
    for (size_t c = 0; c < corners; ++c) {
      face.push_back(CornerIdx{surface.indices[c], -1, static_cast<int32_t>(part.texCoords.size())});
      part.texCoords.push_back(surface.uvs[c]);
    }
    if (HasMaterial(surface, colors.size())) color = colors[static_cast<size_t>(surface.material)];
    part.faces.push_back(std::move(face));
  }
  part.SetColor(color);
  part.SetName(object.name);
  if (!texturePath.empty()) {
    part.SetTexture(texturePath);
    part.SetColor(-1);
  }
  CalcNormal(part, 30);
  return part;
}

GonsA AC3D_TextToGonsA(std::string_view text, const Text& path) {
  const Ac3dHeader header = AC3D_ReadHeader(text);
  // Each texture name is looked up once: a search of the model's folder tree
  // per part would make many small objects slow.
  std::unordered_map<Text, Text> found;
  auto lookUp = [&](const Text& name) -> const Text& {
    auto it = found.find(name);
    if (it == found.end()) it = found.emplace(name, FindReferencedFile(path, name)).first;
    return it->second;
  };
  GonsA model;
  size_t stray = 0;
  const size_t shortLists = ForEachObject(text, header.objectLine, [&](Ac3dObject&& object) {
    stray += StrayCorners(object);
    model.push_back(AC3D_MakeGons(object, header.colors, object.texture.empty() ? Text() : lookUp(object.texture)));
  });
  if (shortLists > 0 || stray > 0)
    DumpLine("AC3D_ToGonsA   " + ToRadixDigits(shortLists, 10) + " counted lists ended early, " +
             ToRadixDigits(stray, 10) + " corners name no vertex of their object   " + path);
  model = RotateGonsA(std::move(model), Vec3d(std::numbers::pi / 2, 0, 0));
  model.SetName(path.c_str());
  // The found textures once more against the model's name, as every reader
  // leaves them (the same lookups, so the same cache).
  for (Gons& part : model)
    if (!part.texture.empty()) part.SetTexture(lookUp(part.texture));
  return model;
}

GonsA AC3D_ToGonsA(ModelSource& source) {
  const std::string_view text = source.DecodedText();
  // Only the text is read from here on: the bytes' memory goes back.
  source.KeepTextOnly();
  return AC3D_TextToGonsA(text, source.Path());
}

GonsA AC3D_ToGonsA(const Text& path) {
  ModelSource source(path);
  return AC3D_ToGonsA(source);
}
