#include "meshpage/readers_bin/reader_3ds.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "lib/bytes/byte_reader.h"
#include "lib/text/strings.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_bin/model_3ds.h"

namespace {

// What a chunk is read as: its kind comes from its id and its parent's kind.
enum class Kind {
  kRaw,
  kMain,
  kEdit,
  kMaterial,
  kName,  // MAT_NAME01, MAT_MAPNAME
  kDiffuse,
  kColor,
  kTexMap,
  kObject,
  kTriMesh,
  kVertices,
  kMapCoords,
  kFaces,
  kGroup,
  kKeyf,
  kObjDes,
  kHierarchy,
};

// The kind of a child with this id under a parent of this kind; raw for an
// id the parent does not hold. Only these rows nest, so no file makes the
// walk more than six levels deep.
Kind ChildKind(Kind parent, uint16_t id) {
  switch (parent) {
    case Kind::kMain:
      return id == kChunkEdit3DS ? Kind::kEdit : id == kChunkKeyf3DS ? Kind::kKeyf : Kind::kRaw;
    case Kind::kEdit:
      return id == kChunkMaterial ? Kind::kMaterial : id == kChunkObject ? Kind::kObject : Kind::kRaw;
    case Kind::kMaterial:
      return id == kChunkMatName      ? Kind::kName
             : id == kChunkMatDiffuse ? Kind::kDiffuse
             : id == kChunkMatTexMap  ? Kind::kTexMap
                                      : Kind::kRaw;
    case Kind::kDiffuse:
      return id == kChunkColorTrue ? Kind::kColor : Kind::kRaw;
    case Kind::kTexMap:
      return id == kChunkMatMapName ? Kind::kName : Kind::kRaw;
    case Kind::kObject:
      return id == kChunkTriMesh ? Kind::kTriMesh : Kind::kRaw;
    case Kind::kTriMesh:
      return id == kChunkVertexList      ? Kind::kVertices
             : id == kChunkMappingCoords ? Kind::kMapCoords
             : id == kChunkFaceList      ? Kind::kFaces
                                         : Kind::kRaw;
    case Kind::kFaces:
      return id == kChunkMeshMatGroup ? Kind::kGroup : Kind::kRaw;
    case Kind::kKeyf:
      return id == kChunkKeyfObjDes ? Kind::kObjDes : Kind::kRaw;
    case Kind::kObjDes:
      return id == kChunkKeyfHierarchy ? Kind::kHierarchy : Kind::kRaw;
    default:
      return Kind::kRaw;
  }
}

// The bytes from the reader's position to its first zero byte or its end;
// the position moves past the zero byte (to the end when there is none).
Text ReadString(ByteReader& in) {
  const uint8_t* from = in.Here();
  const uint8_t* end = from + in.Remaining();
  const uint8_t* zero = std::find(from, end, uint8_t{0});
  in.Skip(static_cast<size_t>(zero - from) + 1);
  if (zero == from) return Text();
  return Text(reinterpret_cast<const char*>(from), static_cast<size_t>(zero - from));
}

// Records of `size` bytes from the reader's position: at most count, and only
// those wholly inside it.
template <class Record, class Read>
std::vector<Record> ReadRecords(ByteReader& in, uint16_t count, size_t size, Read read) {
  const size_t n = std::min<size_t>(count, in.Remaining() / size);
  std::vector<Record> out(n);
  for (Record& r : out) r = read(in);
  return out;
}

// What the chunk lengths of a file are said as (before its lists, kThreeDSListsSaid).
constexpr const char* kBytesSaid = "bytes";

class ChunkWalk {
 public:
  // With counts, the walk tallies there the lengths and counts its chunks
  // declare against what their parents and the file hold.
  // With shortChunks, there the chunks too short for their headers.
  explicit ChunkWalk(ChunkBytes3DS bytes, DeclaredCounts* counts = nullptr, ShortChunks3DS* shortChunks = nullptr)
      : bytes_(bytes), file_(bytes), counts_(counts), shortChunks_(shortChunks) {}

  // The length field as written (0 when not inside the buffer).
  uint32_t WrittenLength(size_t offset) const {
    ByteReader in = file_.SubAt(offset, kChunkHeaderSize);
    in.Skip(2);
    return in.U32LE();
  }

  // A chunk at offset whose length is less than its header's: tallied.
  void NoteShort(size_t offset, uint16_t id, uint32_t length, uint16_t parentId, bool root) const {
    if (shortChunks_) shortChunks_->Add(ShortChunks3DS{1, offset, id, length, parentId, root});
  }

