// The OBJ reader's block reading and its lean reading for the conversion:
// both must give what the plain reading in one piece gives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "meshpage/io/read_context.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_text/obj.h"
#include "meshpage/readers_text/obj_materials.h"
#include "platform/clock.h"
#include "tests/meshpage/readers_text/converted_obj.h"
#include "tests/support/meshpage/obj_reference.h"
#include "tests/support/scratch.h"
#include "tests/support/read_file.h"

namespace {

constexpr size_t kOneBlock = SIZE_MAX;

// A random OBJ text with the awkward cases: relative and out-of-range
// indices, corners with missing pieces, faces before their vertices, part
// breaks of every kind (repeated names too), polylines, numbers that are no
// numbers or not finite, quoted lines, blank and comment lines, material
// lines, lines that go on in the next, and LF, CR LF, CR or mixed line ends.
// With breakHeavy, most lines are part breaks from a few names, in runs.
std::string RandomObj(uint32_t seed, int lineCount, bool breakHeavy = false) {
  std::mt19937 rng(seed);
  const bool quotes = seed % 3 != 0;  // texts without any are cut by another road
  auto pick = [&](auto const& list) { return list[rng() % std::size(list)]; };
  auto chance = [&](double p) { return static_cast<double>(rng() % 1000) < p * 1000; };
  int nv = 0, nn = 0, nt = 0;
  auto index = [&](int n) {
    const uint32_t c = rng() % 20;
    if (c < 2) return std::to_string(-static_cast<int>(rng() % (n + 2)) - 1);
    if (c < 3) return std::string(pick(std::vector<const char*>{"0", "999999999", "-999999999", "2147483648"}));
    return std::to_string(1 + static_cast<int>(rng() % (n + 2)));  // now and then one past the end
  };
  auto number = [&]() -> std::string {
    if (chance(0.03)) return pick(std::vector<const char*>{"nan", "inf", "-inf", "1e400", "-0", "x", "1e-400"});
    if (chance(0.5)) return pick(std::vector<const char*>{"0", "1", "-1", "0.5", "2"});
    return std::to_string(static_cast<int>(rng() % 10001) - 5000) + "e-3";
  };

  std::vector<std::string> lines;
  if (chance(0.3)) lines.push_back(chance(0.5) ? "mtllib lib.mtl" : "mtllib nosuch.mtl");
  for (int k = 0, n = chance(0.4) ? 1 + static_cast<int>(rng() % 3) : 0; k < n; ++k) {
    lines.push_back("newmtl m" + std::to_string(k));
    if (chance(0.7)) lines.push_back("Kd " + number() + " 0.5 " + number());
  }
  for (int i = 0; i < lineCount; ++i) {
    if (breakHeavy && chance(0.7)) {
      lines.push_back(pick(std::vector<const char*>{"g a", "g b", "g", "o a", "o b", "usemtl m0", "usemtl red",
                                                    "usemtl nosuch", "g a", "g a"}));
      continue;
    }
    const uint32_t c = rng() % 100;
    if (c < 30) {
      lines.push_back("v " + number() + " " + number() + " " + number());
      ++nv;
    } else if (c < 35) {
      lines.push_back("vn " + number() + " " + number() + " " + number());
      ++nn;
    } else if (c < 40) {
      lines.push_back("vt " + number() + " " + number());
      ++nt;
    } else if (c < 66) {
      std::string f = "f";
      const int corners = pick(std::vector<int>{3, 3, 3, 4, 5, 1, 2, 0});
      const uint32_t form = rng() % 6;
      for (int k = 0; k < corners; ++k) {
        const uint32_t g = form == 5 ? rng() % 7 : form;
        f += " ";
        switch (g) {
          case 0: f += index(nv); break;
          case 1: f += index(nv) + "/" + index(nt); break;
          case 2: f += index(nv) + "//" + index(nn); break;
          case 3: f += index(nv) + "/" + index(nt) + "/" + index(nn); break;
          case 4: f += "/" + index(nt) + "/"; break;
          default: f += "//"; break;
        }
      }
      lines.push_back(f);
    } else if (c < 71) {
      std::string l = "l";
      for (int k = 0, n = static_cast<int>(rng() % 6); k < n; ++k) l += " " + index(nv) + (chance(0.5) ? "/" : "");
      lines.push_back(l);
    } else if (c < 75) {
      lines.push_back(std::string("o ") + pick(std::vector<const char*>{"a", "b", "", " c "}));
    } else if (c < 80) {
      lines.push_back(std::string("g ") + pick(std::vector<const char*>{"a", "b", "", "x y"}));
    } else if (c < 84) {
      lines.push_back(std::string("usemtl ") + pick(std::vector<const char*>{"m0", "m1", "red", "", "nosuch"}));
    } else if (c < 90) {
      lines.push_back(pick(std::vector<const char*>{"", "   ", "# v 1 2 3", "#", "\t", "s 1", "vx 1", "usemtl"}));
    } else if (c < 93 && quotes) {
      lines.push_back(pick(std::vector<const char*>{"\"quoted v 1 2 3", "'q\nf 1 2 3' more", "\" runs\non",
                                                    "f \"1 2\" 3", "  v 1 2 3", "\tf -1 -2 -3"}));
    } else {
      lines.push_back("f " + index(nv) + " " + index(nv) + " " + index(nv));
    }
  }
  const uint32_t ends = rng() % 4;
  auto end = [&] {
    const uint32_t e = ends == 3 ? rng() % 3 : ends;
    return e == 0 ? "\n" : e == 1 ? "\r\n" : "\r";
  };
  std::string text;
  for (const std::string& line : lines) {
    // Now and then a line goes on in the next one (or in several).
    if (chance(0.01)) text += std::string("\\") + end();
    if (const size_t blank = line.find(' '); blank != std::string::npos && chance(0.08)) {
      text += line.substr(0, blank) + (chance(0.5) ? " \\" : "\\") + end() + line.substr(blank + 1) + end();
      continue;
    }
    text += line + end();
  }
  if (chance(0.05)) text += "f 1 2 \\";
  if (chance(0.2)) text.resize(text.size() - 1);
  return text;
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void ExpectSameModel(const GonsA& a, const GonsA& b) {
  EXPECT_EQ(a.name, b.name);
  ASSERT_EQ(a.size(), b.size());
  for (size_t p = 0; p < a.size(); ++p) {
    SCOPED_TRACE(testing::Message() << "part " << p);
    EXPECT_EQ(a[p].name, b[p].name);
    EXPECT_EQ(a[p].color, b[p].color);
    EXPECT_EQ(a[p].texture, b[p].texture);
    EXPECT_EQ(a[p].faces, b[p].faces);
    EXPECT_EQ(a[p].lines, b[p].lines);
    EXPECT_TRUE(SameBits(a[p].vertices, b[p].vertices));
    EXPECT_TRUE(SameBits(a[p].normals, b[p].normals));
    EXPECT_TRUE(SameBits(a[p].texCoords, b[p].texCoords));
  }
}

class ObjBlocksTest : public ::testing::Test {
 protected:
  ~ObjBlocksTest() override { SetWorkerThreads(0); }

  std::string Write(const std::string& text, uint32_t seed) {
    scratch_.Write("lib.mtl", seed % 2 ? "newmtl m0\nKd 1 0 0\nmap_Kd tex.png\nnewmtl red\nKd 0 1 0\n" : "");
    scratch_.Write("tex.png", "png");
    scratch_.Write("m.obj", text);
    return scratch_.Join("m.obj");
  }
  static GonsA Read(const std::string& path, bool lean, size_t blockBytes) {
    return ReadObjFile(path, ReadOptions{.normalsRedone = lean}, blockBytes);
  }

  testsupport::Scratch scratch_;
  plat::FakeClock clock_{1700000000, 0};
  plat::ScopedClock scoped_{&clock_};
};

// Runs on several threads: blocks down to one line each, read by 1, 2 and 8
// threads, join into the model of the reading in one block on one thread.
TEST_F(ObjBlocksTest, BlocksOnAnyNumberOfThreadsJoinAsOneReading) {
  for (uint32_t seed = 0; seed < 40; ++seed) {
    const std::string path = Write(RandomObj(seed, 40 + static_cast<int>(seed % 5) * 60), seed);
    for (bool lean : {false, true}) {
      SetWorkerThreads(1);
      const GonsA reference = Read(path, lean, kOneBlock);
      for (int threads : {1, 2, 8}) {
        SetWorkerThreads(threads);
        for (size_t bytes : {size_t{1}, size_t{6}, size_t{50}, size_t{700}}) {
          SCOPED_TRACE(testing::Message() << "seed " << seed << (lean ? " lean" : "") << ", " << threads
                                          << " threads, blocks of " << bytes);
          ExpectSameModel(Read(path, lean, bytes), reference);
          if (HasFailure()) return;
        }
      }
    }
  }
}

// Part breaks with nothing between them are folded as a block is read: the
// reading in one block gives what the reading of one line per block (where
// nothing folds) gives.
TEST_F(ObjBlocksTest, FoldedBreaksReadAsEveryBreak) {
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  auto repeat = [](const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line;
    return out;
  };
  struct Case {
    const char* what;
    std::string text;
    size_t parts;
  } cases[] = {
      {"a group name repeated", tri + "g x\nf 1 2 3\n" + repeat("g x\n", 50) + "f 1 2 3\n", 1},
      {"a new group name among repeats of the old",
       tri + "g x\nf 1 2 3\ng x\ng y\ng x\n" + repeat("g y\ng x\n", 20) + "f 1 2 3\n", 2},
      {"the first group name of the run is new", tri + "g x\nf 1 2 3\ng y\ng x\nf 1 2 3\n", 2},
      {"a material not found, repeated: the last line's colour",
       tri + "usemtl nosuch\nf 1 2 3\n" + repeat("usemtl nosuch\n", 9) + "f 1 2 3\n", 2},
      {"materials between names",
       tri + "o a\nf 1 2 3\no b\ng x\no c\ng y\nusemtl m0\nusemtl red\nusemtl m0\nusemtl nosuch\n"
             "usemtl nosuch\ng\nf 1 2 3\n",
       2},
      {"breaks before any face", "g a\ng b\no c\nusemtl m0\ng a\n" + tri + "f 1 2 3\n", 1},
      {"breaks only", repeat("g x\no y\nusemtl red\n", 30), 0},
  };
  for (uint32_t seed = 0; seed < 2; ++seed) {  // with and without a material library
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", seed " << seed);
      const std::string path = Write(c.text, seed);
      const GonsA everyBreak = Read(path, false, 1);
      ASSERT_EQ(everyBreak.size(), c.parts);
      ExpectSameModel(Read(path, false, kOneBlock), everyBreak);
    }
  }
  for (uint32_t seed = 200; seed < 230; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const std::string path = Write(RandomObj(seed, 60 + static_cast<int>(seed % 3) * 100, true), seed);
    for (bool lean : {false, true}) {
      const GonsA everyBreak = Read(path, lean, 1);
      for (size_t bytes : {size_t{40}, kOneBlock}) ExpectSameModel(Read(path, lean, bytes), everyBreak);
    }
    if (HasFailure()) return;
  }
}

