#include "meshpage/app/convert_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <cstdint>
#include <vector>
#include <limits>

#include "lib/log_sink/log_sink.h"
#include "meshpage/app/reader_selection.h"
#include "meshpage/io/referenced_files.h"
#include "platform/clock.h"
#include "tests/support/binary_stl.h"
#include "tests/support/dialog_streams.h"
#include "tests/support/env_var.h"
#include "tests/support/dump_lines.h"
#include "tests/support/in_folder.h"
#include "tests/support/scratch.h"
#include "tests/support/time_zone.h"

namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a png";
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jfif";
// An 18-byte TGA header: true colour, 2 x 2, 24 bits.
const std::string kTga = std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x18\0", 18) + "pixels";

Gons Part(const std::string& texture) {
  Gons part;
  part.SetTexture(texture);
  return part;
}

class CopyTexturesTest : public ::testing::Test {
 protected:
  testsupport::Scratch s_;
  ScopedLogSink sink_{[](const Text&) { return true; }};
};

TEST_F(CopyTexturesTest, SameNamesInDifferentFoldersGetTheirOwnCopies) {
  s_.Write("a/wood.png", kPng + "A");
  s_.Write("b/wood.png", kPng + "B");
  s_.Write("b/Wood.PNG", kPng + "C");
  GonsA model;
  model.push_back(Part(s_.Join("a/wood.png")));
  model.push_back(Part(s_.Join("b/wood.png")));
  model.push_back(Part(s_.Join("a/wood.png")));
  model.push_back(Part(s_.Join("b/Wood.PNG")));
  const GonsA out = CopyTextures(model, s_.Join("out/m.qmo"));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].texture, s_.Join("out/wood.png"));
  EXPECT_EQ(out[1].texture, s_.Join("out/wood_1.png"));
  EXPECT_EQ(out[2].texture, s_.Join("out/wood.png"));
  EXPECT_EQ(out[3].texture, s_.Join("out/Wood_2.PNG"));
  EXPECT_EQ(s_.Read("out/wood.png"), kPng + "A");
  EXPECT_EQ(s_.Read("out/wood_1.png"), kPng + "B");
  EXPECT_EQ(s_.Read("out/Wood_2.PNG"), kPng + "C");
}

TEST_F(CopyTexturesTest, OnlyImagesAreCopied) {
  s_.Write("secret/id_rsa", "-----BEGIN KEY-----");
  s_.Write("m/fake.png", "not a png at all");
  s_.Write("m/photo.jpg", kJpeg);
  GonsA model;
  model.push_back(Part(s_.Join("secret/id_rsa")));
  model.push_back(Part(s_.Join("m/fake.png")));
  model.push_back(Part(s_.Join("m/photo.jpg")));
  model.push_back(Part(s_.Join("m/missing.png")));
  model.push_back(Part(""));
  model.SetName("m/a.obj");
  testing::internal::CaptureStderr();
  const GonsA out = CopyTextures(model, s_.Join("out/m.qmo"));
  const std::string err = testing::internal::GetCapturedStderr();
  // Not used, and no folder of this machine kept: by its file name (no
  // lookup gave these paths, so no name the model wrote is known), said with
  // the model's name.
  EXPECT_EQ(out[0].texture, "id_rsa");
  EXPECT_EQ(out[1].texture, "fake.png");
  EXPECT_EQ(out[2].texture, s_.Join("out/photo.jpg"));
  EXPECT_EQ(out[3].texture, "missing.png");  // gone since it was found
  EXPECT_EQ(out[4].texture, "");
  EXPECT_EQ(err, "meshpage: texture not an image: " + s_.Join("secret/id_rsa") + ": m/a.obj\n" +
                     "meshpage: texture not an image: " + s_.Join("m/fake.png") + ": m/a.obj\n" +
                     "meshpage: texture not found: " + s_.Join("m/missing.png") + ": m/a.obj\n");
  EXPECT_FALSE(s_.Exists("out/id_rsa"));
  EXPECT_FALSE(s_.Exists("out/fake.png"));
  EXPECT_EQ(s_.Read("out/photo.jpg"), kJpeg);
}

