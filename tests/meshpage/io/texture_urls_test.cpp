// Texture url lists: a url cut into its entries, and the entry a model's
// part takes: the first found beside the model that is an image, else the
// first, each url chosen once, nothing said while the entries are tried.
#include "meshpage/io/texture_urls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "meshpage/io/referenced_files.h"
#include "tests/support/dump_lines.h"
#include "tests/support/scratch.h"

namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a png";
// The head of an SGI image (".rgb"), which the page cannot draw.
const std::string kRgb = std::string("\x01\xDA\x01\x01\x00\x02", 6) + "rest of an rgb";

TEST(TextureUrlsTest, SplitIntoEntries) {
  const struct {
    const char* url;
    TextList entries;
  } cases[] = {
      {R"("a.png" "b.png")", {"a.png", "b.png"}},
      {R"('a.png' 'b.png')", {"a.png", "b.png"}},
      {R"("a.png","b.png")", {"a.png", "b.png"}},
      {" , \"a.png\" ,\t'my b.png'\n", {"a.png", "my b.png"}},
      {R"("it's.png" 'say "hi".png')", {"it's.png", "say \"hi\".png"}},
      {R"("a.png" word "b.png")", {"a.png", "word", "b.png"}},
      {R"("" "b.png" '')", {"b.png"}},
      {"\"unclosed.png  ", {"unclosed.png"}},
      {R"("http://host/maps/big.png" "big.png")", {"http://host/maps/big.png", "big.png"}},
      // Unquoted: the url as written, one entry.
      {"wood.png", {"wood.png"}},
      {"  my wood.png ", {"my wood.png"}},
      {"a.png, b.png", {"a.png, b.png"}},
      {"a\"b.png", {"a\"b.png"}},
      {"", {}},
      {" ,\t", {}},
      // Found by fuzzing: blanks that separate nothing (vertical tab, form feed) are no entry.
      {"\v", {}},
      {" \f\v, ", {}},
      {"\v\"a.png\"\f'b.png'", {"a.png", "b.png"}},
      {"\"a.png\" \v \"\f\"", {"a.png"}},
      {", a.png,\v", {"a.png"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextureUrl(c.url), c.entries) << c.url;
}

TEST(TextureUrlsTest, WebAddresses) {
  for (const char* url : {"http://host/a.png", "https://host/a.png", "HTTP://HOST/A.PNG", "Https://x"})
    EXPECT_TRUE(IsWebUrl(url)) << url;
  for (const char* url : {"a.png", "http:a.png", "ftp://host/a.png", "maps/http://a.png", "", "http:/"})
    EXPECT_FALSE(IsWebUrl(url)) << url;
}

class TextureUrlsFiles : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(scratch_.Join("m")); }
  testsupport::Scratch scratch_;
  Text model_ = scratch_.Join("m/scene.wrl");
};

TEST_F(TextureUrlsFiles, TheFirstEntryFoundThatIsAnImage) {
  scratch_.Write("m/palmtop.rgb", kRgb);
  scratch_.Write("m/palmtop.png", kPng);
  scratch_.Write("m/bark.png", kPng);
  scratch_.Write("m/maps/leaf.png", kPng);
  scratch_.Write("m/notes.png", "no image");
  const struct {
    const char* what;
    const char* url;
    const char* chosen;
  } cases[] = {
      {"first missing, second present", R"("gone.png" "bark.png")", "bark.png"},
      {"first not an image, second a PNG", R"("palmtop.rgb" "palmtop.png")", "palmtop.png"},
      {"the first found and an image is taken", R"("bark.png" "palmtop.png")", "bark.png"},
      {"an http entry by its file name", R"("gone.png" "http://host/tex/palmtop.png")", "palmtop.png"},
      {"https, found in a folder below", R"("gone.png" 'HTTPS://host/leaf.png')", "leaf.png"},
      {"a name with its folder", R"("gone.png", "maps/leaf.png")", "maps/leaf.png"},
      {"none found: the first", R"("gone.png" "http://host/away.png")", "gone.png"},
      {"none an image: the first", R"('palmtop.rgb' 'notes.png')", "palmtop.rgb"},
      {"an http entry first, none found", R"("http://host/away.png" "gone.png")", "http://host/away.png"},
      {"one entry is not looked up", R"("gone.png")", "gone.png"},
      {"one entry, not an image", "palmtop.rgb", "palmtop.rgb"},
      {"an unquoted url", "my palmtop.png", "my palmtop.png"},
      {"no entry", "\"\"", ""},
  };
  TextureUrls urls(model_);
  const std::vector<std::string> dump = testsupport::DumpLinesOf([&] {
    for (const auto& c : cases) EXPECT_EQ(urls.Choose(c.url), c.chosen) << c.what;
  });
  EXPECT_EQ(dump, std::vector<std::string>());  // nothing said: the usual lookup says the name taken
  // Without a model path nothing is looked up: the first entry.
  TextureUrls unnamed;
  EXPECT_EQ(unnamed.Choose(R"("palmtop.rgb" "palmtop.png")"), "palmtop.rgb");
  EXPECT_EQ(unnamed.Choose(R"(' ' "http://host/a.png")"), "http://host/a.png");
}

// Many shapes share a url: it is chosen once, the files as they were then.
TEST_F(TextureUrlsFiles, EachUrlChosenOnce) {
  scratch_.Write("m/b.png", kPng);
  const ReferencedFilesScope scope;
  TextureUrls urls(model_);
  EXPECT_EQ(urls.Choose(R"("a.png" "b.png")"), "b.png");
  scratch_.Write("m/a.png", kPng);
  EXPECT_EQ(urls.Choose(R"("a.png" "b.png")"), "b.png");
  EXPECT_EQ(urls.Choose(R"("a.png", "b.png")"), "a.png");  // another url's text
  EXPECT_EQ(TextureUrls(model_).Choose(R"("a.png" "b.png")"), "a.png");  // another model
}

}  // namespace
