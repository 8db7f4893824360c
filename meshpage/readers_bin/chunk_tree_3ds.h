// Chunk3DS: a 3DS file in memory, as a tree of chunks.
//
// Every chunk has a 16-bit id and a 32-bit length (its 6-byte header
// included) and, depending on its id, raw bytes, child chunks or one typed
// payload: a name, a count, a packed colour, a vertex list, a texture
// coordinate list, a face list or a list of face numbers. The binary 3DS
// reader (reader_3ds.h) builds the tree from a file's bytes, the qx3 reader
// from the XML form of the same tree, and ThreeDS_ToGonsA turns either tree
// into a model.
//
//   Chunk3DS root = ParseMain3DS(bytes);
//   const Chunk3DS* edit = root.Find(kChunkEdit3DS);   // nullptr when none
//   for (const Chunk3DS& c : root.children) ...
//
// A plain value: children are held by value and a copy copies the whole
// subtree. A chunk uses only the fields its kind fills; the others stay
// empty or zero. Lookups that find nothing give the empty chunk (id 0xFFFF).
// Texts are narrow code page 932, taken byte for byte from the file.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/model/vectors.h"

// The chunk ids the readers know (the element names of the XML form in
// comments); every other id is kept as a raw chunk.
inline constexpr uint16_t kChunkMain3DS = 0x4D4D;         // MAIN3DS: the file
inline constexpr uint16_t kChunkEdit3DS = 0x3D3D;         // EDIT3DS: materials and objects
inline constexpr uint16_t kChunkMaterial = 0xAFFF;        // MATERIAL: one material
inline constexpr uint16_t kChunkMatName = 0xA000;         // MAT_NAME01: its name
inline constexpr uint16_t kChunkMatDiffuse = 0xA020;      // MAT_DIFFUSE: its diffuse colour
inline constexpr uint16_t kChunkColorTrue = 0x0011;       // COL_TRU: red, green, blue bytes
inline constexpr uint16_t kChunkMatTexMap = 0xA200;       // MAT_TEXMAP: its texture
inline constexpr uint16_t kChunkMatMapName = 0xA300;      // MAT_MAPNAME: the texture's file name
inline constexpr uint16_t kChunkObject = 0x4000;          // OBJECT: a named object
inline constexpr uint16_t kChunkTriMesh = 0x4100;         // TRIMESH: its mesh
inline constexpr uint16_t kChunkVertexList = 0x4110;      // VERTEXL: vertex positions
inline constexpr uint16_t kChunkMappingCoords = 0x4140;   // MAPPINGCOORS: texture coordinates
inline constexpr uint16_t kChunkFaceList = 0x4120;        // FACEL: triangles
inline constexpr uint16_t kChunkMeshMatGroup = 0x4130;    // MATERIAL (in FACEL): a face material group
inline constexpr uint16_t kChunkKeyf3DS = 0xB000;         // KEYF3DS: the keyframer
inline constexpr uint16_t kChunkKeyfObjDes = 0xB002;      // KEYF_OBJDES
inline constexpr uint16_t kChunkKeyfHierarchy = 0xB010;   // KEYF_OBJHIERARCH: name and three words
// The id of the empty chunk that lookups give when they find nothing.
inline constexpr uint16_t kChunkEmptyId = 0xFFFF;
// The header every chunk starts with: u16 id, u32 length.
inline constexpr uint32_t kChunkHeaderSize = 6;

// One triangle: vertex numbers a, b, c and the flags word (kept, not interpreted).
struct ChunkFace3DS {
  uint16_t a = 0, b = 0, c = 0, flags = 0;
  bool operator==(const ChunkFace3DS&) const = default;
};

class Chunk3DS {
 public:
  uint16_t id = kChunkEmptyId;
  uint32_t length = 0;
  Bytes data;                      // a raw chunk's bytes after its header
  std::vector<Chunk3DS> children;  // in file order
  uint16_t word = 0;               // the count of a counted chunk
  // The XML form's count as written, which its word holds only the low 16
  // bits of (ThreeDS_CountLists says it).
  DeclaredCount countWritten;
  uint32_t value = 0;              // a packed colour 0x00BBGGRR
  Text name;
  std::vector<Vec3f> vertices;
  std::vector<Vec2f> texCoords;
  std::vector<ChunkFace3DS> faces;
  // Indices into the owning face list; in KEYF_OBJHIERARCH the three words.
  std::vector<uint16_t> faceNumbers;

  explicit Chunk3DS(uint16_t chunkId = kChunkEmptyId) : id(chunkId) {}

  // The chunk lookups give when they find nothing.
  static const Chunk3DS& Empty();
  bool IsEmpty() const { return id == kChunkEmptyId; }

  bool IsId(uint16_t wanted) const { return id == wanted; }
  uint16_t GetId() const { return id; }
  uint32_t GetLength() const { return length; }
  Bytes GetData() const { return data; }
  bool SetId(uint16_t v) { id = v; return true; }
  bool SetLength(uint32_t n) { length = n; return true; }
  bool SetData(const Bytes& bytes) { data = bytes; return true; }
  // 6 + data bytes + the children's own UpdateLength, stored and returned
  // (modulo 2^32, as the field holds it). Typed payloads do not count, so it
  // equals the file length only for chunks held as raw data and children.
  uint32_t UpdateLength();

  int ChildCount() const { return static_cast<int>(children.size()); }
  bool AddChild(const Chunk3DS& chunk) { children.push_back(chunk); return true; }
  bool AddChild(Chunk3DS&& chunk) { children.push_back(std::move(chunk)); return true; }
  // A copy of the child; the empty chunk for an index out of range.
  Chunk3DS GetChild(int index) const { return ChildRef(index); }
  // The child itself; the shared empty chunk (read-only) out of range.
  const Chunk3DS& ChildRef(int index) const;

  // The first chunk with the id in pre-order, this one included (a
  // grandchild under an earlier child comes before a later child); nullptr
  // when there is none. FindChunk gives a copy, the empty chunk for none.
  const Chunk3DS* Find(uint16_t wanted) const;
  Chunk3DS FindChunk(uint16_t wanted) const;

  // The id as four lower-case hexadecimal digits, a tab, the length in decimal.
  Text ToText() const;
  bool SetName(const Text& text) { name = text; return true; }
  bool SetWord(uint16_t w) { word = w; return true; }
  bool SetValue(uint32_t v) { value = v; return true; }
  uint16_t GetWord() const { return word; }
  Text GetName() const { return name; }
  uint32_t GetValue() const { return value; }
  // The value in lower-case hexadecimal, at least six digits.
  Text ValueHex() const;
  bool SetVertices(const std::vector<Vec3f>& list) { vertices = list; return true; }
  bool SetTexCoords(const std::vector<Vec2f>& list) { texCoords = list; return true; }
  bool SetFaces(const std::vector<ChunkFace3DS>& list) { faces = list; return true; }
  bool SetFaceNumbers(const std::vector<uint16_t>& list) { faceNumbers = list; return true; }
  std::vector<Vec3f> GetVertices() const { return vertices; }
  std::vector<Vec2f> GetTexCoords() const { return texCoords; }
  std::vector<ChunkFace3DS> GetFaces() const { return faces; }
  std::vector<uint16_t> GetFaceNumbers() const { return faceNumbers; }
  // ToText, a tab and the word / the name / ValueHex.
  Text WordText() const;
  Text NameText() const;
  Text ValueText() const;
};
