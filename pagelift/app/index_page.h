// The index page that lists the files of an upload folder, so that the
// uploaded folder can be browsed on the server.
//
// MakeIndexPage builds an Xml_E tree with the library's HTML builders and
// writes it into the folder: images get a slide show (jQuery and the
// bxSlider plug-in from the script server of the settings) and a table,
// HTML pages and the other files a table each (index_tables.h), followed by
// a time stamp. At the top stands the link snippet: the text of the file
// that the upload setting "path_link_html" names, else of "main_lnk.htm" in
// the library's settings folder, made with a default the first time.
//
// File names are outside text: every place that puts one into the page
// HTML-escapes it as text and percent-encodes it as an address. The snippet
// is the user's own markup and goes in unchanged.
//
//   MakeIndexPage(uploadFolder, TX("kim_index.htm"));
#pragma once
#include "lib/text/text.h"
#include "lib/xml/xml_element.h"

#if !TW_NARROW
// The two upload settings the page shows; the upload settings module
// provides them. A getter not set gives an empty text: the head's address
// comment is then empty and no snippet file is configured.
struct IndexPageSettings {
  Text (*result_url)() = nullptr;      // the address the uploaded files get (a comment in the head)
  Text (*path_link_html)() = nullptr;  // a file whose text replaces the link snippet
};
// Installs the getters; returns the previous ones.
IndexPageSettings SetIndexPageSettings(const IndexPageSettings& settings);

// Writes the page <upload folder>/<page name> (a page already there is first
// saved aside in the rescue folder). True when the page was written.
[[nodiscard]] bool MakeIndexPage(const Text& uploadFolder, const Text& pageName);

// The "style" element and its blocks.
Xml_E MakeIndexStyle();
Text MakeIndexCss();
Text MakeCssImg();
Text MakeCssSlider();
// "." + class + a width block; the width is the setting "img_width_" + class.
Text MakeCssWidth(const Text& cls, const Text& defaultWidth);

// The scripts and stylesheet of the slide show and its start-up script.
Xml_E MakeScriptLinks();
// A "div" of class "bxslider" with one linked picture per image; its name
// is the picture's alternative text and title (the caption the slide show
// makes of the title shows it as text).
Xml_E MakeSliderList(const TextList& images);
// A rule and the present local time "%Y/%m/%d %H:%M:%S" on the right.
Xml_E MakeTimeStamp();

// <library settings folder>/main_lnk.htm
Text GetMainLinkPath();
// That file's text, the file first written with MakeMainLinkPage when missing.
Text GetMainLinkHtml();
// The default snippet: the site's icon and host name linking to the site root.
Text MakeMainLinkPage();
#endif
