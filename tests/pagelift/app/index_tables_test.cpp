// The file tables of the index page: cells, rows, thumbnails first, stale
// thumbnails removed, the maker seam, and outside names made safe.
#include "pagelift/app/index_tables.h"

#include <filesystem>
#include <vector>

#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "tests/pagelift/app/index_fixture.h"
#include "tests/pagelift/app/mixed_folder.h"

namespace {

namespace fs = std::filesystem;

// The stale-thumbnail cases depend on this value being a multiple of 4. A thumbnail 2 seconds
// later is expected to stay and one 2 seconds earlier to go; the static_assert guards that.
constexpr int64_t kFileTime = testsupport::kMixedFileTime;  // a multiple of 4
static_assert(kFileTime % 4 == 0);

// The images path mirrors the folder's date/time part under "images". Cells therefore reach
// thumbnails as "../../images/20231205/094107/<name>.jpg".
class IndexTables : public IndexTest {
 protected:
  const std::string folder = "tmp/Tarnwell.tmp/pagelift/20231205/094107/";
  const std::string images = "tmp/Tarnwell.tmp/pagelift/images/20231205/094107/";

  // Writes a one-byte file with the given modified time and returns its library path for the code
  // under test.
  Text File(const std::string& name, int64_t mtime = kFileTime) {
    scratch.Write(folder + name, "x");
    SetModifiedTime(At(folder + name), mtime);
    return At(folder + name);
  }
  // Writes a thumbnail under images with its own time, so a test can make it current or stale
  // against its file.
  void Thumb(const std::string& name, int64_t mtime = kFileTime) {
    scratch.Write(images + name, "t");
    SetModifiedTime(At(images + name), mtime);
  }
  // Cells of a list of one-letter names.
  static TextList Cells(size_t count) {
    // Names run "A", "B", ... so the expected rows can be rebuilt from the cell index alone.
    TextList cells;
    for (size_t i = 0; i < count; ++i) cells.push_back(Text(1, Char(u'A' + i)));
    return cells;
  }
};

// The setting is clamped to 1..5 with a default of 3: "0" gives 1, "6" and "-1" give 5, and text
// that is not a number gives 1.
TEST_F(IndexTables, CellsPerRowFromTheSetting) {
  struct Case {
    const char* value;  // null: no setting
    int32_t count;
  } cases[] = {{nullptr, 3}, {"0", 1}, {"1", 1}, {"2", 2}, {"5", 5}, {"6", 5}, {"7", 5}, {"-1", 5}, {"x", 1}};
  for (const Case& c : cases) {
    SetPreferences(c.value ? std::string("other_tr_count=") + c.value + "\r\n" : std::string());
    EXPECT_EQ(GetOtherRowCount(), c.count) << (c.value ? c.value : "none");
  }
}

// Cells fill rows in order. With "9" the count clamps to 5, so 12 cells give rows of 5, 5 and 2.
// Zero cells give no rows.
TEST_F(IndexTables, RowsTakeTheCellsInGroups) {
  struct Case {
    const char* setting;
    size_t cells;
    std::vector<size_t> sizes;  // cells per row
  } cases[] = {
      {"3", 7, {3, 3, 1}}, {"3", 6, {3, 3}}, {"3", 0, {}}, {"0", 2, {1, 1}}, {"5", 7, {5, 2}}, {"9", 12, {5, 5, 2}},
  };
  for (const Case& c : cases) {
    SetPreferences(std::string("other_tr_count=") + c.setting + "\r\n");
    const TextList rows = MakeOtherRows(Cells(c.cells));
    ASSERT_EQ(rows.size(), c.sizes.size()) << c.setting << " " << c.cells;
    size_t next = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      Text expected = TX("<tr\t>");
      // A row opens with a line end only when rows hold more than one cell; each cell is followed
      // by one.
      if (GetOtherRowCount() > 1) expected += TX("\r\n");
      for (size_t k = 0; k < c.sizes[r]; ++k) expected += Text(1, Char(u'A' + next++)) + TX("\r\n");
      EXPECT_EQ(rows[r], expected + TX("</tr>")) << c.setting << " row " << r;
    }
  }
}