// A copy that fails is said in one line, and the model names neither a copy
// that is not there nor the texture's folder: it keeps the name as the model
// wrote it (here, where no lookup gave the path, its file name).
TEST_F(CopyTexturesTest, AFailedCopyKeepsTheNameAsWritten) {
  s_.Write("m/wood.png", kPng);
  s_.Write("m/bark.png", kPng);
  s_.Write("out/wood.png", "read-only");
  chmod(s_.Join("out/wood.png").c_str(), 0444);
  GonsA model;
  model.push_back(Part(s_.Join("m/wood.png")));
  model.push_back(Part(s_.Join("m/bark.png")));
  model.push_back(Part(s_.Join("m/wood.png")));
  model.SetName("m/a.obj");
  testing::internal::CaptureStderr();
  const GonsA out = CopyTextures(model, s_.Join("out/m.qmo"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out[0].texture, "wood.png");
  EXPECT_EQ(out[1].texture, s_.Join("out/bark.png"));
  EXPECT_EQ(out[2].texture, "wood.png");
  EXPECT_EQ(s_.Read("out/wood.png"), "read-only");
  EXPECT_EQ(err, "meshpage: texture not copied: " + s_.Join("m/wood.png") + ": m/a.obj\n");
}

TEST_F(CopyTexturesTest, TgaPrefersAPngBesideIt) {
  s_.Write("m/skin.tga", kTga);
  s_.Write("m/skin.png", kPng);
  s_.Write("n/bark.tga", kTga);
  s_.Write("n/bad.tga", "garbage that is no image");
  GonsA model;
  model.push_back(Part(s_.Join("m/skin.tga")));
  model.push_back(Part(s_.Join("n/bark.tga")));
  model.push_back(Part(s_.Join("n/bad.tga")));
  const GonsA out = CopyTextures(model, s_.Join("out/m.qmo"));
  EXPECT_EQ(out[0].texture, s_.Join("out/skin.png"));
  EXPECT_EQ(s_.Read("out/skin.png"), kPng);
  EXPECT_EQ(out[1].texture, s_.Join("out/bark.tga"));
  EXPECT_EQ(out[2].texture, "bad.tga");
}

TEST_F(CopyTexturesTest, JapaneseNamesBecomeSafeNames) {
  // 木目.png in code page 932: every byte maps to a 7-bit character.
  const std::string name = "\x96\xD8\x96\xDA.png";
  s_.Write("m/" + std::string("\xE6\x9C\xA8\xE7\x9B\xAE.png"), kPng);
  GonsA model;
  model.push_back(Part(s_.Join("m/") + name));
  const GonsA out = CopyTextures(model, s_.Join("out/m.qmo"));
  const std::string copy = out[0].texture.substr(s_.Join("out/").size());
  for (unsigned char c : copy) EXPECT_LT(c, 0x80);
  EXPECT_EQ(s_.Read("out/" + copy), kPng);
}

TEST(GetTexturesTest, DistinctExistingPathsInPartOrder) {
  testsupport::Scratch s;
  s.Write("x.png", kPng);
  s.Write("y.png", kPng);
  GonsA model;
  for (const char* t : {"y.png", "x.png", "missing.png", "y.png"}) model.push_back(Part(s.Join(t)));
  EXPECT_EQ(GetTextures(model), (TextList{s.Join("y.png"), s.Join("x.png")}));
}

// A texture the readers did not find keeps the name the model gave; a file
// of that name in the current folder is not the model's: it is neither
// taken nor copied.
TEST_F(CopyTexturesTest, NamesKeptForTexturesNotFoundAreNotLookedFor) {
  s_.Write("cwd/duckCM.tga", kTga);
  s_.Write("cwd/maps/wood.png", kPng);
  s_.Write("cwd/C:/x/wood.png", kPng);
  s_.Write("found.png", kPng);
  testsupport::InFolder cwd(s_.Join("cwd"));
  const TextList textures = {"duckCM.tga", "maps/wood.png", "./duckCM.tga", "C:\\x\\wood.png", s_.Join("found.png")};
  GonsA model;
  for (const Text& t : textures) model.push_back(Part(t));
  EXPECT_EQ(GetTextures(model), TextList{s_.Join("found.png")});
  const GonsA out = CopyTextures(model, s_.Join("out/m.qmo"));
  TextList expected = textures;
  expected.back() = s_.Join("out/found.png");
  ASSERT_EQ(out.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out[i].texture, expected[i]) << i;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s_.Join("out")), {}), 1);
}

// A found texture that cannot be used is said by every name a model gives
// it, with that model, each once per conversion, and keeps the first as
// written (a full path by its file name). A name kept that the page would load from the output
// folder is taken by no copy, so that part is drawn in its colour.
TEST_F(CopyTexturesTest, TexturesNotUsedAreSaidByTheNamesTheModelGives) {
  s_.Write("m/wood.jpg", "a text, not a picture");
  s_.Write("x/secret.txt", "secret");
  s_.Write("m/empty.png", "");
  s_.Write("m/skin.tga", kTga);
  s_.Write("m/skin.png", "no png");
  s_.Write("o/wood.jpg", kJpeg);
  s_.Write("m/other/bark.png", kPng);
  s_.Write("m/cut.png", std::string("\x89PNG\r\n\x1A\n", 8));
  const Text model = s_.Join("m/a.obj");
  const ReferencedFilesScope conversion;
  // As the readers give them: each reference looked up, the part naming what
  // was found. The model names a picture elsewhere by its full path; a second
  // model of the conversion, in another folder, names a picture it lacks and
  // the text file by its full path.
  const Text second = s_.Join("n/b.obj");
  const std::pair<Text, Text> references[] = {
      {model, "wood.jpg"},
      {model, "WOOD.JPG"},
      {model, "../x/secret.txt"},
      {model, "empty.png"},
      {model, "skin.tga"},
      {second, "bark.png"},
      {model, s_.Join("o/wood.jpg")},
      {model, "other/bark.png"},
      {model, "cut.png"},
      {model, "wood.jpg"},
      {second, s_.Join("m/wood.jpg")},
  };
  GonsA parts;
  testing::internal::CaptureStderr();
  for (const auto& [from, reference] : references) parts.push_back(Part(FindReferencedFile(from, reference)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "meshpage: texture not found: bark.png: " + second + "\n");
  const TextList expected = {"wood.jpg", "wood.jpg", "../x/secret.txt", "empty.png", "skin.tga", "bark.png",
                             s_.Join("out/wood_1.jpg"), s_.Join("out/bark_1.png"), s_.Join("out/cut.png"),
                             "wood.jpg", "wood.jpg"};
  const std::string of = ": " + model + "\n";
  const std::string said = "meshpage: texture not an image: wood.jpg" + of +
                           "meshpage: texture not an image: WOOD.JPG" + of +
                           "meshpage: texture not an image: " + s_.Join("m/wood.jpg") + ": " + second + "\n" +
                           "meshpage: texture not an image: ../x/secret.txt" + of +
                           "meshpage: texture not an image: empty.png" + of +
                           "meshpage: texture not an image: skin.tga (skin.png beside it)" + of;
  for (int run = 0; run < 2; ++run) {
    std::filesystem::remove_all(s_.Join("out"));
    testing::internal::CaptureStderr();
    const GonsA out = CopyTextures(parts, s_.Join("out/m.qmo"));
    // Said once per conversion: the second run says nothing again.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), run == 0 ? said : "") << run;
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out[i].texture, expected[i]) << run << " " << i;
    EXPECT_EQ(s_.Read("out/cut.png"), std::string("\x89PNG\r\n\x1A\n", 8));
  }
}

TEST(RenameTexturesTest, FirstEntryOfAPathWinsOthersKeepTheirs) {
  GonsA model;
  for (const char* t : {"/a/x.png", "/b/x.png", "", "/c/y.png", "/a/x.png"}) model.push_back(Part(t));
  const GonsA out = RenameTextures(model, {"/a/x.png", "/b/x.png", "/a/x.png"}, {"/o/x.png", "/o/x_1.png", "/o/z.png"});
  const TextList expected = {"/o/x.png", "/o/x_1.png", "", "/c/y.png", "/o/x.png"};
  ASSERT_EQ(out.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out[i].texture, expected[i]) << i;
}

