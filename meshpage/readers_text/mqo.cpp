#include "meshpage/readers_text/mqo.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "lib/log_sink/log_sink.h"
#include "lib/messages/message_base.h"
#include "lib/parse/chars.h"
#include "lib/text/strings.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/number_blocks.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/model/unit_color.h"

namespace {

constexpr std::string_view kFieldOpeners = "{[(<";

// The label's key and its body's value, both trimmed: " col" and "1 0 0 1".
struct Field {
  std::string_view key, value;
};

// Calls take(field) for each key(value) field of a line parsed into the tree.
template <class Take>
void ForEachField(BlockTree& tree, std::string_view text, Take take) {
  tree.Parse(text, kFieldOpeners);
  for (BlockNode label : tree.Root().Children())
    take(Field{TrimCSpace(label.GetName()), TrimCSpace(label.GetChild(0).GetName())});
}

// One face line without its corner count, parsed in the given tree into the
// given record (its lists keep their memory from line to line).
void ReadFace(BlockTree& tree, std::string_view text, IndexFace& face) {
  face.material = -1;
  face.indices.clear();
  face.uvs.clear();
  ForEachField(tree, text, [&](const Field& f) {
    std::string_view rest = f.value, token;
    if (f.key == "V") {
      face.indices.clear();
      while (NextToken(rest, kBlankSet, token)) face.indices.push_back(ReadInt32(token));
    } else if (f.key == "UV") {
      face.uvs.clear();
      std::string_view v;
      while (NextToken(rest, kBlankSet, token) && NextToken(rest, kBlankSet, v))
        face.uvs.emplace_back(ReadDouble(token), ReadDouble(v));
    } else if (f.key == "M") {
      face.material = ReadInt32(f.value);
    }
  });
}

// The text of a chunk's body.
std::string_view BodyText(const BlockNode& label) { return label.GetChild(0).GetName(); }

// The text after the chunk's keyword on its keyword line: "\"obj1\" " of
// "Object \"obj1\" ", "2 " of "Material 2 ".
std::string_view AfterKeyword(std::string_view head) {
  const std::string_view keyword = MQO_ChunkKeyword(head);
  if (keyword.empty()) return {};
  const size_t end = static_cast<size_t>(keyword.data() - head.data()) + keyword.size();
  return head.substr(end);
}

// The faces of one part before it is built: corners by object vertex index,
// and the part's texture coordinates.
struct PendingPart {
  FaceList faces;
  std::vector<Vec2d> texCoords;
};

// Builds parts from pending ones: each part gets the object vertices its
// corners use, in order of first use, and its corners are renumbered.
class PartVertices {
 public:
  explicit PartVertices(const std::vector<Vec3d>& vertices) : vertices_(vertices), local_(vertices.size(), -1) {}

  Gons Build(PendingPart&& pending) {
    Gons part;
    for (Face& face : pending.faces)
      for (CornerIdx& c : face) {
        if (c.vertex == kNoVertex) continue;
        int32_t& local = local_[static_cast<size_t>(c.vertex)];
        if (local < 0) {
          local = static_cast<int32_t>(part.vertices.size());
          part.vertices.push_back(vertices_[static_cast<size_t>(c.vertex)]);
          used_.push_back(c.vertex);
        }
        c.vertex = local;
      }
    // The map starts clean for the next part.
    for (int32_t v : used_) local_[static_cast<size_t>(v)] = -1;
    used_.clear();
    part.faces = std::move(pending.faces);
    part.texCoords = std::move(pending.texCoords);
    return part;
  }

 private:
  const std::vector<Vec3d>& vertices_;
  std::vector<int32_t> local_;
  std::vector<int32_t> used_;
};

// The face lines of one run of a face chunk, read on a thread of their own
// and kept compact until they join their parts (a face list entry is several
// times the size of a triangle's numbers): each face's part (a material
// index, -1 for none known), its corner count and how many of its first
// corners have a texture coordinate; the corners' vertex indices (in the
// object's lists, kNoVertex for an index that names none) and texture
// coordinates, in file order, one face after the other.
struct FaceRun {
  struct Kept {
    int32_t material;
    uint32_t corners;
    uint32_t texCoords;
  };
  size_t begin = 0, end = 0;  // the lines' bytes in the chunk's body
  std::vector<Kept> faces;
  std::vector<int32_t> vertices;
  std::vector<Vec2d> texCoords;  // (u, 1 - v)
};

// Face chunk bodies are read in runs of lines of about this many bytes.
constexpr size_t kFaceRunBytes = size_t{1} << 18;

// The chunks of one object, read into a pending part per material its faces
// use and one for faces without a known material. Each vertex chunk starts a
// new vertex list for the faces after it; the lists are kept one after the
// other, so a face's corners name their vertices in the whole. Only the
// materials in use get a part: many objects under many materials cost no more
// than their faces.
class ObjectReader {
 public:
  // The vertex and face chunks' counts go to `counts` when given.
  ObjectReader(size_t materials, DeclaredCounts* counts) : materials_(materials), counts_(counts) {}

