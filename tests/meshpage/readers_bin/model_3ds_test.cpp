// The model of a chunk tree: materials, one part per face material group,
// the material a group falls back on, the part of the faces no group names,
// parts with nothing to draw left out, and the part built from the values its
// faces use checked bit for bit against packing all of the object's values.
#include "meshpage/readers_bin/model_3ds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "meshpage/readers_bin/reader_3ds.h"
#include "tests/meshpage/model/model_fixtures.h"
#include "tests/meshpage/readers_bin/chunk_bytes_3ds.h"
#include "tests/support/meshpage/pack_reference.h"
#include "tests/support/recording_meters.h"

namespace {

Chunk3DS Node(uint16_t id, std::vector<Chunk3DS> children = {}) {
  Chunk3DS c(id);
  c.children = std::move(children);
  return c;
}
Chunk3DS Named(uint16_t id, const Text& name) {
  Chunk3DS c(id);
  c.name = name;
  return c;
}
Chunk3DS Color(uint32_t value) {
  Chunk3DS c(kChunkColorTrue);
  c.value = value;
  return c;
}
Chunk3DS Group(const Text& name, std::vector<uint16_t> faces) {
  Chunk3DS c = Named(kChunkMeshMatGroup, name);
  c.word = static_cast<uint16_t>(faces.size());
  c.faceNumbers = std::move(faces);
  return c;
}
Chunk3DS Material(const Text& name, uint32_t color, const Text& texture = Text()) {
  Chunk3DS m = Node(kChunkMaterial, {Named(kChunkMatName, name), Node(kChunkMatDiffuse, {Color(color)})});
  if (!texture.empty()) m.children.push_back(Node(kChunkMatTexMap, {Named(kChunkMatMapName, texture)}));
  return m;
}
// An object whose mesh holds the lists given; groups go into its face list.
Chunk3DS Object(const Text& name, std::vector<Vec3f> vertices, std::vector<Vec2f> texCoords,
                std::vector<ChunkFace3DS> faces, std::vector<Chunk3DS> groups, bool withMap = true) {
  Chunk3DS v(kChunkVertexList);
  v.vertices = std::move(vertices);
  Chunk3DS t(kChunkMappingCoords);
  t.texCoords = std::move(texCoords);
  Chunk3DS f = Node(kChunkFaceList, std::move(groups));
  f.faces = std::move(faces);
  Chunk3DS mesh = withMap ? Node(kChunkTriMesh, {v, t, f}) : Node(kChunkTriMesh, {v, f});
  Chunk3DS o = Node(kChunkObject, {mesh});
  o.name = name;
  return o;
}
Chunk3DS File(std::vector<Chunk3DS> editChildren) { return Node(kChunkMain3DS, {Node(kChunkEdit3DS, std::move(editChildren))}); }

const std::vector<Vec3f> kSquare = {Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(1, 1, 0), Vec3f(0, 1, 0)};
const std::vector<Vec2f> kSquareMap = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<ChunkFace3DS> kTwoTriangles = {{0, 1, 2, 0}, {0, 2, 3, 0}};

TEST(Model3DSTest, Materials) {
  Chunk3DS edit = Node(kChunkEdit3DS, {
      Material("red", 0x0000FF, "BRICK.TGA"),
      Node(kChunkObject),  // not a material
      Node(kChunkMaterial),  // nothing in it
      // Later children of the same kind win; an empty diffuse or texture chunk changes nothing.
      Node(kChunkMaterial, {Named(kChunkMatName, "first"), Node(kChunkMatDiffuse, {Color(0x010203)}),
                            Named(kChunkMatName, "second"), Node(kChunkMatDiffuse),
                            Node(kChunkMatTexMap, {Named(kChunkMatMapName, "a.png")}), Node(kChunkMatTexMap),
                            Node(kChunkMatDiffuse, {Node(0x0012, {Color(0x0A0B0C)})})}),
  });
  const std::vector<GonsMtl> m = Materials3DS(edit);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].ToString(), (GonsMtl{"red", "BRICK.TGA", 0x0000FF}.ToString()));  // letter case as stored
  EXPECT_EQ(m[1].ToString(), (GonsMtl{"", "", kDefaultPartColor}.ToString()));
  // The colour is found anywhere below the diffuse chunk.
  EXPECT_EQ(m[2].ToString(), (GonsMtl{"second", "a.png", 0x0A0B0C}.ToString()));
}

