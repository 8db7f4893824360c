// Thumbnail paths, their lookup and the relative addresses of thumbnails.
#include "pagelift/app/thumb_links.h"

#include <filesystem>

#include "lib/files/file_ops.h"
#include "tests/pagelift/app/index_fixture.h"

namespace {

namespace fs = std::filesystem;

class ThumbLinks : public IndexTest {
 protected:
  // The site root of the upload folders: the work folder's program folder.
  const std::string site = "tmp/Tarnwell.tmp/pagelift";
};

TEST_F(ThumbLinks, PathUnderTheSiteImagesTree) {
  struct Case {
    const char* file;  // below the site root
    const char* ext;   // "htm_out_thumb_ext", or null for the default
    const char* thumb;
  } cases[] = {
      {"20211205/094107/notes.txt", nullptr, "images/20211205/094107/notes.txt.jpg"},
      {"20211205/094107/photo.png", "png", "images/20211205/094107/photo.png.png"},
      {"20211205/094107/photo.png", ".gif", "images/20211205/094107/photo.png.gif"},
      {"top.txt", nullptr, "images/top.txt.jpg"},
      // Only the file name is made safe; blanks, markup and address characters go.
      {"20211205/094107/a b<c>.png", nullptr, "images/20211205/094107/a_b(c).png.jpg"},
      {"20211205/094107/100% #1?.txt", nullptr, "images/20211205/094107/100-_-1_.txt.jpg"},
      {"20211205/094107/b?.txt", "", "images/20211205/094107/b_.txt"},  // an empty extension adds none
      {"20211205/094107/only", nullptr, "images/20211205/094107/only.jpg"},
      {"20211205/094107/a \"q\"; x|y*.txt", nullptr, "images/20211205/094107/a_.q.._x.yx.txt.jpg"},
      {"20211205/094107/写真.jpg", nullptr, "images/20211205/094107/写真.jpg.jpg"},
  };
  for (const Case& c : cases) {
    if (c.ext) {
      scratch.Write(iniRel, std::string("[FilePath]\r\nhtm_out_thumb_ext=") + c.ext + "\r\n");
    } else {
      fs::remove(scratch.Join(iniRel));
    }
    ResetAll();
    EXPECT_EQ(GetThumbPath(At(site + "/" + c.file)), At(site + "/" + c.thumb)) << c.file;
    // Under a site root the thumbnail's folder is made, thumbnail or not.
    EXPECT_TRUE(fs::is_directory(fs::path(scratch.Join(site + "/" + c.thumb)).parent_path())) << c.file;
  }
}

TEST_F(ThumbLinks, OutsideTheConfiguredRootBesideTheFileAndNotMade) {
  scratch.Write(iniRel, "[FilePath]\r\nhtm_out_root=" + scratch.Join("elsewhere") + "\r\n");
  ResetAll();
  ResetHtmOutRootForTest();
  EXPECT_EQ(GetThumbPath(At("upload/a.png")), At("upload/images/a.png.jpg"));
  EXPECT_FALSE(fs::exists(scratch.Join("upload/images")));
  // Below the configured root the site is its first folder.
  EXPECT_EQ(GetThumbPath(At("elsewhere/s/x/a.png")), At("elsewhere/s/images/x/a.png.jpg"));
}

TEST_F(ThumbLinks, ExistingThumbnailIsTheFirstOfThree) {
  scratch.Write(iniRel, "[FilePath]\r\nhtm_out_thumb_ext=gif\r\n");
  ResetAll();
  const Text file = At(site + "/d/t/a.txt");
  const std::string images = site + "/images/d/t/";
  EXPECT_FALSE(HasThumbnail(file));
  EXPECT_EQ(GetExistingThumbPath(file), At(images + "a.txt.gif"));
  EXPECT_EQ(MakeThumbLink(file, Text()), Text());
  scratch.Write(images + "a.txt.png", "p");
  EXPECT_TRUE(HasThumbnail(file));
  EXPECT_EQ(GetExistingThumbPath(file), At(images + "a.txt.png"));
  scratch.Write(images + "a.txt.jpg", "j");
  EXPECT_EQ(GetExistingThumbPath(file), At(images + "a.txt.jpg"));
  scratch.Write(images + "a.txt.gif", "g");
  EXPECT_EQ(GetExistingThumbPath(file), At(images + "a.txt.gif"));
}

TEST_F(ThumbLinks, RelativeAddressesClimbToTheSiteRoot) {
  scratch.Write(site + "/20211205/094107/notes.txt", "n");
  scratch.Write(site + "/images/20211205/094107/notes.txt.jpg", "j");
  const Text notes = At(site + "/20211205/094107/notes.txt");
  EXPECT_EQ(GetUpPath(notes), TX("../../"));
  EXPECT_EQ(GetUpPath(At(site + "/20211205/094107")), TX("../../"));  // a folder counts itself
  EXPECT_EQ(GetUpPath(At(site + "/20211205")), TX("../"));
  EXPECT_EQ(GetUpPath(At(site)), TX("./"));
  EXPECT_EQ(MakeThumbLink(notes, Text()), TX("../../images/20211205/094107/notes.txt.jpg"));
  // Seen from another place of the site.
  EXPECT_EQ(MakeThumbLink(notes, At(site + "/20211205")), TX("../images/20211205/094107/notes.txt.jpg"));
  EXPECT_EQ(GetRelativeUrl(At(site + "/a/b/c/d"), At(site + "/images/x.jpg")), TX("../../../../images/x.jpg"));
}

TEST_F(ThumbLinks, RelativeAddressOutsideAnySiteRootIsThePath) {
  scratch.Write(iniRel, "[FilePath]\r\nhtm_out_root=" + scratch.Join("elsewhere") + "\r\n");
  ResetAll();
  ResetHtmOutRootForTest();
  EXPECT_EQ(GetRelativeUrl(At("up/a.txt"), At("up/images/a.txt.jpg")), At("up/images/a.txt.jpg"));
  EXPECT_EQ(GetUpPath(At("up/a.txt")), TX("./"));
}

}  // namespace