  void ReadChunk(const BlockNode& chunk) {
    const std::string_view keyword = MQO_ChunkKeyword(chunk.GetName());
    if (keyword == "vertex") {
      first_ = vertices_.size();
      std::vector<Vec3d> list = ParseVec3dBlocks(BodyText(chunk), kBlankSeparators, DecimalForms::kCoordinate);
      Count(chunk, "vertices", list.size());
      if (vertices_.empty()) vertices_ = std::move(list);
      else vertices_.insert(vertices_.end(), list.begin(), list.end());
    } else if (keyword == "face") {
      Count(chunk, "faces", ReadFaces(BodyText(chunk)));
    }
  }

  const std::vector<Vec3d>& Vertices() const { return vertices_; }
  // The material indices in use, ascending, each with its part.
  std::vector<std::pair<size_t, PendingPart*>> MaterialParts() {
    std::vector<std::pair<size_t, PendingPart*>> out;
    out.reserve(byMaterial_.size());
    for (auto& [k, part] : byMaterial_) out.emplace_back(k, &part);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
  }
  // The faces without a known material.
  PendingPart& Undefined() { return undefined_; }

 private:
  // The count after a chunk's keyword ("vertex 8 {") against what it holds.
  void Count(const BlockNode& chunk, std::string_view what, size_t held) {
    if (!counts_) return;
    counts_->Add(what, ReadDeclaredCount(AfterKeyword(chunk.GetName())), held, DeclaredCounts::Where::kInside);
  }

  // Runs on several threads: the body's lines are cut into runs, each run's
  // faces are read apart, and the runs are joined into the parts in order.
  // Returns how many faces (lines that hold a token) the body holds.
  size_t ReadFaces(std::string_view body) {
    std::vector<FaceRun> runs;
    std::string_view line;
    size_t begin = 0;
    for (LineCursor lines = LineCursor::AtPairs(body); lines.Next(line);) {
      const size_t offset = std::min(lines.Offset(), body.size());
      if (offset - begin >= kFaceRunBytes) {
        runs.emplace_back().begin = begin;
        runs.back().end = begin = offset;
      }
    }
    if (begin < body.size()) {
      runs.emplace_back().begin = begin;
      runs.back().end = body.size();
    }
    const size_t current = vertices_.size() - first_;
    ParallelFor(runs.size(), 1, [&](size_t r, size_t) { ReadRun(body, current, runs[r]); });
    // Each part grows once, to what the runs hold for it.
    std::unordered_map<int32_t, std::pair<size_t, size_t>> added;  // faces, texture coordinates
    size_t faces = 0;
    for (const FaceRun& run : runs) {
      faces += run.faces.size();
      for (const FaceRun::Kept& face : run.faces) {
        auto& [faces, texCoords] = added[face.material];
        ++faces;
        texCoords += face.texCoords;
      }
    }
    for (const auto& [m, count] : added) {
      PendingPart& part = m < 0 ? undefined_ : byMaterial_[static_cast<size_t>(m)];
      part.faces.reserve(part.faces.size() + count.first);
      part.texCoords.reserve(part.texCoords.size() + count.second);
    }
    for (FaceRun& run : runs) Join(std::move(run));
    return faces;
  }

  // The faces of one run of lines; the vertex list now has `current` entries.
  void ReadRun(std::string_view body, size_t current, FaceRun& run) const {
    BlockTree tree;
    IndexFace face;
    std::string_view line;
    for (LineCursor lines = LineCursor::Slice(body, LineBlock{run.begin, run.end, 0, 0, true}); lines.Next(line);) {
      std::string_view rest = line, count;
      if (!NextToken(rest, kBlankSet, count)) continue;
      ReadFace(tree, rest, face);
      // An index the current vertex list lacks names no vertex: the
      // conversion leaves the face out and says so.
      for (int32_t& i : face.indices) i = NamesEntry(i, current) ? i + static_cast<int32_t>(first_) : kNoVertex;
      const size_t uvs = std::min(face.indices.size(), face.uvs.size());
      run.faces.push_back(FaceRun::Kept{HasMaterial(face, materials_) ? face.material : -1,
                                        static_cast<uint32_t>(face.indices.size()), static_cast<uint32_t>(uvs)});
      run.vertices.insert(run.vertices.end(), face.indices.begin(), face.indices.end());
      for (size_t j = 0; j < uvs; ++j) run.texCoords.emplace_back(face.uvs[j].u, 1 - face.uvs[j].v);
    }
  }