// A relative index counts back from its own line, also when the values it
// counts lie in earlier blocks; a part break reads the values of all blocks
// before it; a break's line number (palette colour) counts lines of earlier blocks.
TEST_F(ObjBlocksTest, RelativeIndicesAndBreaksAcrossBlocks) {
  std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
  for (int i = 0; i < 10; ++i) text += "\n";
  text += "f -3/-3 -2/-2 -1/-1\nf 4 5 6\no b\nv 0 0 1\nv 1 1 1\nv 2 2 2\nf -1 -2 -3\nl -1 -4\n";
  const std::string path = Write(text, 0);
  for (size_t bytes : {size_t{1}, size_t{9}, kOneBlock}) {
    SCOPED_TRACE(bytes);
    const GonsA m = Read(path, false, bytes);
    ASSERT_EQ(m.size(), 2u);
    // The first part: the faces before "o b" (line 18) see the three vertices before it.
    EXPECT_EQ(m[0].color, PaletteColor16(18));
    ASSERT_EQ(m[0].faces.size(), 2u);
    ASSERT_EQ(m[0].texCoords.size(), 3u);
    EXPECT_EQ(m[0].texCoords[m[0].faces[0][2].texCoord], Vec2d(0, 1));
    ASSERT_EQ(m[1].faces.size(), 1u);
    ASSERT_EQ(m[1].lines.size(), 1u);
    // "f -1 -2 -3" after six vertices: vertex 6 first; "l -1 -4": vertices 6 and 3 (turned about X).
    EXPECT_EQ(m[1].vertices[m[1].faces[0][0].vertex], Vec3d(2, -2, 2));
    ASSERT_EQ(m[1].lines[0].size(), 2u);
    EXPECT_EQ(m[1].vertices[m[1].lines[0][0]], Vec3d(2, -2, 2));
    EXPECT_EQ(m[1].vertices[m[1].lines[0][1]], Vec3d(0, 0, 1));
  }
}