TEST(Model3DSTest, OnePartPerGroup) {
  const GonsA model = ThreeDS_ToGonsA(File({
      Material("red", 0x0000FF, "Red.PNG"),
      Material("blue", 0xFF0000),
      Material("red", 0x00FF00),  // a second material of the same name is never used
      Object("square", kSquare, kSquareMap, kTwoTriangles,
             {Group("red", {1}), Group("blue", {0, 1, 1, 7}), Node(0x4150), Group("nothing", {0})}),
      Object("second", kSquare, kSquareMap, kTwoTriangles, {Group("nothing", {0}), Group("red", {0})}),
  }));
  ASSERT_EQ(model.size(), 6u);
  EXPECT_EQ(model.GetName(), "");
  struct Expected {
    const char* name;
    const char* texture;
    int32_t color;
    size_t faces;
  };
  const Expected expected[] = {
      {"red", "Red.PNG", 0x0000FF, 1},
      {"blue", "", 0xFF0000, 3},           // face 1 twice, face 7 dropped
      {"blue", "", 0xFF0000, 1},           // no material "nothing": the previous group's
      {"", "", kDefaultPartColor, 1},      // the first group of an object: the default
      {"red", "Red.PNG", 0x0000FF, 1},
      {"", "", kDefaultPartColor, 1},      // face 1, in no group: the default, after the groups
  };
  for (size_t i = 0; i < model.size(); ++i) {
    EXPECT_EQ(model[i].GetName(), expected[i].name) << i;
    EXPECT_EQ(model[i].GetTexture(), expected[i].texture) << i;
    EXPECT_EQ(model[i].GetColor(), expected[i].color) << i;
    EXPECT_EQ(model[i].faces.size(), expected[i].faces) << i;
  }
  // Face 1 alone (0, 2, 3): packed to the three vertices it uses, each corner
  // naming the texture coordinate of its vertex's number, normals computed.
  EXPECT_EQ(model[0].vertices, (std::vector<Vec3d>{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  EXPECT_EQ(model[0].texCoords, (std::vector<Vec2d>{{0, 0}, {1, 1}, {0, 1}}));
  ASSERT_EQ(model[0].faces.size(), 1u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(model[0].faces[0][k].vertex, k);
    EXPECT_EQ(model[0].faces[0][k].texCoord, k);
    EXPECT_EQ(model[0].faces[0][k].normal, k);  // one per corner until the pipeline packs them
  }
  EXPECT_EQ(model[0].normals, (std::vector<Vec3d>(3, Vec3d(0, 0, 1))));
}

TEST(Model3DSTest, WhatGivesNoParts) {
  const Chunk3DS object = Object("o", kSquare, kSquareMap, kTwoTriangles, {Group("", {0, 1})});
  Chunk3DS notMain = File({object});
  notMain.id = 0x4D4E;
  Chunk3DS withoutMesh = Node(kChunkObject, {Node(0x4101)});
  Chunk3DS withoutFaces = Node(kChunkObject, {Node(kChunkTriMesh, {object.children[0].children[0]})});
  struct Case {
    const char* what;
    Chunk3DS root;
  };
  const Case cases[] = {
      {"root not MAIN3DS", notMain},
      {"no EDIT3DS", Node(kChunkMain3DS, {Node(kChunkKeyf3DS)})},
      {"EDIT3DS deeper down", Node(kChunkMain3DS, {Node(0x0002, {Node(kChunkEdit3DS, {object})})})},
      {"object without mesh", File({withoutMesh})},
      {"mesh without face list", File({withoutFaces})},
      {"face list of no faces", File({Object("o", kSquare, kSquareMap, {}, {})})},
      {"groups naming no face there is",
       File({Object("o", kSquare, kSquareMap, {}, {Group("", {}), Group("", {0, 5})})})},
      {"the empty chunk", Chunk3DS()},
  };
  for (const Case& c : cases) EXPECT_TRUE(ThreeDS_ToGonsA(c.root).empty()) << c.what;

  // Only the first editor chunk is converted.
  Chunk3DS two = File({object});
  two.children.push_back(Node(kChunkEdit3DS, {object, object}));
  EXPECT_EQ(ThreeDS_ToGonsA(two).size(), 1u);
  // Objects are found by id among the editor's children, the mesh anywhere below.
  Chunk3DS buried = object;
  buried.children = {Node(0x0002, {object.children[0]})};
  EXPECT_EQ(ThreeDS_ToGonsA(File({Node(0x0001), buried})).size(), 1u);
}

TEST(Model3DSTest, FacesInNoGroupGiveOneMorePart) {
  struct Case {
    const char* what;
    std::vector<Chunk3DS> groups;
    std::vector<size_t> faces;  // per part
  };
  const Case cases[] = {
      // Exporters write meshes without any group: the object still shows.
      {"no group", {}, {2}},
      {"only other chunks", {Node(0x4150)}, {2}},
      {"a group of no face", {Group("red", {})}, {2}},
      {"a group of a face not there", {Group("red", {9})}, {2}},
      {"one face named", {Group("red", {1})}, {1, 1}},
      // Groups that cover every face give what they gave before.
      {"every face named", {Group("red", {1}), Group("", {0})}, {1, 1}},
      {"one group of all", {Group("red", {0, 1})}, {2}},
  };
  for (const Case& c : cases) {
    const GonsA model = ThreeDS_ToGonsA(File({Material("red", 0x0000FF), Object("o", kSquare, kSquareMap, kTwoTriangles, c.groups)}));
    ASSERT_EQ(model.size(), c.faces.size()) << c.what;
    for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(model[i].faces.size(), c.faces[i]) << c.what << " " << i;
  }

  // The part of the unnamed faces comes after the groups', with the default
  // material whatever the groups had, over the values its faces use.
  const GonsA model = ThreeDS_ToGonsA(File({Material("red", 0x0000FF, "red.png"),
                                            Object("o", kSquare, kSquareMap, kTwoTriangles, {Group("red", {0})})}));
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].ToString(), (GonsMtl{"red", "red.png", 0x0000FF}.ToString()));
  EXPECT_EQ(model[1].ToString(), Gons().GetMtl().ToString());
  EXPECT_EQ(model[1].GetColor(), 0xC0C0C0);
  EXPECT_EQ(model[1].vertices, (std::vector<Vec3d>{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  EXPECT_EQ(model[1].texCoords, (std::vector<Vec2d>{{0, 0}, {1, 1}, {0, 1}}));
  EXPECT_EQ(model[1].normals, (std::vector<Vec3d>(3, Vec3d(0, 0, 1))));
}

TEST(Model3DSTest, MeshWithoutTextureCoordinates) {
  // The corners name texture coordinates a, b, c of an empty list, which
  // Pack turns into none.
  const GonsA model =
      ThreeDS_ToGonsA(File({Object("o", kSquare, {}, kTwoTriangles, {Group("", {0, 1})}, /*withMap=*/false)}));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_TRUE(model[0].texCoords.empty());
  for (const Face& f : model[0].faces)
    for (const CornerIdx& c : f) EXPECT_EQ(c.texCoord, -1);
  EXPECT_EQ(model[0].vertices.size(), 4u);
}

// A corner number past the vertex list names no vertex (kNoVertex, never a
// zero point that would draw a spike); past a shorter map it names no
// texture coordinate.
TEST(Model3DSTest, CornerNumbersPastTheListsNameNothing) {
  const std::vector<Vec3f> raised = {Vec3f(1, 1, 1), Vec3f(2, 1, 1), Vec3f(2, 2, 1), Vec3f(1, 2, 1)};
  const Chunk3DS file = File({Object("o", raised, {{0, 0}, {1, 0}}, {{0, 1, 2, 0}, {0, 2, 9, 0}}, {})});
  for (bool lean : {false, true}) {
    SCOPED_TRACE(lean ? "lean" : "full");
    ThreeDS_ModelMaker maker(Materials3DS(file.children[0]), file.children[0].children.size(), lean);
    for (const Chunk3DS& child : file.children[0].children) maker.AddObject(child);
    const GonsA model = maker.Take();
    ASSERT_EQ(model.size(), 1u);
    const Gons& part = model[0];
    ASSERT_EQ(part.faces.size(), 2u);
    EXPECT_EQ(part.vertices.size(), 3u);  // no zero point among them
    EXPECT_EQ(part.faces[1][2].vertex, kNoVertex);
    EXPECT_EQ(part.vertices.at(part.faces[1][1].vertex), Vec3d(2, 2, 1));
    EXPECT_EQ(part.faces[0][0].texCoord, 0);
    EXPECT_EQ(part.faces[0][2].texCoord, -1);
    EXPECT_EQ(part.faces[1][2].texCoord, -1);
  }
}

TEST(Model3DSTest, TheMeterCountsFacesAndGroups) {
  testsupport::RecordingMeters meters;
  ThreeDS_ToGonsA(File({Material("m", 1), Object("o", kSquare, kSquareMap, kTwoTriangles,
                                                 {Group("m", {0}), Node(0x4150), Group("m", {1})})}));
  const auto& e = meters.entries();
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e[0].caption, "3DS to GonsA ...");
  EXPECT_EQ(e[0].steps, 2u + 3u);
  EXPECT_TRUE(e[0].ended);
}

// ---- The part built from the values its faces use, against the literal way ----

// The conversion as first written: every part starts from all of the
// object's values, materials are searched in order, and the one part is
// reused from group to group; packed with the plain linear search. The faces
// no group names make a part of the default material; a part without faces
// is left out.
// With lean, each part is as the conversion makes it of a lean read: the
// faces of values that are not finite dropped, then packed, no normals.
GonsA LiteralToGonsA(const Chunk3DS& root, bool lean = false);

// The faces the conversion leaves out before it packs: those naming a vertex
// or texture coordinate that is not finite.
void DropNonFiniteFaces(Gons& part) {
  auto bad = [](const auto& list, int32_t i, auto finite) {
    return i >= 0 && static_cast<size_t>(i) < list.size() && !finite(list[static_cast<size_t>(i)]);
  };
  std::erase_if(part.faces, [&](const Face& face) {
    return std::any_of(face.begin(), face.end(), [&](const CornerIdx& c) {
      return bad(part.vertices, c.vertex, [](const Vec3d& p) { return p.IsFinite(); }) ||
             bad(part.texCoords, c.texCoord, [](const Vec2d& t) { return t.IsFiniteAsFloat(); });
    });
  });
}

GonsA LiteralToGonsA(const Chunk3DS& root, bool lean) {
  GonsA model;
  if (root.GetId() != kChunkMain3DS) return model;
  Chunk3DS edit = Chunk3DS::Empty();
  for (int i = 0; i < root.ChildCount(); ++i)
    if (root.GetChild(i).IsId(kChunkEdit3DS)) {
      edit = root.GetChild(i);
      break;
    }
  if (edit.IsEmpty()) return model;
  const std::vector<GonsMtl> materials = Materials3DS(edit);
  for (int i = 0; i < edit.ChildCount(); ++i) {
    const Chunk3DS object = edit.GetChild(i);
    if (!object.IsId(kChunkObject)) continue;
    const Chunk3DS mesh = object.FindChunk(kChunkTriMesh);
    if (mesh.IsEmpty()) continue;
    const Chunk3DS faceList = mesh.FindChunk(kChunkFaceList);
    if (faceList.IsEmpty()) continue;
    std::vector<Vec3d> vertices;
    for (const Vec3f& p : mesh.FindChunk(kChunkVertexList).GetVertices()) vertices.push_back(ToVec3d(p));
    std::vector<Vec2d> texCoords;
    for (const Vec2f& t : mesh.FindChunk(kChunkMappingCoords).GetTexCoords()) texCoords.emplace_back(t.u, t.v);
    // A corner number outside a list names nothing of it.
    auto corner = [&](uint16_t k) {
      return CornerIdx{NamesEntry(k, vertices.size()) ? k : kNoVertex, -1, NamesEntry(k, texCoords.size()) ? k : -1};
    };
    FaceList faces;
    for (const ChunkFace3DS& f : faceList.GetFaces()) faces.push_back({corner(f.a), corner(f.b), corner(f.c)});
    Gons part;
    auto close = [&](const FaceList& partFaces) {
      part.SetVertices(vertices);
      part.SetTexCoords(texCoords);
      part.SetFaces(partFaces);
      const bool kept = !part.faces.empty();
      if (lean) DropNonFiniteFaces(part);
      PackLinear(part);
      if (!lean) CalcNormal(part, 30);
      if (kept) model.push_back(part);
    };
    std::vector<bool> named(faces.size(), false);
    for (int g = 0; g < faceList.ChildCount(); ++g) {
      const Chunk3DS group = faceList.GetChild(g);
      if (!group.IsId(kChunkMeshMatGroup)) continue;
      FaceList groupFaces;
      for (uint16_t n : group.GetFaceNumbers())
        if (n < faces.size()) {
          groupFaces.push_back(faces[n]);
          named[n] = true;
        }
      for (const GonsMtl& m : materials)
        if (m.GetName() == group.GetName()) {
          part.Assign(m);
          break;
        }
      close(groupFaces);
    }
    FaceList rest;
    for (size_t n = 0; n < faces.size(); ++n)
      if (!named[n]) rest.push_back(faces[n]);
    part.Assign(Gons().GetMtl());
    close(rest);
  }
  return model;
}

Chunk3DS RandomFile(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto number = [&] {
    static const float numbers[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, 0.75f};
    return pick(0, 80) == 0 ? NAN : numbers[pick(0, 5)];
  };
  static const char* names[] = {"a", "b", "x", ""};
  std::vector<Chunk3DS> edit = {Material("a", 0x112233, "a.png"), Material("b", 0x445566), Material("a", 0x778899)};
  for (int o = pick(1, 3); o > 0; --o) {
    std::vector<Vec3f> vertices(size_t(pick(0, 12)));
    for (Vec3f& v : vertices) v = Vec3f(number(), number(), number());
    std::vector<Vec2f> map(size_t(pick(0, 12)));
    for (Vec2f& t : map) t = Vec2f{number(), number()};
    std::vector<ChunkFace3DS> faces(size_t(pick(0, 20)));
    for (ChunkFace3DS& f : faces)
      f = {uint16_t(pick(0, 15)), uint16_t(pick(0, 15)), uint16_t(pick(0, 15)), uint16_t(pick(0, 7))};
    std::vector<Chunk3DS> groups;
    for (int g = pick(0, 4); g > 0; --g) {
      std::vector<uint16_t> numbers(size_t(pick(0, 10)));
      for (uint16_t& n : numbers) n = uint16_t(pick(0, 25));
      groups.push_back(Group(names[pick(0, 3)], numbers));
    }
    edit.push_back(Object("o", vertices, map, faces, groups, pick(0, 4) != 0));
  }
  return File(edit);
}

void ExpectSameParts(const GonsA& a, const GonsA& b, uint32_t seed) {
  ASSERT_EQ(a.size(), b.size()) << seed;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(SameBits(a[i].vertices, b[i].vertices)) << seed << " part " << i;
    EXPECT_TRUE(SameBits(a[i].normals, b[i].normals)) << seed << " part " << i;
    EXPECT_TRUE(SameBits(a[i].texCoords, b[i].texCoords)) << seed << " part " << i;
    EXPECT_EQ(a[i].faces, b[i].faces) << seed << " part " << i;
    EXPECT_EQ(a[i].ToString(), b[i].ToString()) << seed << " part " << i;
  }
}

TEST(Model3DSTest, PartsFromTheValuesUsedEqualPartsFromAllValues) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    const Chunk3DS file = RandomFile(seed);
    ExpectSameParts(ThreeDS_ToGonsA(file), LiteralToGonsA(file), seed);
  }
}

