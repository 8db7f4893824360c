#include "meshpage/readers_text/ply.h"

#include <algorithm>
#include <memory>

#include "lib/log_sink/log_sink.h"
#include "lib/messages/message_base.h"
#include "lib/text/strings.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/point_search.h"
#include "meshpage/model/unit_color.h"
#include "meshpage/readers_text/ply_data.h"

namespace {

// The faces in file order, gathered into parts. Within a part each distinct
// position (normal) is kept once, in order of first use: the classes of
// equal values are found once for all vertices, and a class gets its index
// in the part where the part first uses it. A NaN equals nothing: each use
// appends it again.
class PartBuilder {
 public:
  PartBuilder(const PlyData& data, const PlyHeader& header, const Text& path, bool normalsRedone)
      : data_(data),
        header_(header),
        path_(path),
        normalsRedone_(normalsRedone),
        found_(header.textureFiles.size()),
        firstTexture_(FirstNamed(header.textureFiles)),
        positionClass_(FirstEqual(data.positions)),
        positionSlots_(data.positions.size()) {
    if (!normalsRedone && !data.normals.empty()) {
      normalClass_ = FirstEqual(data.normals);
      normalSlots_.resize(data.normals.size());
    }
  }

  void Add(size_t f) {
    const int32_t* indices = data_.indices.data() + data_.IndexBegin(f);
    const size_t count = data_.indexEnds[f] - data_.IndexBegin(f);
    // The open part's faces end here (Open found where): the next part begins.
    if (f == end_) {
      const PartKey key = KeyOf(f, open_ ? key_ : PartKey{0xFFFFFFFF, Texnumber(f)});
      if (open_) Close();
      Open(f, key);
    }
    const size_t texcoordBegin = data_.TexcoordBegin(f);
    const size_t texcoords = data_.TexcoordEnd(f) - texcoordBegin;
    Face& corners = faces_.emplace_back();
    corners.reserve(count);
    for (size_t c = 0; c < count; ++c) {
      const int32_t i = indices[c];
      // Names no vertex: the conversion leaves the face out and says so.
      if (!Valid(i)) {
        corners.push_back(CornerIdx{kNoVertex, -1, -1});
        continue;
      }
      const size_t v = static_cast<size_t>(i);
      CornerIdx corner;
      corner.vertex = Shared(v, data_.positions, positionClass_, positionSlots_, vertices_);
      if (!normalClass_.empty() && data_.normals[v] != Vec3d(0, 0, 0))
        corner.normal = Shared(v, data_.normals, normalClass_, normalSlots_, normals_);
      if (c < texcoords) corner.texCoord = uvs_.FindOrAppend(data_.texcoords[texcoordBegin + c]);
      corners.push_back(corner);
    }
  }

  GonsA Finish() {
    if (open_) Close();
    return std::move(model_);
  }

 private:
  // The index in the part of one class of equal values.
  struct Slot {
    uint32_t part = 0;  // the part it was given in (parts count from 1)
    int32_t index = 0;
  };

  bool Valid(int32_t i) const { return NamesEntry(i, data_.positions.size()); }

  // What a part is made of: a colour and a texture number.
  struct PartKey {
    uint32_t color;
    int32_t texnumber;
    bool operator==(const PartKey&) const = default;
  };

  // Face f's part: the colour of its first vertex, and its texture number. A
  // face whose corners name no vertex (the conversion leaves it out) goes on
  // in the part of the faces before it (ongoing), so that no part is cut for
  // it; a face of no corners takes the ongoing colour and its own number.
  PartKey KeyOf(size_t f, const PartKey& ongoing) const {
    const size_t begin = data_.IndexBegin(f), end = data_.indexEnds[f];
    for (size_t c = begin; c < end; ++c)
      if (Valid(data_.indices[c])) return {data_.Color(static_cast<size_t>(data_.indices[c])), Texnumber(f)};
    return {ongoing.color, begin == end ? Texnumber(f) : ongoing.texnumber};
  }