  Chunk3DS Header(size_t offset) const {
    ByteReader in = file_.SubAt(offset, kChunkHeaderSize);
    Chunk3DS chunk(in.U16LE());
    chunk.length = in.U32LE();
    if (chunk.length == 0) chunk.length = 1;  // every chunk moves the walk on
    return chunk;
  }

  // The chunk at offset read as the kind, its children to the given depth.
  Chunk3DS Parse(size_t offset, Kind kind, int depth) const {
    Chunk3DS chunk = Header(offset);
    if (chunk.length < kChunkHeaderSize) return chunk;  // too short to hold anything
    // Every read below stays inside the chunk and the file.
    ByteReader in = file_.SubAt(offset, chunk.length);
    in.Skip(kChunkHeaderSize);
    switch (kind) {
      case Kind::kRaw: {
        const auto rest = in.Take(in.Remaining());
        chunk.data.assign(rest.begin(), rest.end());
        break;
      }
      case Kind::kMain:
      case Kind::kEdit:
      case Kind::kMaterial:
      case Kind::kDiffuse:
      case Kind::kTexMap:
      case Kind::kTriMesh:
      case Kind::kKeyf:
      case Kind::kObjDes:
        Children(chunk, offset, kChunkHeaderSize, kind, depth);
        break;
      case Kind::kName:
        chunk.name = ReadString(in);
        break;
      case Kind::kColor:
        chunk.value = ParseColorTru3DS(bytes_, offset, chunk.length - kChunkHeaderSize);
        break;
      case Kind::kObject:
        chunk.name = ReadString(in);
        Children(chunk, offset, in.Position(), kind, depth);
        break;
      case Kind::kVertices:
        chunk.word = in.U16LE();
        chunk.vertices = ReadRecords<Vec3f>(in, chunk.word, 12, [](ByteReader& r) {
          const float x = r.F32LE(), y = r.F32LE(), z = r.F32LE();
          return Vec3f(x, y, z);
        });
        Count(kThreeDSListsSaid[0], offset, chunk, chunk.vertices.size());
        break;
      case Kind::kMapCoords:
        chunk.word = in.U16LE();
        chunk.texCoords = ReadRecords<Vec2f>(in, chunk.word, 8, [](ByteReader& r) {
          const float u = r.F32LE(), v = r.F32LE();
          return Vec2f{u, v};
        });
        Count(kThreeDSListsSaid[1], offset, chunk, chunk.texCoords.size());
        break;
      case Kind::kFaces:
        chunk.word = in.U16LE();
        chunk.faces = ReadRecords<ChunkFace3DS>(in, chunk.word, 8, [](ByteReader& r) {
          ChunkFace3DS f;
          f.a = r.U16LE();
          f.b = r.U16LE();
          f.c = r.U16LE();
          f.flags = r.U16LE();
          return f;
        });
        Count(kThreeDSListsSaid[2], offset, chunk, chunk.faces.size());
        // The groups follow the records the count announces, however many were there.
        Children(chunk, offset, 8 + 8 * uint64_t{chunk.word}, kind, depth);
        break;
      case Kind::kGroup:
        chunk.name = ReadString(in);
        chunk.word = in.U16LE();
        chunk.faceNumbers = ReadRecords<uint16_t>(in, chunk.word, 2, [](ByteReader& r) { return r.U16LE(); });
        Count(kThreeDSListsSaid[3], offset, chunk, chunk.faceNumbers.size());
        break;
      case Kind::kHierarchy: {
        chunk.name = ReadString(in);
        uint16_t words[3] = {0, 0, 0xFFFF};
        for (uint16_t& w : words)
          if (in.Remaining() >= 2) w = in.U16LE();
        chunk.faceNumbers.assign(std::begin(words), std::end(words));
        break;
      }
    }
    return chunk;
  }

  // Calls visit(offset, id) for each child from `first` (counted from the
  // chunk's start) to the chunk's end, cut at the end of the file, until it
  // returns false; a child that reaches the end ends the walk, and so does
  // one whose length is less than its header though the header lies whole
  // inside the parent (tallied). Offsets are 64-bit: nothing wraps around.
  // A child longer than the room its parent leaves it is tallied (by the
  // bytes it has there).
  template <class Visit>
  void EachChild(size_t offset, uint32_t length, uint64_t first, int depth, Visit visit) const {
    if (depth >= kChunk3DSMaxDepth) return;
    const uint64_t parentEnd = uint64_t{offset} + length;
    const uint64_t end = std::min<uint64_t>(parentEnd, file_.Size());
    for (uint64_t at = uint64_t{offset} + first; at < end;) {
      const Chunk3DS header = Header(static_cast<size_t>(at));
      const uint32_t written = WrittenLength(static_cast<size_t>(at));
      const bool tooShort = written < kChunkHeaderSize && at + kChunkHeaderSize <= end;
      if (tooShort) NoteShort(static_cast<size_t>(at), header.id, written, Header(offset).id, false);
      if (counts_ && at + header.length > parentEnd)
        counts_->Add(kBytesSaid, header.length, end - at, DeclaredCounts::Where::kInside);
      if (!visit(static_cast<size_t>(at), header.id) || tooShort) return;
      at += header.length;
    }
  }