// In the tile form, a file without a thumbnail gets a second link holding only a space. Turning
// tiles off splits the cell into an image cell and a name cell.
TEST_F(IndexTables, TileCellAndPairOfCells) {
  const Text plain = File("a b.txt");
  EXPECT_EQ(MakeOtherCell(plain),
            TX("<td\tstyle=\"text-align : center ;\"\t>\t\t<a\thref=\"a%20b.txt\"\t>a b.txt</a>\t<br\t/>\t"
               "<a\thref=\"a%20b.txt\"\t> </a>\t</td>"));
  // The blank in "a b.txt" becomes "_" in the thumbnail's file name.
  Thumb("a_b.txt.jpg");
  EXPECT_EQ(MakeOtherCell(plain),
            TX("<td\tstyle=\"text-align : center ;\"\t>\t\t<a\thref=\"a%20b.txt\"\t>a b.txt</a>\t<br\t/>\t"
               "<a\thref=\"a%20b.txt\"\t><img\tclass=\"data_br\"\tsrc=\"../../images/20231205/094107/a_b.txt.jpg\"\t"
               "alt=\"a%20b.txt\"\ttitle=\"a%20b.txt\"\t/></a>\t</td>"));
  SetPreferences("other_tr_is_Tile=0\r\n");
  EXPECT_EQ(MakeOtherCell(plain),
            TX("<td\tstyle=\"text-align : center ;\"\t>\t\t<a\thref=\"a%20b.txt\"\t><img\tclass=\"data_ia\"\t"
               "src=\"../../images/20231205/094107/a_b.txt.jpg\"\talt=\"a%20b.txt\"\ttitle=\"a%20b.txt\"\t/></a>\t</td>"
               "\t<td\t>\t\t<a\thref=\"a%20b.txt\"\t>a b.txt</a>\t</td>"));
  // With tiles off and no thumbnail, the image cell is a centred blank.
  EXPECT_EQ(MakeOtherCell(File("c.txt")),
            TX("<td\tstyle=\"text-align : center ;\"\t> </td>\t<td\t>\t\t<a\thref=\"c.txt\"\t>c.txt</a>\t</td>"));
}

// A dropped file's name is text in the cell and an address in its links,
// never markup; its thumbnail's address is encoded the same way.
TEST_F(IndexTables, OutsideNamesAreEscapedAndEncoded) {
  struct Case {
    const char* name;
    const char* href;
    const char* text;
  } cases[] = {
      {"<img src=x onerror=alert(1)>.png", "%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E.png",
       "&lt;img src=x onerror=alert(1)&gt;.png"},
      {"\"><svg onload=alert(3)>.txt", "%22%3E%3Csvg%20onload%3Dalert%283%29%3E.txt",
       "&quot;&gt;&lt;svg onload=alert(3)&gt;.txt"},
      {"a&b 'x'.bmp", "a%26b%20%27x%27.bmp", "a&amp;b &#39;x&#39;.bmp"},
      {"javascript:alert(2).htm", "javascript%3Aalert%282%29.htm", "javascript:alert(2).htm"},
      {"100% sure #1?.txt", "100%25%20sure%20%231%3F.txt", "100% sure #1?.txt"},
      {"notes &lt;b&gt;.htm", "notes%20%26lt%3Bb%26gt%3B.htm", "notes &amp;lt;b&amp;gt;.htm"},
      {"写真 1.jpg", "写真%201.jpg", "写真 1.jpg"},
  };
  // Each name must appear percent-encoded in the href and HTML-escaped as link text, and the text
  // must directly follow that link's opening tag.
  for (const Case& c : cases) {
    const Text cell = MakeOtherCell(File(c.name));
    const Text href = TX("href=\"") + FromUtf8(c.href) + TX("\"");
    const Text text = TX(">") + FromUtf8(c.text) + TX("</a>");
    EXPECT_NE(cell.find(href + TX("\t>") + FromUtf8(c.text) + TX("</a>")), Text::npos) << c.name;
    EXPECT_NE(cell.find(text), Text::npos) << c.name;
  }
  // The thumbnail's own name keeps "(", ")" and "=" after the safe-name map: encoded too.
  Thumb("(img_src=x_onerror=alert(1)).png.jpg");
  // This file's thumbnail is the one written just above, under its mapped safe name.
  const Text cell = MakeOtherCell(File("<img src=x onerror=alert(1)>.png"));
  EXPECT_NE(cell.find(TX("src=\"../../images/20231205/094107/%28img_src%3Dx_onerror%3Dalert%281%29%29.png.jpg\"")),
            Text::npos);
}

// Two cells a row: b and d have thumbnails and fill the first row in input order, then a and c
// fill the second.
TEST_F(IndexTables, FilesWithThumbnailsComeFirst) {
  SetPreferences("other_tr_count=2\r\n");
  const TextList files = {File("a.txt"), File("b.txt"), File("c.txt"), File("d.txt")};
  Thumb("b.txt.jpg");
  Thumb("d.txt.jpg");
  const Text rows = HT_Make_other_tr(files, false);
  // b and d share the first row, a and c the second.
  const size_t firstRowEnd = rows.find(TX("</tr>"));
  const auto at = [&](const char* name) { return rows.find(TX("href=\"") + FromUtf8(name)); };
  EXPECT_LT(at("b.txt"), at("d.txt"));
  EXPECT_LT(at("d.txt"), firstRowEnd);
  EXPECT_GT(at("a.txt"), firstRowEnd);
  EXPECT_LT(at("a.txt"), at("c.txt"));
  // A table of no files is only line ends.
  EXPECT_EQ(HT_Make_other_tr({}, false), TX("\r\n\r\n"));
}