TEST(NewOutputFolderTest, SameSecondGetsAFreshFolder) {
  testsupport::Scratch s;
  testsupport::ScopedTimeZone tz("UTC");
  plat::FakeClock clock(1797251696);  // 2026-12-14 12:34:56 UTC
  plat::ScopedClock scoped(&clock);
  const Text first = NewOutputFolder().path;
  EXPECT_EQ(first.substr(first.size() - 16), "/20261214/123456");
  s.Write(first.substr(s.path().size() + 1) + "/x", "");
  const Text second = NewOutputFolder().path;
  EXPECT_EQ(second, first + "_1");
  s.Write(second.substr(s.path().size() + 1) + "/x", "");
  EXPECT_EQ(NewOutputFolder().path, first + "_2");
}

}  // namespace

#include "meshpage/app/front_end.h"

namespace {

TEST(FrontEnd, ReplaceCharKeepsTheLengthOfTheFilter) {
  const Text filter = kModelDialogFilter;
  const Text z = ReplaceChar(filter, '|', '\0');
  ASSERT_EQ(z.size(), filter.size());
  for (size_t i = 0; i < filter.size(); ++i) EXPECT_EQ(z[i] == '\0', filter[i] == '|');
  EXPECT_EQ(z.substr(z.size() - 2), std::string(2, '\0'));
  // Bytes are compared one by one: the trail byte 0x5C of 表 is replaced too.
  EXPECT_EQ(ReplaceChar("\x95\x5C\\", '\\', '/'), "\x95//");
}

// The next dialog opens in the folder of the last path chosen; Cancel forgets it.
TEST(FrontEnd, TheLastChosenFolderIsOfferedAgain) {
  testsupport::Scratch s;
  s.Write("models/a.obj", "x");
  testsupport::DialogStreams dialog(s.Join("models/a.obj") + "\n" + s.Join("elsewhere/b.obj") + "\n\n" +
                                    s.Join("c.obj") + "\n");
  ResetLastChosenPath();
  EXPECT_EQ(SelectModelFile(kModelDialogTitle, kModelDialogFilter), s.Join("models/a.obj"));
  EXPECT_EQ(SelectModelFile(kModelDialogTitle, kModelDialogFilter), s.Join("elsewhere/b.obj"));
  EXPECT_EQ(SelectModelFile(kModelDialogTitle, kModelDialogFilter), "");
  EXPECT_EQ(SelectModelFile(kModelDialogTitle, kModelDialogFilter), s.Join("c.obj"));
  const std::string text = dialog.Written();
  // One prompt line per dialog, each starting with the title.
  std::vector<std::string> prompts;
  for (size_t at = text.find(kModelDialogTitle); at != std::string::npos;) {
    const size_t next = text.find(kModelDialogTitle, at + 1);
    prompts.push_back(text.substr(at, text.find('\n', at) - at));
    at = next;
  }
  ASSERT_EQ(prompts.size(), 4u);
  EXPECT_EQ(prompts[0].find('('), std::string::npos) << prompts[0];
  EXPECT_NE(prompts[1].find("(" + s.Join("models") + ")"), std::string::npos) << prompts[1];
  // A folder that does not exist is not offered.
  EXPECT_EQ(prompts[2].find('('), std::string::npos) << prompts[2];
  EXPECT_EQ(prompts[3].find('('), std::string::npos) << prompts[3];
}

}  // namespace

#include <filesystem>

