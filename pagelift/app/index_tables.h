// The file tables of the index page: one cell per file with a link to it and,
// when the file has a thumbnail (thumb_links.h), the linked picture.
//
// Cells take "other_tr_count" per row (clamped to 1..5). With
// "other_tr_is_Tile" = 1 a cell is one centred "td" (class "data_br": link,
// line break, picture); otherwise a pair of "td" (class "data_ia": picture,
// link). Files with a thumbnail come first; a row never mixes the two kinds.
//
// File names are outside text: the cells put them into the page
// HTML-escaped as text and percent-encoded as addresses (lib/xml/html_escape.h).
//
//   body.AddChild(MakeOtherTable(files, false, Text()));
#pragma once
#include <cstdint>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"

#if !TW_NARROW
// A centred "div" holding the table: the paths whose file name starts with
// the prefix (case ignored) first, then the others.
Xml_E MakeOtherTable(const TextList& paths, bool makeThumbnails, const Text& prefix);
// The rows of the table for the paths, as text lines. With makeThumbnails a
// file without a thumbnail first gets one from the installed maker; a stale
// thumbnail (modification time in another 4-second step than its file's) is
// removed.
Text HT_Make_other_tr(const TextList& paths, bool makeThumbnails);
// The cells in rows of "other_tr_count", each row one "tr" line.
TextList MakeOtherRows(const TextList& cells);
// One file's cell (or pair of cells) as one line.
Text MakeOtherCell(const Text& path);
// "other_tr_count" (default 3): 0 gives 1, 1 to 5 stay, others give 5.
int32_t GetOtherRowCount();
#endif