  // A run's faces go to the ends of their parts: corners in reverse order,
  // each with a texture coordinate of its own (the part's next) where the
  // face has one for its position.
  void Join(FaceRun&& run) {
    const int32_t* vertex = run.vertices.data();
    auto uv = run.texCoords.begin();
    for (const FaceRun::Kept& kept : run.faces) {
      PendingPart& part = kept.material < 0 ? undefined_ : byMaterial_[static_cast<size_t>(kept.material)];
      const auto first = static_cast<int32_t>(part.texCoords.size());
      part.texCoords.insert(part.texCoords.end(), uv, uv + kept.texCoords);
      uv += kept.texCoords;
      const size_t n = kept.corners;
      Face& face = part.faces.emplace_back(n);
      for (size_t j = 0; j < n; ++j)
        face[n - 1 - j] = CornerIdx{vertex[j], -1, j < kept.texCoords ? first + static_cast<int32_t>(j) : -1};
      vertex += n;
    }
    run = FaceRun();
  }

  size_t materials_;
  DeclaredCounts* counts_;
  std::vector<Vec3d> vertices_;
  size_t first_ = 0;  // where the current vertex list begins
  std::unordered_map<size_t, PendingPart> byMaterial_;
  PendingPart undefined_;
};

}  // namespace

std::string_view MQO_ChunkKeyword(std::string_view head) {
  std::string_view keyword;
  // The last line that holds a token: the one the chunk's "{" stands on.
  std::string_view line;
  for (LineCursor lines(head); lines.Next(line);) {
    std::string_view rest = line, token;
    if (NextToken(rest, kBlankSet, token)) keyword = token;
  }
  return keyword;
}

int32_t MQO_Color(std::string_view values) {
  std::string_view rest = values, token;
  double c[4];
  for (double& v : c) {
    if (!NextToken(rest, kBlankSet, token)) return -1;
    v = ReadDouble(token);
  }
  const uint32_t rgb = static_cast<uint32_t>(ColorFromUnit255(Vec3d(c[0], c[1], c[2])));
  return static_cast<int32_t>(rgb + (uint32_t{UnitTo255Byte(c[3])} << 24));
}

int32_t MQO_Mirror(const BlockNode& label) {
  int32_t mirror = 0;
  // The object's own lines stand in the heads of its chunks and after the last.
  auto scan = [&mirror](std::string_view text) {
    std::string_view line;
    for (LineCursor lines(text); lines.Next(line);)
      if (const FirstTokens<2> t(line, kBlankSet); t[0] == "mirror") mirror = ReadInt32(t[1]);
  };
  const BlockNode body = label.GetChild(0);
  for (BlockNode chunk : body.Children()) scan(chunk.GetName());
  scan(body.GetName());
  return mirror;
}

Text MqoLeftOut::Line() const {
  const LeftOutCount counts[] = {{mirrored, "object mirrored", "objects mirrored"}};
  return LeftOutLine("mirrored halves are not drawn", counts);
}

IndexFace MQO_Face(std::string_view text) {
  IndexFace face;
  BlockTree tree;
  ReadFace(tree, text, face);
  return face;
}

std::vector<GonsMtl> MQO_Materials(const BlockNode& root, DeclaredCounts* counts) {
  std::vector<GonsMtl> materials;
  BlockTree fields;
  for (BlockNode chunk : root.Children()) {
    const std::string_view head = chunk.GetName();
    if (MQO_ChunkKeyword(head) != "Material") continue;
    const DeclaredCount count = ReadDeclaredCount(AfterKeyword(head));
    // Lines 0 to count - 1 of the body; an empty line uses up its place.
    std::string_view body = BodyText(chunk), line;
    body.remove_prefix(std::min(body.size(), body.find_first_not_of(" \t\n\v\f\r")));
    LineCursor lines = LineCursor::AtPairs(body);
    uint64_t k = 0;
    for (; count.Exceeds(k) && lines.Next(line); ++k) {
      GonsMtl material;
      std::string_view rest = line, name;
      if (NextToken(rest, kBlankSet, name)) {
        material.SetName(StripQuotes(Text(name)));
        // The rest of the line after the name.
        const std::string_view after = line.substr(static_cast<size_t>(name.data() - line.data()) + name.size());
        ForEachField(fields, after, [&](const Field& f) {
          if (f.key == "col") material.SetColor(MQO_Color(f.value));
          if (f.key == "tex") material.SetTexture(StripQuotes(Text(f.value)));
        });
      }
      materials.push_back(std::move(material));
    }
    if (counts) counts->Add("materials", count, k, DeclaredCounts::Where::kInside);
  }
  return materials;
}