namespace {

// Two faces that meet along an edge 8 degrees apart, each with its own
// copies of the edge's corners: equal positions under different indices.
GonsA TwoFacesWithCopiedCorners(const ReadContext&) {
  Gons part;
  part.vertices = {Vec3d(0, 0, 0), Vec3d(1, 0, 0.1), Vec3d(0, 1, 0.1),
                   Vec3d(1, 0, 0.1), Vec3d(1, 1, 0.3), Vec3d(0, 1, 0.1)};
  part.faces = {Face{{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}, Face{{3, -1, -1}, {4, -1, -1}, {5, -1, -1}}};
  GonsA model;
  model.push_back(part);
  return model;
}

// The driver merges equal vertices before it computes normals: the edge's
// corners then share the mean of both face normals (three normals in all).
// Computed on the copies, each face would keep its own flat normal (two).
TEST(ConvertFileTest, EqualVerticesAreMergedBeforeTheNormals) {
  testsupport::Scratch s;
  testsupport::EnvVar opener("TARNWELL_OPENER", "true");
  ScopedLogSink quiet([](const Text&) { return true; });
  plat::FakeClock clock(1797251696);
  plat::ScopedClock scoped(&clock);
  const ReaderTable previous =
      SetReaders({{.name = "TEST", .extensions = {"test"}, .entry = TwoFacesWithCopiedCorners}});
  s.Write("ridge.test", "");
  ConvertFile(s.Join("ridge.test"));
  SetReaders(previous);

  std::string qmo;
  for (const auto& e : std::filesystem::recursive_directory_iterator(s.path()))
    if (e.path().filename() == "ridge.qmo") qmo = s.Read(e.path().string().substr(s.path().size() + 1));
  ASSERT_FALSE(qmo.empty());
  auto count = [&](const std::string& start) {
    size_t n = 0;
    for (size_t at = qmo.find("\n" + start); at != std::string::npos; at = qmo.find("\n" + start, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("v "), 4u) << qmo;
  EXPECT_EQ(count("vn "), 3u) << qmo;
  EXPECT_EQ(count("f "), 2u) << qmo;
}

TEST(ConvertFileTest, APageThatCannotBeWrittenIsSaidOnTheErrorStream) {
  testsupport::Scratch s;
  testsupport::EnvVar opener("TARNWELL_OPENER", "true");
  ScopedLogSink quiet([](const Text&) { return true; });
  plat::FakeClock clock(1797251696);  // the template's open retries wait on it
  plat::ScopedClock scoped(&clock);
  s.Write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  // A file where the template folder should be: no template, so no page.
  const std::string work = "tmp/Tarnwell.tmp/" + std::filesystem::read_symlink("/proc/self/exe").stem().string();
  s.Write(work + "/w_Conf", "not a folder");
  testing::internal::CaptureStderr();
  ConvertFile(s.Join("m.obj"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("meshpage: page not written: "), std::string::npos) << err;
  EXPECT_EQ(err.find("model not written"), std::string::npos) << err;
}

}  // namespace

namespace {

// Converts a model file and returns the error stream and the files written
// below the work folder.
class ConvertFileOutput : public ::testing::Test {
 protected:
  std::string Convert(const std::string& name, const std::string& bytes) {
    s_.Write("in/" + name, bytes);
    testing::internal::CaptureStderr();
    ConvertFile(s_.Join("in/" + name));
    return testing::internal::GetCapturedStderr();
  }
  std::vector<std::string> Written() const {
    std::vector<std::string> out;
    const std::filesystem::path work = s_.Join("tmp/Tarnwell.tmp");
    if (!std::filesystem::exists(work)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(work))
      if (e.is_regular_file()) out.push_back(e.path().filename().string());
    return out;
  }
  std::string Page() const {
    for (const auto& e : std::filesystem::recursive_directory_iterator(s_.Join("tmp/Tarnwell.tmp")))
      if (e.path().extension() == ".html" && e.path().parent_path().filename() != "w_Conf")
        return s_.Read(std::filesystem::relative(e.path(), s_.path()).string());
    return "";
  }

  testsupport::Scratch s_;
  testsupport::EnvVar opener_{"TARNWELL_OPENER", "true"};
  ScopedLogSink quiet_{[](const Text&) { return true; }};
  plat::FakeClock clock_{1797251696};
  plat::ScopedClock scoped_{&clock_};
};

// A binary STL of one facet whose corners all have x = value.
std::string StlWithX(float value) { return testsupport::BinaryStl({{value, 0, 0, value, 1, 0, value, 0, 1}}); }

// A model whose every face names a value that is not finite writes nothing
// and says so, the faces left out as the reason; one whose box is still not
// finite (its size is beyond a double) writes nothing either. One line each.
TEST_F(ConvertFileOutput, ABoxThatIsNotFiniteWritesNothing) {
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"huge.obj", "v 1e400 0 0\nv 1e400 1 0\nv 1e400 0 1\nf 1 2 3\n",
       "nothing to draw (1 face and 0 lines with values that are not finite numbers left out)"},
      {"nan.stl", StlWithX(std::numeric_limits<float>::quiet_NaN()),
       "nothing to draw (1 face and 0 lines with values that are not finite numbers left out)"},
      {"inf.stl", StlWithX(std::numeric_limits<float>::infinity()),
       "nothing to draw (1 face and 0 lines with values that are not finite numbers left out)"},
      {"wide.obj", "v 1e308 0 0\nv -1e308 1 0\nv 0 0 1\nf 1 2 3\n", "the model's box is not finite"},
      {"wide_nan.obj", "v 1e308 0 0\nv -1e308 1 0\nv 0 0 1\nv nan 0 0\nf 1 2 3\nf 1 2 4\n",
       "the model's box is not finite (1 face and 0 lines with values that are not finite numbers left out)"},
      {"dot.obj", "v 1 2 3\nv 1 2 3\nv 1 2 blah\nf 1 2 3\nf 1 2 1\n",
       "nothing to draw (all its vertices lie on one point; 1 face and 0 lines with values that are not finite "
       "numbers left out)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = Convert(c.name, c.bytes);
    EXPECT_EQ(Written(), std::vector<std::string>{});
    const std::string line = "meshpage: " + std::string(c.reason) + ", nothing written: " + s_.Join("in/") + c.name + "\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find("meshpage:"), err.rfind("meshpage:")) << err;
  }
}

// A file from which nothing is drawn gets one line, which names what left
// nothing to draw: faces short of their count, faces left out, shapes or
// primitives not read; never what a reader left out that took nothing away
// (a transform or placement not applied, a colour not read), in any reader.
TEST_F(ConvertFileOutput, ARefusalGivesWhatLeftNothingToDraw) {
  // COLLADA: one geometry, its primitives, placed by a node holding `node`.
  const auto dae = [](const std::string& points, const std::string& primitive, const std::string& node,
                      const std::string& libraries = "") {
    return "<?xml version=\"1.0\"?>\n<COLLADA><asset><up_axis>Z_UP</up_axis></asset>" + libraries +
           "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array>" + points +
           "</float_array><technique_common><accessor stride=\"3\"/></technique_common></source>"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>" + primitive +
           "</mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"s\"><node>" + node +
           "<instance_geometry url=\"#g\"><bind_material><technique_common><instance_material symbol=\"m\" "
           "target=\"#mat\"/></technique_common></bind_material></instance_geometry></node></visual_scene>"
           "</library_visual_scenes></COLLADA>\n";
  };
  const auto triangles = [](int offset) {
    return "<triangles count=\"1\" material=\"m\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"" +
           std::to_string(offset) + "\"/><p>0 1 2</p></triangles>";
  };
  const std::string dot = "1 1 1 1 1 1 1 1 1", plain = "0 0 0 1 0 0 0 1 0";
  const std::string cg = "<library_effects><effect id=\"fx\"><profile_CG/></effect></library_effects>"
                         "<library_materials><material id=\"mat\"><instance_effect url=\"#fx\"/></material>"
                         "</library_materials>";
  const auto wrl = [](const std::string& points, const std::string& index, const std::string& more = "") {
    return "#VRML V2.0 utf8\nTransform { translation 1 0 0 children [ Shape { geometry IndexedFaceSet { coord "
           "Coordinate { point [ " + points + " ] } coordIndex [ " + index + " ] } } ] }\n" + more;
  };
  const std::string quad = "numvert 4\n1 1 1\n1 1 1\n1 1 1\n1 1 1\nnumsurf 1\nSURF 0x10\nmat 0\nrefs 4\n0 0 0\n"
                           "1 0 0\n2 1 1\n3 0 1\nkids 0\n";
  const std::string point = "<vertex><coordinates><x>1</x><y>1</y><z>0</z></coordinates></vertex>";
  const std::string plyHead = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                              "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n";
  std::string cutStl = testsupport::BinaryStl({});
  cutStl[80] = 3;
  const std::string onePoint = "all its vertices lie on one point";
  const struct {
    const char* name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      // A triangle whose input offset names no index of <p>, in a node that moves it.
      {"offset.dae", dae(plain, triangles(3), "<translate>0 0 4</translate>"),
       "no model read from it (0 of 1 face read, the file holds fewer than it declares)"},
      {"turned.dae", dae(dot, triangles(0), "<rotate>0 0 1 30</rotate>"), "nothing to draw (" + onePoint + ")"},
      {"cg.dae", dae(dot, triangles(0), "", cg), "nothing to draw (" + onePoint + ")"},
      {"lines.dae",
       dae(plain, "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1</p></lines>",
           "<rotate>0 0 1 30</rotate>"),
       "no model read from it (left out (only polylist and triangles are read): 1 lines)"},
      {"moved.wrl", wrl("1 1 1, 1 1 1, 1 1 1", "0 1 2 -1"), "nothing to draw (" + onePoint + ")"},
      {"box.wrl", wrl("1 1 1, 1 1 1, 1 1 1", "0 1 2 -1", "Shape { geometry Box { } }\n"),
       "nothing to draw (" + onePoint + "; left out (only IndexedFaceSet shapes are read, USE is not followed): 1 Box)"},
      {"broken.wrl", wrl("0 0 0, 1 0 0, 0 1 0", "0 1 7 -1"),
       "nothing to draw (1 face with a corner that names no vertex left out)"},
      {"nan.wrl", wrl("0 0 0, 1 0 0, 0 nan 0", "0 1 2 -1"),
       "nothing to draw (1 face and 0 lines with values that are not finite numbers left out)"},
      {"moved.x3d",
       "<?xml version=\"1.0\"?>\n<X3D><Scene><Transform translation=\"0 0 1\"><Shape><IndexedFaceSet "
       "coordIndex=\"0 1 2\"><Coordinate point=\"1 1 1 1 1 1 1 1 1\"/></IndexedFaceSet></Shape></Transform></Scene>"
       "</X3D>\n",
       "nothing to draw (" + onePoint + ")"},
      {"placed.model",
       "<?xml version=\"1.0\"?>\n<model unit=\"millimeter\"><resources><object id=\"1\"><mesh><vertices>"
       "<vertex x=\"1\" y=\"1\" z=\"1\"/><vertex x=\"1\" y=\"1\" z=\"1\"/><vertex x=\"1\" y=\"1\" z=\"1\"/></vertices>"
       "<triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles></mesh></object></resources><build>"
       "<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0 9 0\"/></build></model>\n",
       "nothing to draw (" + onePoint + ")"},
      {"placed.amf",
       "<?xml version=\"1.0\"?>\n<amf unit=\"millimeter\"><object id=\"1\"><mesh><vertices>" + point + point + point +
           "</vertices><volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle></volume></mesh></object>"
           "<constellation id=\"3\"><instance objectid=\"1\"><deltax>5</deltax></instance></constellation></amf>\n",
       "nothing to draw (" + onePoint + ")"},
      {"turned.ac", "AC3Db\nOBJECT world\nkids 1\nOBJECT poly\nrot 0 -1 0 1 0 0 0 0 1\n" + quad,
       "nothing to draw (" + onePoint + ")"},
      {"loops.stl",
       "solid s\nfacet normal 0 0 1\nouter loop\nvertex 1 1 1\nvertex 1 1 1\nvertex 1 1 1\nvertex 1 1 1\nendloop\n"
       "endfacet\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\nendfacet\nendsolid s\n",
       "nothing to draw (" + onePoint + "; 1 facet of fewer than three vertices left out)"},
      {"cut.stl", cutStl, "no model read from it (0 of 3 triangles read, the file ends before the rest)"},
      {"short.ply", plyHead + "0 0 0\n1 0 0\n0 1 0\n",
       "no model read from it (0 of 2 faces read, the file ends before the rest)"},
      {"dot.ply", plyHead + "1 1 1\n1 1 1\n1 1 1\n3 0 1 2\n",
       "nothing to draw (" + onePoint + "; 1 of 2 faces read, the file ends before the rest)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = Convert(c.name, c.bytes);
    const std::string line = "meshpage: " + c.reason + ", nothing written: " + s_.Join("in/") + c.name + "\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find("meshpage:"), err.rfind("meshpage:")) << err;
  }
}

// Values that are not finite stay out of the box, so the page gets numbers.
TEST_F(ConvertFileOutput, ThePageNeverHoldsANumberThatIsNotFinite) {
  Convert("some.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1e400 -1e400 1e400\nf 1 2 3\nf 2 3 4\n");
  const std::string page = Page();
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page.find("inf"), std::string::npos);
  EXPECT_EQ(page.find("nan"), std::string::npos);
  EXPECT_NE(page.find("1.000000"), std::string::npos);
}

}  // namespace

#include <array>
#include <cctype>
#include <sstream>

namespace {

// The lines of the text that start with the key and a blank.
size_t CountLines(const std::string& text, const std::string& key) {
  size_t n = 0;
  for (size_t at = text.find("\n" + key + " "); at != std::string::npos; at = text.find("\n" + key + " ", at + 1)) ++n;
  return n;
}

// A line of numbers ("v", "vt", "vn", the size in the header) holds "nan" or "inf".
bool HoldsNotFinite(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("v", 0) != 0 && line.find("Size") == std::string::npos) continue;
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (line.find("nan") != std::string::npos || line.find("inf") != std::string::npos) return true;
  }
  return false;
}

class NotFiniteOutput : public ConvertFileOutput {
 protected:
  std::string Qmo() const {
    for (const auto& e : std::filesystem::recursive_directory_iterator(s_.Join("tmp/Tarnwell.tmp")))
      if (e.path().extension() == ".qmo") return s_.Read(std::filesystem::relative(e.path(), s_.path()).string());
    return "";
  }
};

// No value that is not finite reaches the model text: faces and lines that
// name one are left out, said in one line; normals of faces too large for
// the products are zero.
TEST_F(NotFiniteOutput, NothingNotFiniteReachesTheModelText) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    std::string bytes;
    size_t faces, lines;
    const char* said;  // nullptr: nothing on the error stream
  } cases[] = {
      {"nan.stl", testsupport::BinaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, nan, 0, 0, 0, 1, 0}}), 1, 0, "1 face and 0 lines"},
      {"inf.stl", testsupport::BinaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 0, -inf, 0}}), 1, 0, "1 face and 0 lines"},
      // A vertex beyond double, a texture coordinate beyond float.
      {"mixed.obj",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1e400 0 0\nvt 0 0\nvt 1e39 0\n"
       "f 1/1 2/1 3/1\nf 1/2 2/1 3/1\nf 1 2 4\nl 1 2\nl 2 4\n",
       1, 1, "2 faces and 1 line"},
      // Finite, but the normal's products overflow.
      {"huge.obj", "v 1e200 0 0\nv 0 1e200 0\nv 0 0 1e200\nv 0 0 0\nf 1 2 3\nf 4 1 2\n", 2, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(s_.Join("tmp"));
    const std::string err = Convert(c.name, c.bytes);
    const std::string qmo = Qmo();
    ASSERT_FALSE(qmo.empty());
    EXPECT_FALSE(HoldsNotFinite(qmo)) << qmo;
    EXPECT_EQ(CountLines(qmo, "f"), c.faces) << qmo;
    EXPECT_EQ(CountLines(qmo, "l"), c.lines) << qmo;
    if (c.said) {
      const std::string line = "meshpage: " + std::string(c.said) + " with values that are not finite numbers left out: " +
                               s_.Join("in/") + c.name + "\n";
      EXPECT_NE(err.find(line), std::string::npos) << err;
      EXPECT_EQ(err.find("meshpage:"), err.rfind("meshpage:")) << err;
    } else {
      EXPECT_EQ(err.find("meshpage:"), std::string::npos) << err;
    }
  }
}