  // The texture number of face f: its own; without a texnumber property, the
  // first texture named for a face with texture coordinates (the common
  // writers name a single texture so), none for one without.
  int32_t Texnumber(size_t f) const {
    if (!data_.texnumbers.empty()) return data_.texnumbers[f];
    return data_.TexcoordEnd(f) > data_.TexcoordBegin(f) ? firstTexture_ : -1;
  }

  // The index of the first name that is not empty; -1 when there is none.
  static int32_t FirstNamed(const TextList& names) {
    for (size_t k = 0; k < names.size(); ++k)
      if (!names[k].empty()) return static_cast<int32_t>(k);
    return -1;
  }

  // A part begins at face f and runs up to the next change of colour or
  // texture number (each face's key is found once, here); its lists get room
  // for those faces.
  void Open(size_t f, const PartKey& key) {
    open_ = true;
    key_ = key;
    end_ = f + 1;
    while (end_ < data_.FaceCount() && KeyOf(end_, key) == key) ++end_;
    faces_.reserve(end_ - f);
    const size_t corners = std::min(data_.indexEnds[end_ - 1] - data_.IndexBegin(f), data_.positions.size());
    vertices_.reserve(corners);
    if (!normalClass_.empty()) normals_.reserve(corners);
  }

  // The index in the open part of values[v]: its class's, or appended.
  int32_t Shared(size_t v, const std::vector<Vec3d>& values, const std::vector<int32_t>& classes,
                 std::vector<Slot>& slots, std::vector<Vec3d>& list) const {
    const int32_t c = classes[v];
    if (c >= 0) {
      Slot& slot = slots[static_cast<size_t>(c)];
      if (slot.part == part_) return slot.index;
      slot.part = part_;
      slot.index = static_cast<int32_t>(list.size());
    }
    list.push_back(values[v]);
    return static_cast<int32_t>(list.size()) - 1;
  }

  void Close() {
    Gons part;
    part.vertices = std::move(vertices_);
    part.normals = std::move(normals_);
    part.texCoords = uvs_.Release();
    part.faces = std::move(faces_);
    vertices_ = std::vector<Vec3d>();
    normals_ = std::vector<Vec3d>();
    faces_ = FaceList();
    ++part_;
    part.SetColor(static_cast<int32_t>(key_.color));
    if (key_.texnumber >= 0 && static_cast<size_t>(key_.texnumber) < header_.textureFiles.size()) {
      const Text& name = header_.textureFiles[static_cast<size_t>(key_.texnumber)];
      part.SetName(name);
      if (!name.empty()) {
        part.SetTexture(Found(static_cast<size_t>(key_.texnumber)));
        part.SetColor(-1);
      }
    }
    if (!normalsRedone_ && part.normals.empty()) CalcNormal(part, 30);
    model_.push_back(std::move(part));
    open_ = false;
  }

  // Each texture is looked up once, however many parts use it.
  const Text& Found(size_t k) {
    if (found_[k].empty()) found_[k] = FindReferencedFile(path_, header_.textureFiles[k]);
    return found_[k];
  }

