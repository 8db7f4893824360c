// Every reader that reads lines ends each line at CR LF, LF or a lone CR,
// whatever the other lines of the file end with: a file whose line ends are
// mixed reads to the model of the same file with LF alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "meshpage/readers_text/ac3d.h"
#include "meshpage/readers_text/mqo.h"
#include "meshpage/readers_text/obj.h"
#include "meshpage/readers_text/ply.h"
#include "meshpage/readers_text/qpl.h"
#include "meshpage/readers_text/stl.h"
#include "meshpage/readers_text/vrml.h"
#include "tests/support/read_file.h"
#include "tests/support/scratch.h"

namespace {

// One file of a fixture, written with LF; `mixed`: its line ends are the ones
// rewritten.
struct File {
  std::string name;
  std::string text;
  bool mixed = true;
};

// faces and lines are totals over all parts of the LF read; colors lists the part colours in model
// order and is checked only when not empty. In these fixtures red is 0x0000FF and blue 0xFF0000.
struct Case {
  const char* what;
  ReaderEntry read;
  std::vector<File> files;  // the first is the model file
  size_t faces, lines;      // what the file holds
  std::vector<int32_t> colors;  // of the parts, where the file gives them
};

// The text with the k-th line end (each LF) written as end(k).
std::string WithEnds(const std::string& text, const std::function<std::string(size_t)>& end) {
  // k counts LFs from 0 over the whole text, so end(k) can single out one line end; every other
  // character is copied as it is.
  std::string out;
  size_t k = 0;
  for (char c : text) {
    if (c == '\n') out += end(k++);
    else out += c;
  }
  return out;
}

// Everything the model holds, values to the bit.
std::string Describe(const GonsA& model) {
  // %a keeps each double exact, and each face corner shows its vertex/texCoord/normal indices, so
  // any difference in what was read changes this text.
  std::string out;
  char buf[128];
  for (const Gons& part : model) {
    std::snprintf(buf, sizeof buf, "part '%s' colour %08x texture '%s'\n", part.name.c_str(),
                  static_cast<unsigned>(part.color), part.texture.c_str());
    out += buf;
    for (const Vec3d& v : part.vertices) {
      std::snprintf(buf, sizeof buf, "v %a %a %a\n", v.x, v.y, v.z);
      out += buf;
    }
    for (const Vec3d& n : part.normals) {
      std::snprintf(buf, sizeof buf, "vn %a %a %a\n", n.x, n.y, n.z);
      out += buf;
    }
    for (const Vec2d& t : part.texCoords) {
      std::snprintf(buf, sizeof buf, "vt %a %a\n", t.u, t.v);
      out += buf;
    }
    for (const Face& face : part.faces) {
      out += "f";
      for (const CornerIdx& c : face) out += " " + std::to_string(c.vertex) + "/" + std::to_string(c.texCoord) + "/" +
                                          std::to_string(c.normal);
      out += "\n";
    }
    for (const Polyline& line : part.lines) {
      out += "l";
      for (int32_t i : line) out += " " + std::to_string(i);
      out += "\n";
    }
  }
  return out;
}

const std::string kMtl = "# two colours\nnewmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";
// Red colours face 1 2 3 and blue face 1 3 4, plus one line: two faces and one line, as the OBJ
// cases expect.
const std::string kObj =
    "# a square of two colours\nmtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl red\nf 1 2 3\n"
    "usemtl blue\nf 1 3 4\nl 1 2\n";

std::vector<Case> Cases() {
  // The OBJ case mixes the line ends of both files; the MTL case leaves the .obj with LF and mixes
  // only m.mtl.
  return {
      {"OBJ", OBJ_ToGonsA, {{"m.obj", kObj}, {"m.mtl", kMtl}}, 2, 1, {0x0000FF, 0xFF0000}},
      {"MTL", OBJ_ToGonsA, {{"m.obj", kObj, false}, {"m.mtl", kMtl}}, 2, 1, {0x0000FF, 0xFF0000}},
      {".qmo",
       OBJ_ToGonsA,
       {{"m.qmo",
         "# written by meshpage\nmtllib m.qmo\nnewmtl red\nKd 1.000000000000000 0.000000000000000 0.000000000000000\n"
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nusemtl red\ng red\nf 1//1 2//1 3//1\n"}},
       1,
       0,
       {0x0000FF}},
      {"STL",
       STL_FileToGonsA,
       {{"m.stl",
         "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nendloop\nendfacet\n"
         "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n"}},
       2,
       0,
       {}},
      {"PLY",
       PLY_ToGonsA,
       {{"m.ply",
         "ply\nformat ascii 1.0\ncomment a square\nelement vertex 4\nproperty float x\nproperty float y\n"
         "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n"
         "1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n"}},
       2,
       0,
       {}},
      {"VRML",
       WRL_ToGonsA,
       {{"m.wrl",
         "#VRML V2.0 utf8\n# a square\nShape {\nappearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
         "geometry IndexedFaceSet {\ncoord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } # corners\n"
         "coordIndex [ 0 1 2 -1,\n0 2 3 -1 ]\n}\n}\n"}},
       2,
       0,
       {0x0000FF}},
      {"AC3D",
       AC3D_ToGonsA,
       {{"m.ac",
         "AC3Db\nMATERIAL \"red\" rgb 1 0 0  amb 0 0 0  emis 0 0 0  spec 0 0 0  shi 1  trans 0\nOBJECT world\n"
         "kids 1\nOBJECT poly\nname \"square\"\nnumvert 4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\nnumsurf 2\nSURF 0x10\nmat 0\n"
         "refs 3\n0 0 0\n1 0 0\n2 0 0\nSURF 0x10\nmat 0\nrefs 3\n0 0 0\n2 0 0\n3 0 0\nkids 0\n"}},
       2,
       0,
       {0x0000FF}},
      {"MQO",
       MQO_ToGonsA,
       {{"m.mqo",
         "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 2 {\n\"a\" col(1 0 0 1)\n\"b\" col(0 0 1 1)\n}\n"
         "Object \"o\" {\nvertex 4 {\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n}\nface 2 {\n3 V(0 1 2) M(0)\n3 V(0 2 3) M(1)\n}\n"
         "}\nEof\n"}},
       2,
       0,
       {}},
      {"qpl",
       QPL_FileToGonsA,
       {{"m.qpl", "# polygons and a polyline\nF\n0,0,0\n1,0,0\n1,1,0\n# next\n0,0,0\n1,1,0\n0,1,0\nL\n0,0,1\n1,1,1\n"}},
       2,
       1,
       {}},
  };
}

struct Totals {
  size_t faces = 0, lines = 0;
  std::vector<int32_t> colors;
};

Totals Count(const GonsA& model) {
  Totals t;
  for (const Gons& part : model) {
    t.faces += part.faces.size();
    t.lines += part.lines.size();
    t.colors.push_back(part.color);
  }
  return t;
}

TEST(LineEndsTest, MixedLineEndsReadAsLfAlone) {
  const std::function<std::string(size_t)> lf = [](size_t) { return "\n"; };
  for (const Case& c : Cases()) {
    // Each case gets a fresh scratch, and its files are rewritten before every read.
    testsupport::Scratch scratch;
    auto read = [&](const std::function<std::string(size_t)>& end) {
      // Files not marked mixed are written as given, with LF only.
      for (const File& f : c.files) scratch.Write(f.name, f.mixed ? WithEnds(f.text, end) : f.text);
      return testsupport::ReadFile(c.read, scratch.Join(c.files[0].name));
    };
    const GonsA plain = read(lf);
    const Totals totals = Count(plain);
    EXPECT_EQ(totals.faces, c.faces) << c.what;
    EXPECT_EQ(totals.lines, c.lines) << c.what;
    if (!c.colors.empty()) {
      EXPECT_EQ(totals.colors, c.colors) << c.what;
    }
    const std::string expected = Describe(plain);
    size_t ends = 0;
    for (const File& f : c.files) {
      // Fixtures may hold no empty line: a CR at one line end followed by the LF of the next would
      // read as a single CR LF, leaving one line end fewer.
      ASSERT_EQ(f.text.find("\n\n"), std::string::npos) << "a lone CR before an empty LF line would be CR LF";
      ASSERT_EQ(f.text.find('\r'), std::string::npos);
      // ends is the largest LF count among the mixed files, so `one` reaches every line end of the
      // longest file; in a shorter file, a `one` past its count leaves all its ends of the base
      // kind.
      if (f.mixed) ends = std::max(ends, static_cast<size_t>(std::count(f.text.begin(), f.text.end(), '\n')));
    }
    const struct {
      const char* what;
      std::function<std::string(size_t, size_t)> end;  // (line end, the one singled out)
    } ways[] = {
        {"one CR LF among LF", [](size_t k, size_t one) { return k == one ? "\r\n" : "\n"; }},
        {"one LF among CR LF", [](size_t k, size_t one) { return k == one ? "\n" : "\r\n"; }},
        {"one CR among LF", [](size_t k, size_t one) { return k == one ? "\r" : "\n"; }},
        {"one LF among CR", [](size_t k, size_t one) { return k == one ? "\n" : "\r"; }},
        {"LF, CR LF and CR in turn", [](size_t k, size_t one) {
           // (k + one) % 3 shifts where the cycle starts; e.g. with one=1, ends 0, 1 and 2 get CR
           // LF, CR and LF.
           const char* kinds[] = {"\n", "\r\n", "\r"};
           return kinds[(k + one) % 3];
         }},
    };
    // Each format says how many of its mixed files read otherwise, and the first.
    size_t differing = 0;
    std::string first;
    auto expectSame = [&](const GonsA& mixed, const std::string& how) {
      if (Describe(mixed) == expected) return;
      if (differing++ == 0) first = how + ":\n" + Describe(mixed);
    };
    for (const auto& way : ways)
      for (size_t one = 0; one < ends; ++one)
        expectSame(read([&](size_t k) { return way.end(k, one); }), way.what + (", line end " + std::to_string(one)));
    // Every end CR alone, and then every end CR LF, each against the LF reading.
    expectSame(read([](size_t) { return "\r"; }), "CR alone");
    expectSame(read([](size_t) { return "\r\n"; }), "CR LF alone");
    EXPECT_EQ(differing, 0u) << c.what << ", first " << first << "\ninstead of\n" << expected;
  }
}

}  // namespace