// A model with values that are not finite in every list the writer takes.
GonsA NotFiniteEverywhere(const ReadContext&) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  GonsA model;
  Gons part;
  part.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nan, 0, 0}, {0, inf, 0}, {0, 0, 1}};
  part.texCoords = {{0, 0}, {nan, 0}, {0, 1e300}};
  part.normals = {{nan, nan, nan}, {0, 0, 1}};
  part.faces = {
      Face{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}},     // kept, its file normal forgotten
      Face{{0, 1, 0}, {1, 1, 0}, {3, 1, 0}},     // a vertex NaN
      Face{{0, -1, -1}, {4, -1, -1}, {5, -1, -1}},  // a vertex infinite
      Face{{0, -1, 1}, {1, -1, 0}, {5, -1, 0}},  // a texture coordinate NaN
      Face{{0, -1, 2}, {1, -1, 0}, {5, -1, 0}},  // one beyond float
      Face{{0, -1, 9}, {1, -1, -1}, {5, -1, 0}},  // outside the list: kept without it
  };
  part.lines = {{0, 1}, {1, 3, 2}, {5, 9}};  // kept, through a NaN vertex, a point outside the list
  model.push_back(part);
  Gons points;  // points only
  points.vertices = {{nan, 0, 0}, {inf, inf, inf}, {2, 2, 2}};
  model.push_back(points);
  Gons noVertices;  // a face without vertices (left out), a file normal NaN
  noVertices.normals = {{nan, 0, 0}};
  noVertices.faces = {Face{{-1, 0, -1}, {-1, 0, -1}, {-1, 0, -1}}};
  model.push_back(noVertices);
  return model;
}