GonsA MQO_Object(const BlockNode& label, const std::vector<GonsMtl>& materials, bool normalsRedone,
                 DeclaredCounts* counts) {
  const std::string_view head = label.GetName();
  const Text objectName =
      MQO_ChunkKeyword(head) == "Object" ? StripQuotes(Text(TrimCSpace(AfterKeyword(head)))) : Text();
  ObjectReader reader(materials.size(), counts);
  for (BlockNode chunk : label.GetChild(0).Children()) reader.ReadChunk(chunk);

  GonsA parts;
  PartVertices build(reader.Vertices());
  for (auto [k, pending] : reader.MaterialParts()) {
    Gons part = build.Build(std::move(*pending));
    if (!HasVerticesOrCorners(part)) continue;
    const GonsMtl& m = materials[k];
    part.Assign(m);
    if (!objectName.empty() && objectName != m.name) part.SetName(objectName + "_" + m.name);
    if (!normalsRedone) CalcNormal(part, 30);
    parts.push_back(std::move(part));
  }
  Gons undefined = build.Build(std::move(reader.Undefined()));
  if (HasVerticesOrCorners(undefined)) {
    undefined.SetName("Undefined");
    undefined.SetColor(kMqoUndefinedColor);
    parts.push_back(std::move(undefined));
  }
  return parts;
}

namespace {

// The lines as a text file gives them, joined with CR LF.
Text JoinedLines(std::string_view text) {
  Text joined;
  joined.reserve(text.size() + text.size() / 16);
  std::string_view line;
  for (LineCursor lines(text); lines.Next(line);) {
    joined.append(line);
    joined.append("\r\n");
  }
  return joined;
}

GonsA ReadJoinedLines(Text joined, const Text& path, const ReadOptions& options, MqoLeftOut* leftOut) {
  const BlockTree tree(std::move(joined), "{");
  DeclaredCounts counts;
  for (const char* what : {"materials", "vertices", "faces"}) counts.Add(what, 0, 0);
  const std::vector<GonsMtl> materials = MQO_Materials(tree.Root(), &counts);
  GonsA model;
  const auto meter = MakeMeter("MQO_ToGonsA ...", static_cast<uint32_t>(std::max(tree.Root().ChildCount(), 0)));
  for (BlockNode chunk : tree.Root().Children()) {
    if (MQO_ChunkKeyword(chunk.GetName()) == "Object") {
      GonsA parts = MQO_Object(chunk, materials, options.normalsRedone, &counts);
      if (leftOut && !parts.empty() && MQO_Mirror(chunk) > 0) ++leftOut->mirrored;
      for (Gons& part : parts) model.push_back(std::move(part));
    }
    meter->Step();
  }
  if (tree.Cut())
    DumpLine("MQO_ToGonsA   blocks nested deeper than " + ToRadixDigits(kMaxBlockDepth, 10) +
             " levels, read up to there   " + path);
  counts.Tell(path);
  model = TurnYUpToZUp(std::move(model));
  NameAfterPath(model, path);
  return ResolveTexturePaths(std::move(model));
}

}  // namespace

GonsA MQO_TextToGonsA(std::string_view text, const Text& path, const ReadOptions& options, MqoLeftOut* leftOut) {
  return ReadJoinedLines(JoinedLines(text), path, options, leftOut);
}

GonsA MQO_ToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  const Text path = source.Path();
  Text joined = JoinedLines(source.DecodedText());
  // The joined lines are all that is read from here on: the file's memory
  // goes back (read again only if reader selection asks for it once more).
  source.Release();
  MqoLeftOut leftOut;
  GonsA model = ReadJoinedLines(std::move(joined), path, context.Options(), &leftOut);
  TellLeftOut(leftOut.Line(), context, !model.empty());
  return model;
}