 private:
  // A counted list of the chunk at offset that holds `held` of its count:
  // cut by the end of the file when the chunk runs past it, else by its own end.
  void Count(const char* what, size_t offset, const Chunk3DS& chunk, size_t held) const {
    if (!counts_) return;
    const bool pastFile = uint64_t{offset} + chunk.length > file_.Size();
    counts_->Add(what, chunk.word, held,
                 pastFile ? DeclaredCounts::Where::kFileEnd : DeclaredCounts::Where::kInside);
  }

  void Children(Chunk3DS& chunk, size_t offset, uint64_t first, Kind kind, int depth) const {
    EachChild(offset, chunk.length, first, depth, [&](size_t at, uint16_t id) {
      chunk.children.push_back(Parse(at, ChildKind(kind, id), depth + 1));
      return true;
    });
  }

  ChunkBytes3DS bytes_;
  ByteReader file_;
  DeclaredCounts* counts_;
  ShortChunks3DS* shortChunks_;
};

Chunk3DS ParseAs(ChunkBytes3DS bytes, size_t offset, Kind kind) { return ChunkWalk(bytes).Parse(offset, kind, 0); }

// The file's bytes when they can be read whole; null for a file below 6
// bytes, one of 4 GiB or more, or one that gave fewer bytes than it had when
// opened.
const Bytes* WholeFile(ModelSource& source) {
  if (source.Size() < kChunkHeaderSize || source.TooLarge()) return nullptr;
  const Bytes& bytes = source.AllBytes();
  return bytes.size() == source.Size() ? &bytes : nullptr;
}

}  // namespace

Chunk3DS ParseMain3DS(ChunkBytes3DS bytes) { return ParseAs(bytes, 0, Kind::kMain); }
Chunk3DS ReadChunkHeader3DS(ChunkBytes3DS bytes, size_t offset) { return ChunkWalk(bytes).Header(offset); }
Chunk3DS ParseRawChunk3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kRaw); }
Chunk3DS ParseEdit3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kEdit); }
Chunk3DS ParseMaterial3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kMaterial); }
Chunk3DS ParseDiffuse3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kDiffuse); }
Chunk3DS ParseTexMap3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kTexMap); }
Chunk3DS ParseObject3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kObject); }
Chunk3DS ParseTriMesh3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kTriMesh); }
Chunk3DS ParseVertexList3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kVertices); }
Chunk3DS ParseMapList3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kMapCoords); }
Chunk3DS ParseFaceList3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kFaces); }
Chunk3DS ParseMeshMatGroup3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kGroup); }
Chunk3DS ParseKeyf3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kKeyf); }
Chunk3DS ParseObjDes3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kObjDes); }
Chunk3DS ParseHierarchy3DS(ChunkBytes3DS bytes, size_t offset) { return ParseAs(bytes, offset, Kind::kHierarchy); }

uint32_t ParseColorTru3DS(ChunkBytes3DS bytes, size_t offset, uint32_t count) {
  ByteReader in = ByteReader(bytes).SubAt(offset, kChunkHeaderSize + uint64_t{count});
  in.Skip(kChunkHeaderSize);
  uint32_t value = 0;
  for (int shift = 0; shift < 24 && !in.AtEnd(); shift += 8) value |= uint32_t{in.U8()} << shift;
  return value;
}

Text ReadCString3DS(ChunkBytes3DS bytes, size_t start, size_t limit) {
  ByteReader in = ByteReader(bytes).SubAt(start, limit);
  return ReadString(in);
}

uint16_t ReadWord3DS(ChunkBytes3DS bytes, size_t offset) { return ByteReader(bytes).SubAt(offset, 2).U16LE(); }

void ShortChunks3DS::Add(const ShortChunks3DS& other) {
  if (other.count == 0) return;
  if (count == 0 || other.offset < offset) {
    const uint64_t before = count;
    *this = other;
    count += before;
  } else {
    count += other.count;
  }
}