  const PlyData& data_;
  const PlyHeader& header_;
  const Text& path_;
  const bool normalsRedone_;
  TextList found_;
  const int32_t firstTexture_;  // for faces without a texnumber property
  std::vector<int32_t> positionClass_, normalClass_;
  std::vector<Slot> positionSlots_, normalSlots_;
  uint32_t part_ = 1;
  std::vector<Vec3d> vertices_;
  std::vector<Vec3d> normals_;
  PointIndex<Vec2d> uvs_;
  FaceList faces_;
  bool open_ = false;
  PartKey key_{0, -1};  // the open part's
  size_t end_ = 0;      // the face after the open part's last (0: none open yet)
  GonsA model_;
};

// The vertices and faces the text ends before (their data lines fewer than
// their counts).
DeclaredCounts ElementsCutShort(const PlyHeader& header, const PlyData& data) {
  DeclaredCounts counts;
  const auto element = [&](std::string_view name, std::string_view said, size_t read) {
    const size_t e = PLY_FindElement(header, name);
    if (e != header.elements.size()) counts.Add(said, header.elements[e].count, read);
  };
  element("vertex", "vertices", data.positions.size());
  element("face", "faces", data.FaceCount());
  return counts;
}

// Elements passed over are named each, up to this many names; the entries
// of any later name are said together.
constexpr size_t kNamedElements = 64;

// "left out (...): 1 tristrips element of 2 strips, 3 edge elements, 12 face
// colours": the passed-over elements by name, in the order first met, and the
// faces with colours (not withColours: the elements alone, what took faces or
// lines away); empty when nothing was left out.
Text LeftOutLine(const PlyHeader& header, const PlyData& data, bool withColours) {
  struct Named {
    std::string_view name;
    uint64_t entries = 0, strips = 0;
  };
  std::vector<Named> named;
  uint64_t later = 0;
  for (const PlyData::Passed& p : data.passed) {
    const std::string_view name = header.elements[p.element].name;
    auto at = std::find_if(named.begin(), named.end(), [&](const Named& n) { return n.name == name; });
    if (at == named.end() && named.size() == kNamedElements) {
      later += p.entries;
      continue;
    }
    if (at == named.end()) at = named.insert(named.end(), Named{name});
    at->entries += p.entries;
    at->strips += p.strips;
  }
  // The words of each count, kept while the counts refer to them.
  std::vector<std::pair<Text, Text>> words;
  words.reserve(named.size());
  std::vector<LeftOutCount> counts;
  for (const Named& n : named) {
    const Text strips = n.name == "tristrips" && n.strips > 0 ? " of " + SayCount({n.strips, "strip", "strips"}) : Text();
    words.emplace_back(Text(n.name) + " element" + strips, Text(n.name) + " elements" + strips);
    counts.push_back({n.entries, words.back().first, words.back().second});
  }
  counts.push_back({later, "element of other kinds", "elements of other kinds"});
  const uint64_t faceColors = withColours ? data.faceColors : 0;
  counts.push_back({faceColors, "face colour", "face colours"});
  TextList why;
  if (!data.passed.empty()) why.push_back("only vertex and face elements are read");
  if (faceColors > 0) why.push_back("face colours are not read");
  return LeftOutLine(Join(why, ", "), counts);
}

}  // namespace

GonsA PLY_TextToGonsA(std::string_view text, const Text& path, const ReadOptions& options, Text* leftOut,
                      Text* removed) {
  const PlyHeader header = PLY_ReadHeader(text);
  const PlyData data = PLY_ReadData(text, header, !options.normalsRedone);

  PartBuilder parts(data, header, path, options.normalsRedone);
  const auto meter =
      MakeMeter("PLY_ToGonsA ...", static_cast<uint32_t>(std::min<size_t>(data.faceLines, UINT32_MAX)));
  for (size_t f = 0; f < data.FaceCount(); ++f) {
    parts.Add(f);
    meter->Step();
  }
  if (data.cutShort > 0)
    DumpLine("PLY_ToGonsA   " + ToRadixDigits(data.cutShort, 10) +
             " face lines cut short (lists longer than their lines): their faces name no vertex   " + path);
  // A binary file is not read: its counts say nothing of its lines.
  if (!header.binary) ElementsCutShort(header, data).Tell(path);
  if (leftOut) *leftOut = header.binary ? Text() : LeftOutLine(header, data, true);
  if (removed) *removed = header.binary ? Text() : LeftOutLine(header, data, false);
  GonsA model = parts.Finish();
  NameAfterPath(model, path);
  return model;
}

GonsA PLY_ToGonsA(const ReadContext& context) {
  // Only the text is read from here on: the bytes' memory goes back.
  Text leftOut, removed;
  GonsA model =
      PLY_TextToGonsA(context.Source().KeepTextOnly(), context.Path(), context.Options(), &leftOut, &removed);
  TellLeftOut(leftOut, removed, context, !model.empty());
  return model;
}
