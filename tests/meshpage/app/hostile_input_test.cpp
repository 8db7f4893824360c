// Broken and crafted model files go through the whole conversion (reading,
// merging, normals, the ".qmo" text and the page) without a crash, a hang or
// a file written outside the output folder. The sanitizers watch the memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib/log_sink/log_sink.h"
#include "meshpage/app/convert_driver.h"
#include "platform/clock.h"
#include "tests/support/env_var.h"
#include "tests/support/scratch.h"
#include "tests/support/zip_writer.h"

namespace {

namespace fs = std::filesystem;

class HostileInput : public ::testing::Test {
 protected:
  // Converts one file; returns the files written anywhere in the scratch
  // folder apart from the inputs.
  std::vector<std::string> Convert(const std::string& name, const std::string& bytes) {
    s_.Write("in/" + name, bytes);
    ConvertFile(s_.Join("in/" + name));
    std::vector<std::string> written;
    for (const auto& e : fs::recursive_directory_iterator(s_.path()))
      if (e.is_regular_file() && fs::relative(e.path(), s_.path()).string().rfind("in/", 0) != 0)
        written.push_back(fs::relative(e.path(), s_.path()).string());
    fs::remove_all(s_.Join("tmp/Tarnwell.tmp"));
    return written;
  }

