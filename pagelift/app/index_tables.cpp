/*
 * Builds the file tables of the index page. MakeOtherTable splits the paths by name prefix and
 * asks HT_Make_other_tr for each group's rows. HT_Make_other_tr checks or makes thumbnails, builds
 * one cell per file with MakeOtherCell, and packs the cells with MakeOtherRows into "tr" lines of
 * GetOtherRowCount cells. A progress meter steps once per path.
 */
#include "pagelift/app/index_tables.h"

#if !TW_NARROW

#include <algorithm>
#include <memory>

#include "lib/files/file_lists.h"
#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/messages/message_base.h"
#include "lib/settings/ini.h"
#include "lib/text/strings.h"
#include "lib/xml/html_builders.h"
#include "lib/xml/html_escape.h"
#include "pagelift/app/thumb_links.h"

Xml_E MakeOtherTable(const TextList& paths, bool makeThumbnails, const Text& prefix) {
  Xml_E div = HT_Make_div_center();
  Xml_E table(TX("table"));
  table.AddAttribute(TX("style"), CssCenterBlock());
  const TextListPair groups = SplitByAffixes(paths, prefix, Text());
  // The table's value is set as text, starting with a line end: the rows of the prefixed group
  // first, then the rest.
  table.SetValue(TX("\r\n") + HT_Make_other_tr(FirstOfPair(groups), makeThumbnails) +
                 HT_Make_other_tr(SecondOfPair(groups), makeThumbnails));
  div.AddChild(std::move(table));
  return div;
}

Text HT_Make_other_tr(const TextList& paths, bool makeThumbnails) {
  std::unique_ptr<MessageBase> meter = MakeMeter(TX("HT_Make_other_tr ..."), static_cast<uint32_t>(paths.size()));
  TextList withThumbnail;  // cells
  TextList without;        // paths
  for (const Text& entry : paths) {
    meter->Step();
    const Text path = RemoveSeparator(entry);
    if (makeThumbnails && !HasThumbnail(path)) {
      if (ThumbnailMaker maker = GetThumbnailMaker()) maker(path, GetPreferenceInt(TX("thumb_width"), 1000));
    }
    // This runs for every path, even without makeThumbnails, so a stale thumbnail is deleted
    // before HasThumbnail decides the path's group.
    DeleteIfOutdated(GetThumbPath(path), path);
    if (HasThumbnail(path)) {
      withThumbnail.push_back(MakeOtherCell(path));
    } else {
      without.push_back(path);
    }
  }
  TextList cells;
  // Cells for files without a thumbnail are built only after the loop; each kind gets its own
  // MakeOtherRows call, and the thumbnail rows come first.
  cells.reserve(without.size());
  for (const Text& path : without) cells.push_back(MakeOtherCell(path));
  return JoinLines(MakeOtherRows(withThumbnail)) + JoinLines(MakeOtherRows(cells));
}

int32_t GetOtherRowCount() {
  const int32_t n = GetPreferenceInt(TX("other_tr_count"), 3);
  if (n == 0) return 1;
  return n < 0 || n > 5 ? 5 : n;
}

TextList MakeOtherRows(const TextList& cells) {
  // n is at least 1, so the loop always moves forward; e.g. 7 cells with n = 3 give rows of 3, 3
  // and 1 cells.
  const size_t n = static_cast<size_t>(GetOtherRowCount());
  TextList rows;
  for (size_t first = 0; first < cells.size(); first += n) {
    const TextList group(cells.begin() + first, cells.begin() + std::min(cells.size(), first + n));
    Xml_E tr(TX("tr"));
    // With more than one cell per row, the row text starts with a line end before the joined
    // cells; a single cell follows the "tr" tag directly.
    tr.SetValue((n > 1 ? Text(TX("\r\n")) : Text()) + JoinLines(group));
    rows.push_back(tr.GetText());
  }
  return rows;
}

Text MakeOtherCell(const Text& path) {
  const Text name = GetFileName(path);
  const Text picture = UrlEncodePath(MakeThumbLink(path, Text()));
  const Text address = UrlEncodeName(name);
  const Text text = HtmlEscape(name);
  if (GetPreferenceInt(TX("other_tr_is_Tile"), 1) == 1) {
    return HT_Make_td_center(TX("data_br"), picture, address, text).GetText();
  }
  return HT_Make_td_pair(TX("data_ia"), picture, address, text).GetText();
}

#endif
