// The chunk tree: lookups that find nothing, the pre-order search, the texts,
// the recomputed length and deep copies.
#include "meshpage/readers_bin/chunk_tree_3ds.h"

#include <gtest/gtest.h>

namespace {

// Builds a chunk of the given id and moves the list in as its children, so tests can nest a tree
// in one expression.
Chunk3DS WithChildren(uint16_t id, std::vector<Chunk3DS> children) {
  Chunk3DS c(id);
  c.children = std::move(children);
  return c;
}

// Every field and getter of the empty chunk: id 0xFFFF, length 0, no children or payload, zero or
// empty values.
void ExpectEmpty(const Chunk3DS& c) {
  EXPECT_EQ(c.GetId(), 0xFFFF);
  EXPECT_EQ(c.GetLength(), 0u);
  EXPECT_TRUE(c.children.empty());
  EXPECT_TRUE(c.data.empty());
  EXPECT_TRUE(c.vertices.empty());
  EXPECT_TRUE(c.texCoords.empty());
  EXPECT_TRUE(c.faces.empty());
  EXPECT_TRUE(c.faceNumbers.empty());
  EXPECT_EQ(c.GetName(), "");
  EXPECT_EQ(c.GetWord(), 0);
  EXPECT_EQ(c.GetValue(), 0u);
}

TEST(ChunkTree3DSTest, ChildLookupsOutOfRangeGiveTheEmptyChunk) {
  Chunk3DS parent = WithChildren(0x3D3D, {Chunk3DS(0x4000), Chunk3DS(0xAFFF)});
  // -1 is below the range and 2 is one past the last of two children; both lookups must give the
  // empty chunk.
  for (int index : {-1, 2, 1000}) {
    ExpectEmpty(parent.GetChild(index));
    ExpectEmpty(parent.ChildRef(index));
  }
  EXPECT_EQ(parent.GetChild(1).GetId(), 0xAFFF);
  EXPECT_EQ(&parent.ChildRef(0), &parent.children[0]);
  // Every miss hands out the same read-only chunk.
  EXPECT_EQ(&parent.ChildRef(-1), &Chunk3DS::Empty());
  ExpectEmpty(Chunk3DS());
}

TEST(ChunkTree3DSTest, FindChunkIsAPreOrderSearch) {
  Chunk3DS grandchild(0x4110);
  grandchild.word = 1;
  Chunk3DS later(0x4110);
  later.word = 2;
  const Chunk3DS root =
      WithChildren(0x4D4D, {WithChildren(0x3D3D, {WithChildren(0x4000, {grandchild})}), Chunk3DS(0xB000), later});

  struct Case {
    uint16_t id;
    uint16_t word;  // tells the two 0x4110 chunks apart
    size_t children;
  };
  // A chunk is checked before its children, and one child's subtree is finished before the next
  // sibling, so the 0x4110 under 0x3D3D wins.
  const Case cases[] = {
      {0x4D4D, 0, 3},  // the root itself, children included
      {0x3D3D, 0, 1},
      {0x4110, 1, 0},  // the grandchild under the first child, not the later direct child
      {0xB000, 0, 0},
  };
  for (const Case& c : cases) {
    const Chunk3DS found = root.FindChunk(c.id);
    EXPECT_EQ(found.GetId(), c.id);
    EXPECT_EQ(found.GetWord(), c.word) << std::hex << c.id;
    EXPECT_EQ(found.children.size(), c.children) << std::hex << c.id;
    // Find points into the tree and gives null on a miss, where FindChunk gives the empty chunk.
    ASSERT_NE(root.Find(c.id), nullptr);
    EXPECT_EQ(root.Find(c.id)->GetWord(), c.word);
  }
  ExpectEmpty(root.FindChunk(0x4120));
  EXPECT_EQ(root.Find(0x4120), nullptr);
}

TEST(ChunkTree3DSTest, Texts) {
  Chunk3DS c(0x4D4D);
  c.SetLength(1234);
  // Four lower-case hex digits for the id, a tab, then the length in decimal; 4000000000 shows the
  // length is unsigned 32-bit.
  EXPECT_EQ(c.ToText(), "4d4d\t1234");
  c.SetId(0x0011);
  EXPECT_EQ(c.ToText(), "0011\t1234");
  c.SetId(0xAFFF);
  c.SetLength(4000000000u);
  EXPECT_EQ(c.ToText(), "afff\t4000000000");

  struct Case {
    uint32_t value;
    const char* hex;
  };
  // At least six zero-padded hex digits: 255 + 128 * 256 is 0x80FF, printed 0080ff; a seventh
  // digit is kept.
  const Case colors[] = {{255 + 128 * 256, "0080ff"}, {0, "000000"}, {0xFFFFFF, "ffffff"}, {0x1000000, "1000000"}};
  for (const Case& k : colors) {
    c.SetValue(k.value);
    EXPECT_EQ(c.ValueHex(), k.hex);
  }
  c.SetValue(0x0080FF);
  c.SetWord(65535);
  c.SetName("Box01");
  c.SetLength(9);
  EXPECT_EQ(c.WordText(), "afff\t9\t65535");
  EXPECT_EQ(c.NameText(), "afff\t9\tBox01");
  EXPECT_EQ(c.ValueText(), "afff\t9\t0080ff");
}

TEST(ChunkTree3DSTest, UpdateLengthCountsHeadersDataAndChildren) {
  Chunk3DS bare(0x1234);
  // An empty chunk counts only its six-byte header.
  EXPECT_EQ(bare.UpdateLength(), 6u);
  EXPECT_EQ(bare.GetLength(), 6u);

  Chunk3DS raw(0x0001);
  raw.SetData(Bytes(10, 7));
  Chunk3DS typed(0x4110);  // typed payloads do not count
  typed.vertices.resize(5);
  typed.SetName("ignored");
  Chunk3DS root = WithChildren(0x4D4D, {raw, WithChildren(0x3D3D, {typed})});
  root.SetLength(99);
  // Only headers and raw data count: 6 + 10 = 16, the 0x3D3D wrapper 6 + 6 = 12, the root 6 + 16 +
  // 12 = 34, replacing the stale 99.
  EXPECT_EQ(root.UpdateLength(), 6u + 16u + 12u);
  EXPECT_EQ(root.children[0].GetLength(), 16u);
  EXPECT_EQ(root.children[1].GetLength(), 12u);
  EXPECT_EQ(root.children[1].children[0].GetLength(), 6u);
}

TEST(ChunkTree3DSTest, CopiesAreIndependent) {
  Chunk3DS leaf(0x4110);
  leaf.vertices = {Vec3f(1, 2, 3)};
  const Chunk3DS source = WithChildren(0x4D4D, {WithChildren(0x3D3D, {leaf})});
  // Nested children and vertex lists must be duplicated, so edits to copy or assigned leave source
  // untouched.
  Chunk3DS copy = source;
  copy.children[0].children[0].vertices[0] = Vec3f(9, 9, 9);
  copy.children[0].AddChild(Chunk3DS(0xAFFF));
  Chunk3DS assigned;
  assigned = source;
  assigned.children.clear();

  EXPECT_EQ(source.children[0].children.size(), 1u);
  EXPECT_EQ(source.children[0].children[0].vertices[0], Vec3f(1, 2, 3));
  EXPECT_EQ(source.GetChild(0).GetChild(0).GetVertices(), std::vector<Vec3f>{Vec3f(1, 2, 3)});
  EXPECT_EQ(copy.children[0].ChildCount(), 2);
}

}  // namespace