  testsupport::Scratch s_;
  testsupport::EnvVar opener_{"TARNWELL_OPENER", "true"};
  plat::FakeClock clock_{1797251696};
  plat::ScopedClock scoped_{&clock_};
  ScopedLogSink quiet_{[](const Text&) { return true; }};
};

const char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// The bytes after 1 to maxEdits random edits: a changed byte, a cut, an
// inserted run of number characters, or the end cut off.
std::string Mutated(std::string bytes, std::mt19937& random, int maxEdits) {
  const int edits = 1 + static_cast<int>(random() % maxEdits);
  for (int e = 0; e < edits && !bytes.empty(); ++e) {
    const size_t at = random() % bytes.size();
    switch (random() % 4) {
      case 0: bytes[at] = static_cast<char>(random()); break;
      case 1: bytes.erase(at, 1 + random() % 16); break;
      case 2: bytes.insert(at, std::string(1 + random() % 4, "0123456789 -/\n.eE\0"[random() % 18])); break;
      case 3: bytes.resize(at); break;
    }
  }
  return bytes;
}

TEST_F(HostileInput, CraftedObjFiles) {
  const std::string cases[] = {
      std::string(kTriangle) + "f 2000000000 -2000000000 3\nf 99999999999999999999 1 2\nf -5 -6 -7\nf\nf 1\n",
      std::string(kTriangle) + "vt 1e400 nan\nvn inf -inf 0\nf 1/999/999 2/-1/-1 3//\nl 1 99 -99\n",
      std::string(kTriangle) + "mtllib /etc/passwd\nusemtl ../../x\nf 1 2 3\n",
      std::string(kTriangle) + "mtllib in.mtl\nusemtl m\nf 1 2 3\n",  // the library names itself below
      std::string(kTriangle) + std::string("f 1 2 3\0\nf 3 2 1\n", 18),
      "\"" + std::string(100000, 'a') + "\n" + kTriangle + "f 1 2 3\n",
      std::string(kTriangle) + "f " + std::string(200000, '1') + " 2 3\n",
      std::string(kTriangle) + "g " + std::string(5000, '\x81') + "\nf 1 2 3\n",  // lead bytes without trail
      "v 1e308 1e308 1e308\nv -1e308 -1e308 -1e308\nv 0 0 0\nf 1 2 3\n",
  };
  s_.Write("in/in.mtl", "newmtl m\nmap_Kd ../../../../etc/shadow\nKd 1e999 -1 nan\nmtllib in.mtl\n");
  for (const std::string& c : cases) {
    for (const std::string& file : Convert("model.obj", c))
      EXPECT_EQ(file.rfind("tmp/Tarnwell.tmp/", 0), 0u) << file;
  }
}

// A file cut inside a byte-order mark, as a model, as its material library
// and as the settings file: each is read as text and the model converts.
TEST_F(HostileInput, FilesCutInsideAByteOrderMark) {
  const std::string ini = "docs/Temp/Tarnwell/_Setting/Tarnwell.ini";
  for (const std::string& cut : {std::string("\xFE"), std::string("\0\0\xFE", 3)}) {
    EXPECT_TRUE(Convert("cut.obj", cut).empty());
    s_.Write("in/cut.mtl", cut);
    s_.Write(ini, cut);
    const std::vector<std::string> written = Convert("model.obj", std::string(kTriangle) + "mtllib cut.mtl\nf 1 2 3\n");
    EXPECT_EQ(written.size(), 4u);  // .qmo, page, template, and the settings file above
    fs::remove(s_.Join(ini));
  }
}

// Libraries and textures that are no regular files are not taken: no read
// without end, no wait for a FIFO's writer, no folder read as a file.
TEST_F(HostileInput, ReferencesToFilesThatAreNotRegular) {
  std::filesystem::create_directories(s_.Join("in/folder.mtl"));
  ASSERT_EQ(mkfifo(s_.Join("in/fifo.mtl").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(s_.Join("in/fifo.png").c_str(), 0600), 0);
  s_.Write("in/ok.mtl", "newmtl m\nmap_Kd fifo.png\nnewmtl z\nmap_Kd /dev/zero\n");
  for (const char* lib : {"/dev/zero", "fifo.mtl", "folder.mtl", "ok.mtl", "/dev/stdin"}) {
    SCOPED_TRACE(lib);
    const std::string obj = std::string(kTriangle) + "mtllib " + lib + "\nusemtl m\nf 1 2 3\nusemtl z\nf 3 2 1\n";
    EXPECT_EQ(Convert("model.obj", obj).size(), 3u);  // .qmo, page, template
  }
}

TEST_F(HostileInput, MutatedObjAndStlFiles) {
  std::string obj = "# cube\nmtllib cube.mtl\n";
  for (int i = 0; i < 8; ++i)
    obj += "v " + std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " + std::to_string(i >> 2) + "\n";
  obj += "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nusemtl red\nf 1/1/1 2/2/1 4/3/1 3/1/1\nf 5 6 8 7\nf 1 2 6 5\nl 1 8\n";
  std::string stl(80, 'h');
  const uint32_t count = 4;
  stl.append(reinterpret_cast<const char*>(&count), 4);
  for (uint32_t f = 0; f < count; ++f)
    for (int k = 0; k < 50; ++k) stl += static_cast<char>((f * 50 + k) * 37);

  // Unchanged, both convert: the mutations start from working files.
  EXPECT_EQ(Convert("m.obj", obj).size(), 3u);  // .qmo, page, template
  EXPECT_EQ(Convert("m.stl", stl).size(), 3u);

  std::mt19937 random(12345);
  for (int round = 0; round < 60; ++round) {
    for (const auto& [name, original] : {std::pair{"m.obj", obj}, std::pair{"m.stl", stl}}) {
      const std::string bytes = Mutated(original, random, 8);
      for (const std::string& file : Convert(name, bytes))
        EXPECT_EQ(file.rfind("tmp/Tarnwell.tmp/", 0), 0u) << file;
    }
  }
}

TEST_F(HostileInput, CraftedAndMutatedZipArchives) {
  using testsupport::ZipFile;
  testsupport::EnvVar noTools("PATH", "");  // unpacked in process: quick and the same every run
  const std::string obj = std::string(kTriangle) + "f 1 2 3\n";
  const std::string zip = testsupport::MakeZip({ZipFile("m/a.obj", obj, true), ZipFile("b.stl", "solid\n")});
  // Unchanged, it converts (and its extraction folder holds the two files).
  EXPECT_EQ(Convert("m.zip", zip).size(), 5u);

  const std::string crafted[] = {
      testsupport::MakeZip({ZipFile("../../../../../../escaped.obj", obj), ZipFile("/tmp/abs.obj", obj)}),
      testsupport::MakeZip({testsupport::ZipLink("l", s_.path()), ZipFile("l/through.obj", obj)}),
      testsupport::MakeZip({ZipFile("n.dxf", zip), ZipFile("x.qmo", "f 9 9 9\n")}),
  };
  for (const std::string& c : crafted)
    for (const std::string& file : Convert("c.zip", c)) EXPECT_EQ(file.rfind("tmp/Tarnwell.tmp/", 0), 0u) << file;
  EXPECT_FALSE(fs::exists("/tmp/abs.obj"));

  std::mt19937 random(4321);
  for (int round = 0; round < 60; ++round) {
    const std::string bytes = Mutated(zip, random, 6);
    for (const std::string& file : Convert("m.zip", bytes))
      EXPECT_EQ(file.rfind("tmp/Tarnwell.tmp/", 0), 0u) << file;
  }
}

// A 3MF package whose texture paths point outside it (climbing out, absolute)
// at an image that exists: the image is never copied into the output; and
// mutated packages and model parts convert or give nothing, writing only in
// the work folder.
TEST_F(HostileInput, ThreeMfPackagesAndModelParts) {
  using testsupport::ZipFile;
  testsupport::EnvVar noTools("PATH", "");
  s_.Write("in/secret.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'));
  auto model = [](const std::string& texture) {
    return "<?xml version='1.0'?><model unit='millimeter'><resources><texture id='1' path='" + texture +
           "'/><color id='2' value='tex(1)'/><object id='3' colorid='2'><mesh><vertices><vertex x='0' y='0' z='0'/>"
           "<vertex x='1' y='0' z='0'/><vertex x='0' y='1' z='0'/></vertices><triangles>"
           "<triangle v1='0' v2='1' v3='2'/><triangle v1='0' v2='2' v3='1'/></triangles></mesh></object>"
           "</resources></model>";
  };
  for (const std::string& texture :
       {std::string("../../../../../../../../") + s_.Join("in/secret.png").substr(1), s_.Join("in/secret.png"),
        std::string("..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\in\\secret.png")}) {
    SCOPED_TRACE(texture);
    const std::vector<std::string> written =
        Convert("t.3mf", testsupport::MakeZip({ZipFile("3D/3dmodel.model", model(texture))}));
    EXPECT_EQ(written.size(), 4u);  // .qmo, page, template, the unpacked model part
    for (const std::string& file : written) EXPECT_EQ(file.find("secret"), std::string::npos) << file;
  }
  const std::string package =
      testsupport::MakeZip({ZipFile("3D/3dmodel.model", model("/3D/t.png"), true), ZipFile("3D/t.png", "x")});
  std::mt19937 random(2323);
  for (int round = 0; round < 40; ++round) {
    for (const auto& [name, original] : {std::pair{"m.3mf", package}, std::pair{"m.model", model("t.png")}}) {
      for (const std::string& file : Convert(name, Mutated(original, random, 6)))
        EXPECT_EQ(file.rfind("tmp/Tarnwell.tmp/", 0), 0u) << file;
    }
  }
}

}  // namespace