TEST_F(NotFiniteOutput, NoListTheWriterTakesHoldsAValueThatIsNotFinite) {
  const ReaderTable previous = SetReaders({{.name = "TEST", .extensions = {"test"}, .entry = NotFiniteEverywhere}});
  const std::string err = Convert("every.test", "");
  SetReaders(previous);
  const std::string qmo = Qmo();
  ASSERT_FALSE(qmo.empty());
  EXPECT_FALSE(HoldsNotFinite(qmo)) << qmo;
  EXPECT_EQ(CountLines(qmo, "f"), 2u) << qmo;
  EXPECT_EQ(CountLines(qmo, "l"), 1u) << qmo;
  EXPECT_NE(err.find("meshpage: 4 faces and 1 line with values that are not finite numbers left out: " +
                     s_.Join("in/every.test") + "\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("meshpage: 1 line with a point that names no vertex left out: " + s_.Join("in/every.test") +
                     "\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("meshpage: 1 face with a corner that names no vertex left out: " + s_.Join("in/every.test") +
                     "\n"),
            std::string::npos)
      << err;
}

// The count of faces left out for a corner that names no vertex is said
// once, on the error stream and in the debug dump.
TEST_F(NotFiniteOutput, FacesThatNameNoVertexAreCountedOnce) {
  const std::string bytes = "v 1 1 1\nv 2 1 1\nv 2 2 1\nf 1 2 3\nf 1 3 9\nf 1 2 0\ng b\nf 1 2 -4\nf 3 2 1\n";
  std::string err;
  const std::vector<std::string> dump = testsupport::DumpLinesOf([&] { err = Convert("bad.obj", bytes); });
  const std::string line = "3 faces with a corner that names no vertex left out: " + s_.Join("in/bad.obj");
  EXPECT_NE(err.find("meshpage: " + line + "\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("names no vertex"), err.rfind("names no vertex")) << err;
  EXPECT_EQ(std::count(dump.begin(), dump.end(), line), 1) << testing::PrintToString(dump);
  EXPECT_EQ(CountLines(Qmo(), "f"), 2u);
}

// A face with a corner that names no vertex (a reader's kNoVertex, an index
// outside the list) is left out, counted apart from faces of values that are
// not finite; an index of a texture coordinate or normal that names none of
// the part's only loses that reference. Polylines stay as they are.
TEST(DropNonFiniteTest, FacesWithACornerThatNamesNoVertexAreLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Gons part;
  part.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nan, 0, 0}};
  part.texCoords = {{0, 0}};
  part.normals = {{0, 0, 1}};
  const Face kept = Face{{0, 0, 0}, {1, 0, 0}, {2, 0, -1}};
  part.faces = {
      kept,
      Face{{0, -1, -1}, {1, -1, -1}, {kNoVertex, -1, -1}},
      Face{{0, -1, -1}, {4, -1, -1}, {2, -1, -1}},   // past the end
      Face{{-7, -1, -1}, {1, -1, -1}, {2, -1, -1}},  // another negative
      Face{{3, -1, -1}, {1, -1, -1}, {9, -1, -1}},   // NaN and past the end: counted once, as no vertex
      Face{{3, -1, -1}, {1, -1, -1}, {2, -1, -1}},   // NaN only
      Face{{0, 5, 1}, {1, 0, 7}, {2, -1, 0}},        // loses normal 5 and texture coordinates 1 and 7
  };
  part.lines = {{0, 9}, {1, 3}};
  GonsA model;
  model.push_back(part);
  Gons clean;  // nothing to leave out: as it was
  clean.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  clean.faces = {Face{{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}};
  model.push_back(clean);
  Gons none;  // no vertices at all
  none.faces = {Face{{0, -1, -1}, {0, -1, -1}, {0, -1, -1}}};
  model.push_back(none);

  NonFiniteDrops dropped;
  const GonsA out = DropNonFinite(model, dropped);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].faces, (FaceList{kept, Face{{0, -1, -1}, {1, 0, -1}, {2, -1, 0}}}));
  EXPECT_TRUE(out[0].lines.empty());  // a point outside its list, and one through the NaN vertex
  EXPECT_EQ(out[0].vertices.size(), 4u);  // PackAll drops what no face names
  EXPECT_EQ(out[1].faces, clean.faces);
  EXPECT_TRUE(out[2].faces.empty());
  EXPECT_EQ(dropped.noVertex, 5u);
  EXPECT_EQ(dropped.faces, 1u);
  EXPECT_EQ(dropped.lines, 1u);  // the polyline through the NaN vertex
  EXPECT_EQ(dropped.noVertexLines, 1u);
}

