// The 3DS, VRML, AC3D and MQO readers read for the conversion (which packs
// and makes every normal afresh) leave out their normals (3DS its packing
// too): the conversion's steps must then give the same box and write the same
// OBJ bytes as from the model read in full. Their long lists are read in
// blocks on several threads: the same model on any number of threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_bin/reader_3ds.h"
#include "meshpage/readers_text/ac3d.h"
#include "meshpage/readers_text/mqo.h"
#include "meshpage/readers_text/vrml.h"
#include "tests/meshpage/model/model_fixtures.h"
#include "tests/meshpage/readers_bin/chunk_bytes_3ds.h"
#include "tests/meshpage/readers_text/converted_obj.h"
#include "tests/support/scratch.h"

namespace {

using Reader = ReaderEntry;

// The reader on the file, with the options.
GonsA ReadWith(Reader read, const Text& path, const ReadOptions& options) {
  // Each call opens the path anew, so one file can be read several times in a test, as the lean
  // and full comparisons and the thread comparisons do.
  ModelSource source(path);
  return read(ReadContext(source, nullptr, 0, options));
}

// The conversion after the reader: the box, then the OBJ text.
std::string Converted(Reader read, const Text& path, bool normalsRedone, const testsupport::Scratch& scratch) {
  // The lean read is normalsRedone true; the full read, with false, is the reference that the lean
  // read must match after conversion.
  GonsA model = ReadWith(read, path, ReadOptions{.normalsRedone = normalsRedone});
  if (normalsRedone) {
    // Only the lean read is checked for this: every part must come back without normals, because
    // the conversion makes them afresh; the full read may keep them.
    for (const Gons& part : model) EXPECT_TRUE(part.normals.empty());
  }
  // The box is taken from the model as read, before any packing, so the two reads are also
  // compared on their raw positions and not only on the OBJ bytes.
  const Box3d box = GetBox(model);
  char corners[200];
  // %a prints each double in hex floating form, exact to the bit, so 0 and -0, or values one unit
  // apart in the last place, give different text and fail the comparison; six such values fit well
  // within 200 chars.
  std::snprintf(corners, sizeof corners, "box %a %a %a %a %a %a\n", box.min.x, box.min.y, box.min.z, box.max.x,
                box.max.y, box.max.z);
  // The box line is put in front of the OBJ text so one EXPECT_EQ covers both; the model is moved
  // because ConvertedObj takes it by value and packs it.
  return corners + testsupport::ConvertedObj(std::move(model), scratch);
}

// One fixture: a label streamed into failure messages, the scratch file name (its extension set
// per format), the file's bytes and the reader entry to call on it.
struct Case {
  const char* what;
  const char* file;
  std::string text;
  Reader read;
};

// One red shape with `points` and `index` pasted in verbatim, so the caller writes its own commas
// or spaces; `rest` goes inside the IndexedFaceSet after coordIndex, as the texture case uses it.
std::string Vrml2(const std::string& points, const std::string& index, const std::string& rest = "") {
  return "#VRML V2.0 utf8\nShape { appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
         "geometry IndexedFaceSet { coord Coordinate { point [ " +
         points + " ] }\ncoordIndex [ " + index + " ] " + rest + " } }\n";
}

// One poly kid under world, at loc 1 -0 0; numvert takes `count`, while numsurf is always written
// as 99999999 and does not follow the surfaces passed; `vertices` and `surfaces` must end each
// line with a newline.
std::string Ac3d(const std::string& vertices, int count, const std::string& surfaces) {
  return "AC3Db\nMATERIAL \"m\" rgb 1 0 0 amb 0 0 0 emis 0 0 0 spec 0 0 0 shi 1 trans 0\nOBJECT world\nkids 1\n"
         "OBJECT poly\nname \"p\"\nloc 1 -0 0\nnumvert " +
         std::to_string(count) + "\n" + vertices + "numsurf 99999999\n" + surfaces + "kids 0\n";
}

// Materials a and b are indices 0 and 1; the vertex and face headers always say 9, whatever is
// passed; each vertex and face line must end with a newline.
std::string Mqo(const std::string& vertices, const std::string& faces) {
  return "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 2 {\n\"a\" col(1 0 0 1)\n\"b\" col(0 0 1 1)\n}\n"
         "Object \"o\" {\nvertex 9 {\n" +
         vertices + "}\nface 9 {\n" + faces + "}\n}\nEof\n";
}

// Binary 3DS chunks from the threeds helpers: materials a and b, then one object with its vertex
// list, three map coordinates, and the faces with the groups as given.
std::string ThreeDs(const std::vector<std::vector<float>>& points, const std::vector<threeds::Triangle>& faces,
                    const std::vector<threeds::Group>& groups) {
  using namespace threeds;
  return Main(Edit(Material("a", 255, 0, 0) + Material("b", 0, 0, 255) +
                   Object("o", VertexListChunk(points) + MapListChunk({{0, 0}, {1, 0}, {0, 1}}) +
                                   FaceListChunk(faces, groups))));
}

TEST(LeanReadersTest, ConversionWritesTheSameWithoutTheReadersNormals) {
  testsupport::Scratch scratch;
  // Points 0 and 4 are both 0 0 0 and point 5 is -0 0 -0; point 6 (5 5 5) is named by no index of
  // the first case, which uses only 0 to 5.
  const std::string points = "0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 0, -0 0 -0, 5 5 5";
  // Several cases reach past their lists: the second uses index 7 with seven points (0 to 6); the
  // texture case uses texCoordIndex 9 with three points; the AC3D and MQO cases use vertex 9; the
  // 3DS case uses 9 with five vertices.
  const Case cases[] = {
      {"VRML 2, duplicate and -0 points, an unused point", "a.wrl", Vrml2(points, "0 1 2 -1 5 2 3 -1 4 1 2 -1"),
       WRL_ToGonsA},
      {"VRML 2, indices outside, a packed part", "b.wrl", Vrml2("0 0 0 1 0 0 0 1 0 9 9 9 8 8 8 7 7 7 6 6 6",
                                                                "0 1 2 -1 0 7 2 -1"),
       WRL_ToGonsA},
      {"VRML 2, texture coordinates and indices", "c.wrl",
       Vrml2("0 0 0 1 0 0 1 1 0", "0 1 2 -1 2 1 0 -1",
             "texCoord TextureCoordinate { point [ 0 0 1 0 1 1 ] } texCoordIndex [ 0 1 2 -1 2 9 0 -1 ]"),
       WRL_ToGonsA},
      {"VRML 2, huge and infinite points", "d.wrl", Vrml2("1e308 0 0 -1e308 1 0 1e999 1 1 0 0 1", "0 1 2 -1 0 1 3 -1"),
       WRL_ToGonsA},
      {"VRML 1 merged", "e.wrl",
       "#VRML V1.0 ascii\n# VELKARN\nSeparator { Material { diffuseColor 0 1 0 } Coordinate3 { point [ 0 0 0, 1 0 0, "
       "0 1 0, 0 0 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 3, 1, 2, -1 ] } }\n"
       "Separator { Material { diffuseColor 0 0 1 } Coordinate3 { point [ 0 0 1, 1 0 1, 0 1 1 ] } IndexedFaceSet { "
       "coordIndex [ 0, 1, 2, -1 ] } }\n",
       WRL_ToGonsA},
      {"AC3D, polygons, a strip, a line, duplicate vertices", "a.ac",
       Ac3d("0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 0\n-0 0 0\n", 6,
            "SURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 1 0\n2 1 1\n"
            "SURF 0x14\nmat 0\nrefs 5\n0 0 0\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n"
            "SURF 0x12\nmat 0\nrefs 2\n0 0 0\n1 0 0\nSURF 0x10\nmat 7\nrefs 4\n5 0 0\n1 0 0\n2 0 0\n9 0 0\n"),
       AC3D_ToGonsA},
      {"AC3D, a surface whose refs come twice, unused vertices", "b.ac",
       Ac3d("0 0 0\n1 0 0\n1 1 0\n0 1 0\n7 7 7\n", 5,
            "SURF 0x10\nrefs 2\n0 0 0\n1 0 0\nrefs 3\n2 0.5 0.5\n1 0 1\n0 1 1\nSURF 0x10\nrefs 0\n"),
       AC3D_ToGonsA},
      {"AC3D, every corner at one texture coordinate: polygons, strips, a line", "c.ac",
       Ac3d("0 0 0\n1 0 0\n1 1 0\n0 1 0\n", 4,
            "SURF 0x10\nmat 0\nrefs 3\n0 0.5 0.25\n1 0.5 0.25\n2 0.5 0.25\n"
            "SURF 0x14\nrefs 4\n0 0.5 0.25\n1 0.5 0.25\n2 0.5 0.25\n3 0.5 0.25\n"
            "SURF 0x14\nrefs 2\n0 0.5 0.25\n1 0.5 0.25\nSURF 0x12\nrefs 2\n3 0.5 0.25\n1 0.5 0.25\n"
            "SURF 0x10\nrefs 3\n3 0.5 0.25\n9 0.5 0.25\n2 0.5 0.25\n"),
       AC3D_ToGonsA},
      {"AC3D, one texture coordinate in line surfaces only", "d.ac",
       Ac3d("0 0 0\n1 0 0\n1 1 0\n", 3, "SURF 0x12\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nSURF 0x11\nrefs 2\n0 0 0\n1 0 0\n"),
       AC3D_ToGonsA},
      {"AC3D, one texture coordinate written two ways, one not finite", "e.ac",
       Ac3d("0 0 0\n1 0 0\n1 1 0\n0 1 0\n", 4,
            "SURF 0x10\nrefs 3\n0 0 0\n1 0.0 0\n2 -0 0\nSURF 0x10\nrefs 3\n0 1e999 0\n1 0 0\n3 0 0\n"),
       AC3D_ToGonsA},
      {"AC3D, one texture coordinate not finite", "f.ac",
       Ac3d("0 0 0\n1 0 0\n1 1 0\n", 3, "SURF 0x10\nrefs 3\n0 nan 1\n1 nan 1\n2 nan 1\n"), AC3D_ToGonsA},
      {"AC3D, two objects and a kid, one at one texture coordinate", "g.ac",
       "AC3Db\nMATERIAL \"m\" rgb 1 0 0 amb 0 0 0 emis 0 0 0 spec 0 0 0 shi 1 trans 0\nOBJECT world\nkids 2\n"
       "OBJECT poly\nname \"a\"\nnumvert 3\n0 0 0\n1 0 0\n1 1 0\nnumsurf 1\nSURF 0x10\nmat 0\nrefs 3\n0 1 1\n"
       "1 1 1\n2 1 1\nkids 1\nOBJECT poly\nname \"kid\"\nloc 0 0 1\nnumvert 3\n0 0 0\n1 0 0\n1 1 0\n"
       "numsurf 1\nSURF 0x10\nrefs 3\n0 0 0\n1 1 0\n2 1 1\nkids 0\nOBJECT poly\nname \"b\"\nnumvert 2\n0 0 0\n"
       "1 0 0\nnumsurf 2\nSURF 0x10\nrefs 3\n0 0 0\n1 0 0\n0 0 0\nSURF 0x10\nrefs 3\n1 0 0\n0 0 0\n1 0 0\nkids 0\n",
       AC3D_ToGonsA},
      {"MQO, two materials, no material, a face outside", "a.mqo",
       Mqo("0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 0\n-0 0 0\n",
           "3 V(0 1 2) M(0) UV(0 0 1 0 1 1)\n3 V(2 3 0) M(1)\n4 V(0 1 2 3) M(5)\n3 V(0 1 9) M(0)\n3 V(4 5 1) M(0)\n"),
       MQO_ToGonsA},
      {"3DS, two groups and the rest, a stray vertex number", "a.3ds",
       ThreeDs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {-0.0f, 0, 0}},
               {{0, 1, 2}, {3, 1, 2}, {4, 1, 9}, {2, 1, 0}}, {{"a", {0, 2}}, {"b", {1, 1}}}),
       ThreeDS_FileToGonsA},
      {"3DS, no groups", "b.3ds", ThreeDs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 0}}, {}),
       ThreeDS_FileToGonsA},
  };
  for (const Case& c : cases) {
    // Each case writes to its own file name, and both conversions then read that one file.
    scratch.Write(c.file, c.text);
    const Text path = scratch.Join(c.file);
    // The lean conversion (true) must equal the full one (false) byte for byte; c.what names the
    // case that failed.
    EXPECT_EQ(Converted(c.read, path, true, scratch), Converted(c.read, path, false, scratch)) << c.what;
  }
}