Text ShortChunks3DS::Line() const {
  if (count == 0) return Text();
  Text line = "chunk " + ToRadixStringPad(id, 16, 4) + " at byte " + ToRadixDigits(offset, 10) +
              " gives its length as " + ToRadixDigits(length, 10) + ", less than its " +
              ToRadixDigits(kChunkHeaderSize, 10) + "-byte header: " +
              (root ? Text("the file is not read") : "chunk " + ToRadixStringPad(parentId, 16, 4) + " is read up to it");
  if (count > 1)
    line += "; " + SayCount({count - 1, "more chunk too short for its header ends its parent",
                             "more chunks too short for their headers end their parents"});
  return line;
}

GonsA ThreeDS_BytesToGonsA(ChunkBytes3DS bytes, const ReadOptions& options, DeclaredCounts* counts,
                           ShortChunks3DS* shortChunks) {
  DeclaredCounts own;
  if (!counts) counts = &own;
  ShortChunks3DS ownShort;
  if (!shortChunks) shortChunks = &ownShort;
  const ChunkWalk walk(bytes, counts, shortChunks);
  // The walk the tree takes down to the first editor chunk and its children,
  // at the same depths.
  const Chunk3DS main = walk.Header(0);
  if (main.id == kChunkMain3DS && bytes.size() >= kChunkHeaderSize && walk.WrittenLength(0) < kChunkHeaderSize)
    walk.NoteShort(0, main.id, walk.WrittenLength(0), 0, true);
  if (main.id != kChunkMain3DS || main.length < kChunkHeaderSize) return GonsA();
  // The bytes said are those of the chunks that run past the file or their parent.
  counts->Add(kBytesSaid, 0, 0);
  if (main.length > bytes.size()) counts->Add(kBytesSaid, main.length, bytes.size());
  for (const char* what : kThreeDSListsSaid) counts->Add(what, 0, 0);
  size_t edit = 0;
  bool found = false;
  walk.EachChild(0, main.length, kChunkHeaderSize, 0, [&](size_t at, uint16_t id) {
    found = id == kChunkEdit3DS;
    edit = at;
    return !found;
  });
  if (!found) return GonsA();
  const uint32_t editLength = walk.Header(edit).length;  // below the header size: no child
  const int childDepth = 2;
  // The materials first, all of them, then the objects.
  std::vector<size_t> materialsAt, objects;
  size_t children = 0;
  walk.EachChild(edit, editLength, kChunkHeaderSize, 1, [&](size_t at, uint16_t id) {
    ++children;
    if (id == kChunkMaterial) materialsAt.push_back(at);
    if (id == kChunkObject) objects.push_back(at);
    return true;
  });
  std::vector<GonsMtl> materials;
  for (size_t at : materialsAt) materials.push_back(Material3DS(walk.Parse(at, Kind::kMaterial, childDepth)));
  ThreeDS_ModelMaker maker(std::move(materials), children, options.normalsRedone);
  // On several threads, a few objects ahead of the one joining the model;
  // each object's walk tallies apart, joined in file order.
  const size_t ahead = 2 * static_cast<size_t>(WorkerThreads());
  std::vector<ThreeDS_ModelMaker::ObjectParts> made(ahead);
  std::vector<DeclaredCounts> objectCounts(ahead);
  std::vector<ShortChunks3DS> objectShort(ahead);
  ParallelInOrder(
      objects.size(), ahead,
      [&](size_t i) {
        DeclaredCounts& tally = objectCounts[i % ahead] = DeclaredCounts();
        ShortChunks3DS& shortTally = objectShort[i % ahead] = ShortChunks3DS();
        made[i % ahead] =
            maker.MakeParts(ChunkWalk(bytes, &tally, &shortTally).Parse(objects[i], Kind::kObject, childDepth));
      },
      [&](size_t i) {
        maker.Add(std::move(made[i % ahead]));
        counts->Add(objectCounts[i % ahead]);
        shortChunks->Add(objectShort[i % ahead]);
      });
  return maker.Take();
}

Chunk3DS ReadChunks3DS(ModelSource& source) {
  const Bytes* bytes = WholeFile(source);
  return bytes ? ParseMain3DS(*bytes) : Chunk3DS();
}

GonsA ThreeDS_FileToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  const ReadOptions& options = context.Options();
  const Bytes* bytes = WholeFile(source);
  DeclaredCounts counts;
  ShortChunks3DS shortChunks;
  GonsA model = bytes ? ThreeDS_BytesToGonsA(*bytes, options, &counts, &shortChunks) : GonsA();
  counts.Tell(source.Path());
  TellLeftOut(shortChunks.Line(), context, !model.empty());
  return ThreeDS_FileModel(std::move(model), source.Path());
}
