// Binary 3DS files, read into a Chunk3DS tree and then into a GonsA.
//
//   GonsA model = ThreeDS_FileToGonsA(context);   // no parts when nothing was read
//   Chunk3DS root = ReadChunks3DS(source);      // the empty chunk when unreadable
//
// The file is one chunk: a 6-byte header (u16 id, u32 length including the
// header, little-endian) and its content. A recursive-descent walk keeps
// every chunk it meets: the chunks each parent is known to hold get their
// fields read (names, counts, colours, vertex, texture-coordinate, face and
// face-number lists) and their children walked; any other chunk, a known id
// under another parent included, is kept raw (id, length, bytes). The
// conversion (model_3ds.h) makes one part per face material group.
//
// Hostile files: every read stays inside both its chunk and the buffer; a
// declared length running past the end of the file is honoured up to the
// end; a length below the header size (0 to 5) ends that chunk (its fields
// and children are absent) and, when its header lies whole inside its
// parent, its parent's walk too: where the next chunk would begin is not
// known, and bytes read as headers from inside a chunk give nonsense;
// counted lists hold the records that are really there, whatever the count
// says. The file entry says once what the file holds less of than it
// declares (a length past the file or past its parent, a list shorter than
// its count), and once, naming the first of them, the chunks too short for
// their headers (ShortChunks3DS).
// Only the chunks named above nest (at most six levels), and the walk never
// goes deeper than kChunk3DSMaxDepth.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/text/text.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"
#include "meshpage/readers_bin/chunk_tree_3ds.h"

// Containers at this depth (the root is at 0) read no children.
inline constexpr int kChunk3DSMaxDepth = 64;

using ChunkBytes3DS = std::span<const uint8_t>;

// The chunks whose length is less than their header's 6 bytes, each of
// which ends its parent's walk (the root's: the file's): the first in the
// file, and how many there are.
struct ShortChunks3DS {
  uint64_t count = 0;
  size_t offset = 0;     // the first's, from the start of the file
  uint16_t id = 0;
  uint32_t length = 0;   // as written
  uint16_t parentId = 0;
  bool root = false;     // the first is the file's own chunk

  void Add(const ShortChunks3DS& other);
  // "chunk 4110 at byte 52 gives its length as 3, less than its 6-byte
  // header: chunk 4100 is read up to it" (for the root "the file is not
  // read"), then "; 2 more chunks too short for their headers end their
  // parents"; empty when there is none.
  Text Line() const;
};

// ThreeDS_BytesToGonsA of the file's bytes (none for a file below 6 bytes,
// one that cannot be read whole, or one of 4 GiB or more), the model named
// after the path (modified flag set) and its texture names resolved beside
// the file. With the context's normalsRedone the parts are left without
// normals and not packed further (ThreeDS_ModelMaker's lean parts).
GonsA ThreeDS_FileToGonsA(const ReadContext& context);
// ThreeDS_ToGonsA (ParseMain3DS (bytes)) without the whole tree: the walk
// reads the editor's materials, then its objects, a few at a time on several
// threads, so a file of many objects costs its parts and a few objects'
// subtrees. With counts, what the chunks it reads declare against what the
// file holds goes there: in bytes, the length of a root that runs past the
// end of the file and of each chunk that runs past its parent's end against
// the room there is for it; and the counts of the vertex, texture-coordinate,
// face and material group lists against the records there.
// With shortChunks, the chunks it meets whose length is less than their
// header's go there.
GonsA ThreeDS_BytesToGonsA(ChunkBytes3DS bytes, const ReadOptions& options = {}, DeclaredCounts* counts = nullptr,
                           ShortChunks3DS* shortChunks = nullptr);

// The file's tree; the empty chunk for a file below 6 bytes, one that cannot
// be read whole, or one of 4 GiB or more. The root's id is not checked.
Chunk3DS ReadChunks3DS(ModelSource& source);
// The root chunk at offset 0 with its subtree.
Chunk3DS ParseMain3DS(ChunkBytes3DS bytes);

// Id and length alone; a field not inside the buffer reads 0, a length of 0
// as 1 (a length below 6 ends the walk of its parent all the same).
Chunk3DS ReadChunkHeader3DS(ChunkBytes3DS bytes, size_t offset);
// The header and, for a length above 6, the bytes after it up to the chunk's
// end (cut at the end of the buffer).
Chunk3DS ParseRawChunk3DS(ChunkBytes3DS bytes, size_t offset);

// One parser per known chunk, each from the chunk's offset; a chunk of
// another id gets the same treatment as its expected one.
Chunk3DS ParseEdit3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseMaterial3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseDiffuse3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseTexMap3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseObject3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseTriMesh3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseVertexList3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseMapList3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseFaceList3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseMeshMatGroup3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseKeyf3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseObjDes3DS(ChunkBytes3DS bytes, size_t offset);
Chunk3DS ParseHierarchy3DS(ChunkBytes3DS bytes, size_t offset);
// The COL_TRU colour of the chunk at offset with count = its length - 6:
// red, green, blue from the bytes after the header, each only when the
// count reaches it and the byte is there (0 otherwise); 0x00BBGGRR.
uint32_t ParseColorTru3DS(ChunkBytes3DS bytes, size_t offset, uint32_t count);

// The bytes from start up to the first zero byte, at most limit of them,
// never past the end of the buffer.
Text ReadCString3DS(ChunkBytes3DS bytes, size_t start, size_t limit);
// The u16 at offset; 0 when its two bytes are not inside the buffer.
uint16_t ReadWord3DS(ChunkBytes3DS bytes, size_t offset);