TEST_F(IndexTables, StaleThumbnailsAreRemoved) {
  struct Case {
    int64_t file;
    int64_t thumb;
    bool kept;
  } cases[] = {
      {kFileTime, kFileTime, true},
      {kFileTime, kFileTime + 2, true},      // 2 seconds apart, one 4-second step
      {kFileTime + 2, kFileTime + 5, false},  // 3 seconds apart, two steps
      {kFileTime, kFileTime - 2, false},      // 2 seconds apart, two steps
      {kFileTime, kFileTime + 4, false},
      {kFileTime, kFileTime + 3600, false},
  };
  // The same names are reused, so each case overwrites the previous file and thumbnail with new
  // times.
  for (const Case& c : cases) {
    const Text file = File("s.txt", c.file);
    Thumb("s.txt.jpg", c.thumb);
    const Text rows = HT_Make_other_tr({file}, false);
    // A stale thumbnail is both deleted from disk and left out of the row.
    EXPECT_EQ(fs::exists(scratch.Join(images + "s.txt.jpg")), c.kept) << c.file << " " << c.thumb;
    EXPECT_EQ(rows.find(TX("<img")) != Text::npos, c.kept) << c.file << " " << c.thumb;
  }
}

// The maker records what it was asked and writes the thumbnail.
std::vector<std::pair<Text, int32_t>>& MakerCalls() {
  // Function-local static storage, because the maker is a plain function pointer that cannot
  // capture. Each test that uses it clears it first.
  static std::vector<std::pair<Text, int32_t>> calls;
  return calls;
}

// Copying the source keeps its modified time, so the new thumbnail counts as current and is not
// removed straight away.
bool RecordingMaker(const Text& source, int32_t size) {
  MakerCalls().emplace_back(source, size);
  const Text thumb = GetThumbPath(source);
  return CopyFileTo(source, thumb, false);  // keeps the source's time: current
}

// The maker is called only when thumbnails are asked for, and then only for files lacking one,
// with size 1000 unless thumb_width is set.
TEST_F(IndexTables, ThumbnailsAreMadeOnlyWhenAsked) {
  MakerCalls().clear();
  SetThumbnailMaker(RecordingMaker);
  const Text with = File("with.txt");
  const Text without = File("without.txt");
  Thumb("with.txt.jpg");
  EXPECT_EQ(HT_Make_other_tr({with, without}, false).find(TX("without.txt.jpg")), Text::npos);
  EXPECT_TRUE(MakerCalls().empty());

  const Text rows = HT_Make_other_tr({with, without}, true);
  ASSERT_EQ(MakerCalls().size(), 1u);
  EXPECT_EQ(MakerCalls()[0], std::make_pair(without, int32_t{1000}));
  EXPECT_NE(rows.find(TX("src=\"../../images/20231205/094107/without.txt.jpg\"")), Text::npos);

  MakerCalls().clear();
  SetPreferences("thumb_width=240\r\n");
  // Removing the thumbnail makes the next call need the maker again, now with the width from the
  // settings.
  fs::remove(scratch.Join(images + "without.txt.jpg"));
  HT_Make_other_tr({without}, true);
  EXPECT_EQ(MakerCalls(), (std::vector<std::pair<Text, int32_t>>{{without, 240}}));

  // Without a maker, asking makes nothing and the table is still built.
  SetThumbnailMaker(nullptr);
  fs::remove(scratch.Join(images + "without.txt.jpg"));
  EXPECT_NE(HT_Make_other_tr({without}, true).find(TX("href=\"without.txt\"")), Text::npos);
}

// Files whose names start with the prefix, matched regardless of case, come first in input order;
// the rest follow in input order. The div wraps a single centred table whose text begins with a
// line end.
TEST_F(IndexTables, TableTakesThePrefixedNamesFirst) {
  SetPreferences("other_tr_count=1\r\n");
  const TextList files = {File("a.txt"), File("Best.txt"), File("c.txt"), File("be.txt")};
  const Xml_E div = MakeOtherTable(files, false, TX("bE"));
  EXPECT_EQ(div.GetName(), TX("div"));
  EXPECT_EQ(div.GetAttributeValue(TX("style")), TX("text-align : center ;"));
  ASSERT_EQ(div.GetChildCount(), 1);
  const Xml_E table = div.GetChildElement(0);
  EXPECT_EQ(table.GetName(), TX("table"));
  EXPECT_EQ(table.GetAttributeValue(TX("style")), TX("margin-left : auto ;\tmargin-right : auto ;"));
  const Text rows = table.GetValue();
  EXPECT_EQ(rows.substr(0, 2), TX("\r\n"));
  const auto at = [&](const char* name) { return rows.find(TX("href=\"") + FromUtf8(name)); };
  // "be.txt" is longer than the prefix and starts with it; so is "Best.txt".
  EXPECT_LT(at("Best.txt"), at("be.txt"));
  EXPECT_LT(at("be.txt"), at("a.txt"));
  EXPECT_LT(at("a.txt"), at("c.txt"));
}

}  // namespace