struct Converted {
  Box3d box;
  std::string obj;
};

// Reading, then what the conversion does with the model.
Converted Convert(const testsupport::Scratch& scratch, const std::string& path, bool lean) {
  GonsA model = testsupport::ReadFile(OBJ_ToGonsA, path, ReadOptions{.normalsRedone = lean});
  Converted out;
  out.box = GetBox(model);
  out.obj = testsupport::ConvertedObj(std::move(model), scratch);
  return out;
}

bool SameBox(const Box3d& a, const Box3d& b) {
  return std::memcmp(&a.min, &b.min, sizeof(Vec3d)) == 0 && std::memcmp(&a.max, &b.max, sizeof(Vec3d)) == 0;
}

// The conversion's option to leave packing and normals to it changes neither
// the model's box (taken before packing) nor the OBJ text in the end.
TEST_F(ObjBlocksTest, LeanReadingConvertsToTheSameBytes) {
  const std::string cases[] = {
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
      // Out of range: the corner names no vertex, and no zero vertex widens the box.
      "v 1 1 1\nv 2 2 2\nv 3 1 2\nf 1 2 99\n",
      "v 1 1 1\nv 2 2 2\nf 1 2 -99\nf 1 2 0\n",
      // No corner keeps a vertex: the part's own normals stay in the end.
      "v 1 1 1\nv 2 3 4\nf -5 -6 -7\n",
      "vn 0 0 1\nf 1//1 2//1 3//1\n",
      "v 5 5 5\nf 1 2 3\nf -9 -9 -9\n",
      // Faces before their vertices; no vertices at all.
      "f 1 2 3\nv 1 0 0\nv 0 1 0\nv 0 0 1\n",
      "f 1 2 3\nl 1 2\n",
      // Polylines only, some points outside.
      "v 5 5 5\nv 6 6 6\nl 1 2\nl 9 -9\n",
      "v 5 5 5\nv 6 6 6\nl 9 -9 9 9\n",
      // Values that are not finite, minus zero, duplicates.
      "v nan 0 0\nv inf 1 0\nv 0 1e400 1\nv -0 -0 -0\nf 1 2 3\nf 2 3 4\n",
      "v nan nan nan\nv 1 inf 2\nf 1 2 1\n",
      "v -0 0 -0\nv 0 0 0\nv 1 1 1\nv 1 1 1\nf 1 3 4\nf 2 3 4 99\n",
      "v 1 1 1\nv -0 -0 -0\nv 2 2 2\nf 1 9 3\nf 1 2 3\n",
      // Values that the turn makes equal.
      "v 0 1e-20 1.6e16\nv 0 2e-20 1.6e16\nv 1 0 0\nf 1 2 3\nf 2 1 3\n",
      // Several parts, file normals in some, empty parts and repeated breaks.
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\ng a\nf 1//1 2//1 3//1\ng b\nf 1 2 3\no c\nf 3 2 1\nusemtl x\nl 1 2 3 4\n",
      "g a\ng b\nv 1 1 1\nf\nf 1\nusemtl q\nv 2 2 2\nf 1 2 2\n",
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/5 2/1 3/-4\nf 1/1 2/-1 3/0\n",
      "# Created with Kaydara FBX\nv 0 0 0\nv -0 1 0\nv 0 0 1\nf 1 2 3 7\n",
  };
  auto check = [&](const std::string& text, uint32_t seed) {
    SCOPED_TRACE(testing::PrintToString(text.size() < 300 ? text : text.substr(0, 300)));
    const std::string path = Write(text, seed);
    const Converted plain = Convert(scratch_, path, false);
    const Converted lean = Convert(scratch_, path, true);
    EXPECT_TRUE(SameBox(plain.box, lean.box));
    EXPECT_EQ(plain.obj, lean.obj);
  };
  for (const std::string& text : cases) check(text, 1);
  for (uint32_t seed = 100; seed < 160; ++seed) check(RandomObj(seed, 30 + static_cast<int>(seed % 4) * 40), seed);

  // The option does leave the work out.
  const std::string path = Write(cases[0], 0);
  EXPECT_TRUE(Read(path, true, kOneBlock)[0].normals.empty());
  EXPECT_FALSE(Read(path, false, kOneBlock)[0].normals.empty());
}

}  // namespace