// A polyline with a point that names no vertex (past the list, negative, a
// reader's kNoVertex) is left out and counted apart; its part's other lines
// and faces stay.
TEST(DropNonFiniteTest, LinesWithAPointThatNamesNoVertexAreLeftOut) {
  Gons part;
  part.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  part.faces = {Face{{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}};
  part.lines = {{0, 1, 2, 0}, {0, 3}, {-1, 1}, {2, kNoVertex}, {1, 2}};
  GonsA model;
  model.push_back(part);
  NonFiniteDrops dropped;
  const GonsA out = DropNonFinite(model, dropped);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].lines, (PolylineList{{0, 1, 2, 0}, {1, 2}}));
  EXPECT_EQ(out[0].faces, part.faces);
  EXPECT_EQ(dropped.noVertexLines, 3u);
  EXPECT_EQ(dropped.noVertex + dropped.faces + dropped.lines, 0u);
}

// Each list is judged on its own: a part whose vertices are all finite
// still loses the faces of a texture coordinate that is not, and its corners
// still forget a normal that is not.
TEST(DropNonFiniteTest, EachListIsCheckedOnItsOwn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Face plain = Face{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const struct {
    const char* list;
    std::vector<Vec2d> texCoords;
    std::vector<Vec3d> normals;
    FaceList faces, kept;
    size_t dropped;
  } cases[] = {
      {"texture coordinates", {{0, 0}, {nan, 0}}, {{0, 0, 1}}, {plain, Face{{0, 0, 0}, {1, 0, 1}, {2, 0, 0}}}, {plain}, 1},
      {"normals",
       {{0, 0}},
       {{0, 0, 1}, {nan, 0, 0}},
       {plain, Face{{0, 1, 0}, {1, 0, 0}, {2, 1, -1}}},
       {plain, Face{{0, -1, 0}, {1, 0, 0}, {2, -1, -1}}},
       0},
  };
  for (const auto& c : cases) {
    Gons part;
    part.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    part.texCoords = c.texCoords;
    part.normals = c.normals;
    part.faces = c.faces;
    GonsA model;
    model.push_back(part);
    NonFiniteDrops dropped;
    const GonsA out = DropNonFinite(model, dropped);
    ASSERT_EQ(out.size(), 1u) << c.list;
    EXPECT_EQ(out[0].faces, c.kept) << c.list;
    EXPECT_EQ(dropped.faces, c.dropped) << c.list;
    EXPECT_EQ(dropped.lines + dropped.noVertex + dropped.noVertexLines, 0u) << c.list;
  }
}

// A face of fewer than three corners is left out and counted apart, in a
// part of finite values (the quick check) as in one with a value that is not
// finite; one that also names no vertex counts as that, one that also names
// the NaN vertex as one of fewer corners. Each stands between two sound
// triangles, which stay.
TEST(DropNonFiniteTest, FacesOfFewerThanThreeCornersAreLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  enum Drop { kKept, kLeftFewCorners, kLeftNoVertex, kLeftNotFinite };
  const Face triangle{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const struct {
    const char* what;
    Face face;
    Drop finite, withNaN;  // vertex 3 finite, or NaN
  } cases[] = {
      {"two corners", Face{{0, 0, 0}, {1, 0, 0}}, kLeftFewCorners, kLeftFewCorners},
      {"one corner", Face{{2, -1, -1}}, kLeftFewCorners, kLeftFewCorners},
      {"no corner", Face{}, kLeftFewCorners, kLeftFewCorners},
      {"two corners, one past the vertices", Face{{0, -1, -1}, {4, -1, -1}}, kLeftNoVertex, kLeftNoVertex},
      {"one corner naming none", Face{{kNoVertex, -1, -1}}, kLeftNoVertex, kLeftNoVertex},
      {"two corners, one vertex 3", Face{{0, -1, -1}, {3, -1, -1}}, kLeftFewCorners, kLeftFewCorners},
      {"two corners naming texture coordinates and normals of none", Face{{0, 7, 7}, {1, -1, 9}}, kLeftFewCorners,
       kLeftFewCorners},
      {"a triangle with vertex 3", Face{{0, -1, -1}, {3, -1, -1}, {1, -1, -1}}, kKept, kLeftNotFinite},
      {"a quad", Face{{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {2, 0, 0}}, kKept, kLeftNotFinite},
  };
  for (const bool withNaN : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (withNaN ? " (vertex 3 NaN)" : " (finite)"));
      Gons part;
      part.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {withNaN ? nan : 1.0, 1, 0}};
      part.texCoords = {{0, 0}};
      part.normals = {{0, 0, 1}};
      part.faces = {triangle, c.face, triangle};
      part.lines = {{0, 1}};
      GonsA model;
      model.push_back(part);
      NonFiniteDrops dropped;
      const GonsA out = DropNonFinite(model, dropped);
      const Drop drop = withNaN ? c.withNaN : c.finite;
      ASSERT_EQ(out.size(), 1u);
      if (drop == kKept) {
        EXPECT_EQ(out[0].faces, part.faces);
      } else {
        EXPECT_EQ(out[0].faces, (FaceList{triangle, triangle}));
      }
      EXPECT_EQ(out[0].lines, part.lines);
      EXPECT_EQ(dropped.fewCorners, drop == kLeftFewCorners ? 1u : 0u);
      EXPECT_EQ(dropped.noVertex, drop == kLeftNoVertex ? 1u : 0u);
      EXPECT_EQ(dropped.faces, drop == kLeftNotFinite ? 1u : 0u);
      EXPECT_EQ(dropped.lines + dropped.noVertexLines, 0u);
    }
}

// Finite values, corners that name values of their part or none (a
// negative texture coordinate or normal index), polylines as they stand.
TEST(DropNonFiniteTest, AFiniteModelComesBackAsItWas) {
  Gons part;
  part.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  part.texCoords = {{0, 0}, {1e38, -1e38}};
  part.normals = {{0, 0, 1}};
  part.faces = {Face{{0, 0, 0}, {1, 0, 1}, {2, 0, -7}}, Face{{0, -1, -1}, {1, -3, -1}, {2, -1, -5}}};
  part.lines = {{0, 1, 2}, {2, 0}};
  GonsA model;
  model.push_back(part);
  NonFiniteDrops dropped;
  const GonsA out = DropNonFinite(model, dropped);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].faces, part.faces);
  EXPECT_EQ(out[0].lines, part.lines);
  EXPECT_EQ(out[0].vertices, part.vertices);
  EXPECT_EQ(out[0].texCoords, part.texCoords);
  EXPECT_EQ(out[0].normals, part.normals);
  EXPECT_EQ(dropped.faces + dropped.lines + dropped.noVertex + dropped.noVertexLines + dropped.fewCorners, 0u);
}

}  // namespace