// A long shape (its lists read in blocks) gives the same model to the bit on
// one, two and eight threads.
TEST(LeanReadersTest, LongShapesReadTheSameOnOneTwoAndEightThreads) {
  testsupport::Scratch scratch;
  std::string points, index, mqoVertices, mqoFaces, acSurfaces;
  // A 300 by 300 grid of squares: 301 * 301 = 90601 points and 300 * 300 = 90000 triangles, long
  // enough for the lists to be read in blocks.
  const int side = 300;
  for (int y = 0; y <= side; ++y)
    for (int x = 0; x <= side; ++x) {
      // The height is (x*y) mod 7 plus .5, so no height is a whole number; e.g. x=3, y=5 gives 15
      // % 7 = 1 and "3 5 1.5".
      const std::string p = std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * y) % 7) + ".5";
      // The VRML list takes a comma after each point; the MQO and AC3D lists take one point per
      // line.
      points += p + ",\n";
      mqoVertices += p + "\n";
    }
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // a is the point at (x, y), b the next one in its row and c the one above it in the next
      // row; e.g. x=0, y=1 gives a=301, b=302, c=602.
      const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1;
      index += std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", -1,\n";
      // Every seventh column gets surface flags 0x14 instead of 0x10, and the three corners of a
      // triangle carry different texture coordinates, so blocks meet mixed surfaces.
      acSurfaces += std::string(x % 7 == 0 ? "SURF 0x14" : "SURF 0x10") + "\nmat 0\nrefs 3\n" + std::to_string(a) +
                    " 0 1\n" + std::to_string(b) + " 1 0.5\n" + std::to_string(c) + " 0.25 1\n";
      // The material cycles 0, 1, 2 by column, and M(2) lies past the two declared materials; UV
      // is given only on every fifth column, so faces with and without texture coordinates
      // alternate within a row.
      mqoFaces += "3 V(" + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + ") M(" +
                  std::to_string(x % 3) + ")" + (x % 5 == 0 ? " UV(0 0 1 0.5 1 1)\n" : "\n");
    }
  scratch.Write("long.wrl", Vrml2(points, index));
  scratch.Write("long.mqo", Mqo(mqoVertices, mqoFaces));
  // The AC3D file reuses the MQO vertex lines, with a count equal to the grid's 90601 points.
  scratch.Write("long.ac", Ac3d(mqoVertices, (side + 1) * (side + 1), acSurfaces));
  // Every corner at one texture coordinate: one entry for them all when read for the conversion.
  std::string sharedSurfaces;
  // Each ref line, which is the only kind starting with a digit, keeps its vertex number and gets
  // texture coordinate 0 0; SURF, mat and refs lines pass through unchanged. For example, "302 1
  // 0.5" becomes "302 0 0".
  for (size_t at = 0, end; (end = acSurfaces.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = acSurfaces.substr(at, end - at);
    sharedSurfaces += (line[0] >= '0' && line[0] <= '9' ? line.substr(0, line.find(' ')) + " 0 0" : line) + "\n";
  }
  scratch.Write("shared.ac", Ac3d(mqoVertices, (side + 1) * (side + 1), sharedSurfaces));
  const std::pair<const char*, Reader> files[] = {{"long.wrl", WRL_ToGonsA},
                                                  {"long.mqo", MQO_ToGonsA},
                                                  {"long.ac", AC3D_ToGonsA},
                                                  {"shared.ac", AC3D_ToGonsA}};
  for (const auto& [file, reader] : files)
    for (const bool lean : {false, true}) {
      const ReadOptions options{.normalsRedone = lean};
      // The worker count is set before every read, so each read runs on the count it is meant to
      // test.
      SetWorkerThreads(1);
      const GonsA single = ReadWith(reader, scratch.Join(file), options);
      // An empty reference would let the size and geometry checks below pass with nothing
      // compared.
      ASSERT_FALSE(single.empty()) << file;
      for (int threads : {2, 8}) {
        SCOPED_TRACE(testing::Message() << file << ", " << threads << " threads, lean " << lean);
        SetWorkerThreads(threads);
        const GonsA model = ReadWith(reader, scratch.Join(file), options);
        ASSERT_EQ(model.size(), single.size());
        // Parts are compared by position, so the blocks must come together in the same order
        // whatever the thread count.
        for (size_t i = 0; i < model.size(); ++i) ExpectSameGeometry(model[i], single[i]);
      }
    }
  // The shared entry is the conversion's own packing, done while reading.
  for (const char* file : {"long.ac", "shared.ac"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Converted(AC3D_ToGonsA, scratch.Join(file), true, scratch),
              Converted(AC3D_ToGonsA, scratch.Join(file), false, scratch));
  }
  // The whole object must come as one part whose texCoords list has a single element, however many
  // corners point at it.
  const GonsA shared = ReadWith(AC3D_ToGonsA, scratch.Join("shared.ac"), ReadOptions{.normalsRedone = true});
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].texCoords.size(), 1u);
  // The worker setting is put back to 0 so that later tests in the process do not read on 8
  // threads.
  SetWorkerThreads(0);
}

}  // namespace