// The conversion's road: lean parts, the faces of values that are not
// finite dropped, then packed. Values of the same bits are taken once while
// reading; equal values of other bits (0.0 and -0.0) are left to the pack,
// which keeps the one the first face left names: taking them once would keep
// the one a dropped face named first.
TEST(Model3DSTest, LeanPartsPackAsTheFullOnesAfterFacesAreDropped) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    const Chunk3DS file = RandomFile(seed);
    const Chunk3DS& edit = file.children[0];
    ThreeDS_ModelMaker maker(Materials3DS(edit), edit.children.size(), /*lean=*/true);
    for (const Chunk3DS& child : edit.children) maker.AddObject(child);
    GonsA lean = maker.Take();
    for (Gons& part : lean) {
      EXPECT_TRUE(part.normals.empty()) << seed;
      DropNonFiniteFaces(part);
    }
    ExpectSameParts(PackAll(std::move(lean)), LiteralToGonsA(file, /*lean=*/true), seed);
    if (HasFailure()) return;
  }
}

TEST(Model3DSTest, PartsFromTheValuesUsedOnALargerObject) {
  // A 100 x 100 grid whose vertices repeat and whose groups share faces.
  std::vector<Vec3f> vertices;
  std::vector<Vec2f> map;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      vertices.emplace_back(float(x % 37), float(y), float((x * y) % 5));
      map.push_back({float(x) / 99, float(y) / 99});
    }
  std::vector<ChunkFace3DS> faces;
  for (int y = 0; y < 99; ++y)
    for (int x = 0; x < 99; ++x) {
      const auto a = uint16_t(y * 100 + x);
      faces.push_back({a, uint16_t(a + 1), uint16_t(a + 101), 0});
      faces.push_back({a, uint16_t(a + 101), uint16_t(a + 100), 0});
    }
  std::vector<uint16_t> even, all;
  for (size_t i = 0; i < faces.size(); ++i) {
    if (i % 2 == 0) even.push_back(uint16_t(i));
    all.push_back(uint16_t(faces.size() - 1 - i));
  }
  const Chunk3DS file = File({Material("a", 0x123456), Object("grid", vertices, map, faces, {Group("a", even), Group("b", all)})});
  ExpectSameParts(ThreeDS_ToGonsA(file), LiteralToGonsA(file), 0);
}

// The same model from the bytes as from a tree built by hand.
TEST(Model3DSTest, BytesAndTreeGiveTheSameModel) {
  const std::string mesh = threeds::VertexListChunk({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                           threeds::MapListChunk({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
                           threeds::FaceListChunk({{0, 1, 2}, {0, 2, 3}}, {{"a", {1}}, {"b", {0, 1}}});
  const Chunk3DS fromBytes = ParseMain3DS(threeds::ToBytes(
      threeds::Main(threeds::Edit(threeds::Material("a", 0x56, 0x34, 0x12, "t.png") + threeds::Material("b", 1, 2, 3) +
                         threeds::Object("square", mesh)))));
  const Chunk3DS byHand = File({Material("a", 0x123456, "t.png"), Material("b", 0x030201),
                                Object("square", kSquare, kSquareMap, kTwoTriangles, {Group("a", {1}), Group("b", {0, 1})})});
  ExpectSameParts(ThreeDS_ToGonsA(fromBytes), ThreeDS_ToGonsA(byHand), 0);
}

}  // namespace