#include "platform/image_codecs.h"

namespace {

// A 2 x 2 TGA file of these pixels (0xAARRGGBB, rows bottom-up), 24 or 32 bits;
// descriptor 8 says the 32-bit pixels have eight alpha bits.
std::string Tga2x2(const std::vector<uint32_t>& bottomUp, int depth, int descriptor = 0) {
  std::string file = std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x02\0", 16) + static_cast<char>(depth) +
                     static_cast<char>(descriptor);
  for (uint32_t p : bottomUp)
    for (int k = 0; k < depth / 8; ++k) file += static_cast<char>(p >> (8 * k));
  return file;
}

// The PNG file's pixels, rows top-down.
std::vector<uint32_t> PngPixels(const std::string& bytes) {
  plat::CodecPicture picture;
  std::string why;
  EXPECT_EQ(plat::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1000, picture, why),
            plat::CodecStatus::kOk)
      << why;
  return picture.pixels;
}

// A TGA texture with no PNG, JPEG or BMP of its name beside it is written as
// a PNG under a safe name of its own; one that cannot be read is copied.
TEST_F(CopyTexturesTest, TgaWithoutAPictureBesideItBecomesAPng) {
  const std::vector<uint32_t> bottomUp = {0xFF102030, 0xFF405060, 0xFFA0B0C0, 0xFFD0E0F0};
  const std::vector<uint32_t> topDown = {0xFFA0B0C0, 0xFFD0E0F0, 0xFF102030, 0xFF405060};
  s_.Write("m/skin.tga", Tga2x2(bottomUp, 24));
  s_.Write("n/skin.png", kPng);  // another skin.png: the names stay apart
  s_.Write("m/glass.tga", Tga2x2({0x80FF0000, 0x80FF0000, 0x00FF0000, 0xFFFF0000}, 32, 8));
  s_.Write("m/zero.tga", Tga2x2({0x00102030, 0x00405060, 0x00A0B0C0, 0x00D0E0F0}, 32, 8));
  s_.Write("m/\xE6\x9C\xA8.tga", Tga2x2(bottomUp, 24));  // 木 in UTF-8 on disk
  s_.Write("m/cut.tga", Tga2x2(bottomUp, 24).substr(0, 25));
  GonsA model;
  for (const std::string& t : {s_.Join("n/skin.png"), s_.Join("m/skin.tga"), s_.Join("m/glass.tga"),
                               s_.Join("m/zero.tga"), s_.Join("m/") + "\x96\xD8.tga", s_.Join("m/cut.tga")})
    model.push_back(Part(t));
  const GonsA out = CopyTextures(model, s_.Join("out/m.qmo"));
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0].texture, s_.Join("out/skin.png"));
  EXPECT_EQ(out[1].texture, s_.Join("out/skin_1.png"));
  EXPECT_EQ(s_.Read("out/skin.png"), kPng);
  EXPECT_EQ(PngPixels(s_.Read("out/skin_1.png")), topDown);
  // Alpha stays where the file has some; all 0 reads as "no alpha".
  EXPECT_EQ(out[2].texture, s_.Join("out/glass.png"));
  EXPECT_EQ(PngPixels(s_.Read("out/glass.png")), (std::vector<uint32_t>{0x00FF0000, 0xFFFF0000, 0x80FF0000, 0x80FF0000}));
  EXPECT_EQ(PngPixels(s_.Read("out/zero.png")), topDown);
  const std::string japanese = out[4].texture.substr(s_.Join("out/").size());
  for (unsigned char c : japanese) EXPECT_LT(c, 0x80);
  EXPECT_EQ(japanese.substr(japanese.size() - 4), ".png");
  EXPECT_EQ(PngPixels(s_.Read("out/" + japanese)), topDown);
  EXPECT_EQ(out[5].texture, s_.Join("out/cut.tga"));
  EXPECT_EQ(s_.Read("out/cut.tga"), s_.Read("m/cut.tga"));
}

}  // namespace
