/*
 * MakeIndexPage lists an upload folder and splits its files into images and others. It builds the
 * page as an Xml_E tree: a head with the title, slide-show scripts and style, and a body with the
 * link snippet, the slide show, the image table and thumbnails, then tables of HTML pages and of
 * the remaining files, and a time stamp. The CSS helpers take widths from preferences. The
 * settings getters live in one function-local static that SetIndexPageSettings replaces, and
 * LinkSnippet and the head read it on every build.
 */
#include "pagelift/app/index_page.h"

#if !TW_NARROW

#include <utility>

#include "lib/files/file_io.h"
#include "lib/files/file_lists.h"
#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/settings/ini.h"
#include "lib/text/strings.h"
#include "lib/web/web_roots.h"
#include "lib/xml/html_builders.h"
#include "lib/xml/html_escape.h"
#include "lib/xml/xml_out.h"
#include "pagelift/app/index_tables.h"
#include "pagelift/app/thumb_links.h"

namespace {

// One instance for the program, made on first use; both getters stay null until
// SetIndexPageSettings installs them.
IndexPageSettings& Settings() {
  static IndexPageSettings settings;
  return settings;
}

// A null getter yields an empty text, so an unset setting reads the same as an empty one.
Text Call(Text (*getter)()) { return getter ? getter() : Text(); }

// The slide show's start-up: fade mode, automatic, slide width 500.
const Char kSliderReady[] =
    u"\t\r\n"
    u"$(document).ready(\tfunction()\t{\t\r\n"
    u"\t$('.bxslider').bxSlider(\t{\t\r\n"
    u"\t\tmode      \t:\t'fade'  ,\t\r\n"
    u"\t\tauto      \t:\ttrue    , \t\r\n"
    u"\t\tcaption   \t:\ttrue    ,\t\r\n"
    u"\t\tslideWidth\t:\t500     ,\t\r\n"
    u"\t//\tcontrols  \t:\tfalse   \t\r\n"
    u"\t\t}\t) ;\t\r\n"
    u"\t}\t) ;\t\t\r\n";

// The names whose lower-case form ends in the suffix.
TextList EndingIn(const TextList& paths, const Text& suffix) { return FilterByAffixes(paths, Text(), suffix); }

// a is taken by value and extended, so the caller's list is untouched; b's items follow a's in
// their order.
TextList Concat(TextList a, const TextList& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The configured file is used only when its name is not empty and the file exists; otherwise the
// snippet falls back to main_lnk.htm.
Text LinkSnippet() {
  const Text file = Call(Settings().path_link_html);
  if (!file.empty() && FileExists(file, false)) return ReadTextFile(file);
  return GetMainLinkHtml();
}

// Centred thumbnails of the images that have one (pagelift makes none).
Xml_E ThumbnailList(const TextList& images) {
  Xml_E group;
  for (const Text& image : images) {
    // An image whose thumbnail link comes back empty gets no entry at all.
    const Text link = MakeThumbLink(image, Text());
    if (link.empty()) continue;
    const Text name = GetFileName(image);
    Xml_E div = HT_Make_div_center();
    div.AddChild(HT_Make_link_item(TX("data_3d"), UrlEncodePath(link), UrlEncodeName(name), HtmlEscape(name)));
    group.AddChild(std::move(div));
  }
  return group;
}

}  // namespace

IndexPageSettings SetIndexPageSettings(const IndexPageSettings& settings) {
  // std::exchange stores the new getters and hands back the old ones, so a caller can restore them
  // afterwards.
  return std::exchange(Settings(), settings);
}

bool MakeIndexPage(const Text& uploadFolder, const Text& pageName) {
  const TextList files = ListFiles(uploadFolder, true);
  const Text pagePath = AddSeparator(uploadFolder) + pageName;
  const TextListPair split = SplitImageFiles(files, Text());
  const TextList images = FirstOfPair(split);
  const TextList others = SecondOfPair(split);
  // Without images both the script links and the slider list are left out; a default Xml_E is
  // added in each place instead.
  const bool slides = !images.empty();

  Xml_E head(TX("head"));
  head.AddChild(HT_Make_meta_charset());
  head.AddChild(HT_Make_meta_viewport());
  head.AddChild(HT_Make_title(HtmlEscape(GetFileTitle(pagePath))));
  head.AddChild(slides ? MakeScriptLinks() : Xml_E());
  head.AddChild(HT_Header());
  head.AddChild(HT_HeaderElement(Call(Settings().result_url)));
  head.AddChild(MakeIndexStyle());

  Xml_E body(TX("body"));
  body.AddChild(HT_Make_div_text(LinkSnippet()));
  body.AddChild(slides ? MakeSliderList(images) : Xml_E());
  body.AddChild(MakeOtherTable(images, false, Text()));
  body.AddChild(ThumbnailList(images));
  // Pages whose names end in html are listed before those ending in htm, each group in the order
  // of others.
  const TextList pages = Concat(EndingIn(others, TX("html")), EndingIn(others, TX("htm")));
  if (!pages.empty()) {
    body.AddChild(HT_Make_hr());
    body.AddChild(MakeOtherTable(pages, false, Text()));
  }
  // Removes names ending in ".html" and then those ending in ".htm"; if nothing is left, no rule
  // and no table are added.
  const TextList rest = FilterOutByAffixes(FilterOutByAffixes(others, Text(), TX(".html")), Text(), TX(".htm"));
  if (!rest.empty()) {
    body.AddChild(HT_Make_hr());
    body.AddChild(MakeOtherTable(rest, false, Text()));
  }
  body.AddChild(MakeTimeStamp());
  body.AddChild(HT_HeaderElement(TX("EH_mark")));

  Xml_E html = HT_Make_html();
  html.AddChild(std::move(head));
  html.AddChild(std::move(body));
  // The page is written whether or not the old one could be kept.
  (void)RescueCopyIfExists(pagePath, true);
  return SaveHtmlDocument(html, pagePath);
}

// ---- Style ----

Xml_E MakeIndexStyle() { return HT_Make_style(MakeIndexCss()); }

Text MakeIndexCss() {
  // Each width block reads the preference "img_width_" plus its class, e.g. "data_br" reads
  // "img_width_data_br" with "300px" as the default.
  return TX("\r\n") + MakeCssImg() + MakeCssSlider() + MakeCssWidth(TX("n_view"), TX("600px")) +
         MakeCssWidth(TX("data_3d"), TX("600px")) + MakeCssWidth(TX("data_br"), TX("300px")) +
         MakeCssWidth(TX("data_ia"), TX("100px")) + MakeCssWidth(TX("index"), TX("200px"));
}

Text MakeCssImg() {
  return TX("\t\t\timg\t{\r\n"
            "\t\t\t\tborder-width\t:\tthin\t;\r\n"
            "\t\t\t\tborder-style\t:\tsolid\t;\r\n"
            "\t\t\t\t}\r\n");
}

Text MakeCssSlider() {
  return Text(TX("\t\t\t.slider\t{\r\n")) + TX("\t\t\t\twidth\t\t\t:\t") +
         GetPreferenceText(TX("img_width_slider"), TX("100%")) + TX("\t;\r\n") +
         TX("\t\t\t\tborder-style\t:\thidden\t;\r\n") + TX("\t\t\t\t}\r\n");
}

Text MakeCssWidth(const Text& cls, const Text& defaultWidth) {
  return TX("\t\t\t.") + cls + TX("\t{\r\n") + TX("\t\t\t\twidth\t\t\t:\t") +
         GetPreferenceText(TX("img_width_") + cls, defaultWidth) + TX("\t;\r\n") + TX("\t\t\t\t}\r\n");
}

// ---- Slide show ----

Xml_E MakeScriptLinks() {
  // The three addresses share this base; the start-up script is added after them, so the browser
  // runs it once the library and the plug-in are loaded.
  const Text base = GetUrlScheme() + GetScriptServer();
  Xml_E group;
  group.AddChild(HT_Make_script_js(base + TX("/_lib/js/jquery/jquery/1.9.1/jquery.min.js")));
  group.AddChild(HT_Make_script_js(base + TX("/_lib/js/jquery/bxslider/4.1.2/jquery.bxslider.min.js")));
  group.AddChild(HT_Make_stylesheet(base + TX("/_lib/js/jquery/bxslider/4.1.2/jquery.bxslider.css")));
  // Built with an empty address, this element gets kSliderReady as its body on the next line.
  Xml_E ready = HT_Make_script_js(Text());
  ready.SetValue(kSliderReady);
  group.AddChild(std::move(ready));
  return group;
}

Xml_E MakeSliderList(const TextList& images) {
  Xml_E list(TX("div"));
  list.AddAttribute(TX("class"), TX("bxslider"));
  for (const Text& image : images) {
    // The name is the picture's alternative text and title, the address only
    // where the page links. The slide show puts the title into its caption
    // as markup: the title holds the name as escaped text, escaped once more
    // for the attribute, so the caption shows the name and nothing else.
    const Text name = GetFileName(image);
    const Text address = UrlEncodeName(name);
    const Text text = HtmlEscape(name);
    Xml_E img = HT_Make_img_src(TX("slider"), address);
    img.AddAttribute(TX("alt"), text);
    img.AddAttribute(TX("title"), HtmlEscape(text));
    // The picture is turned into text, wrapped in a link to the same address, and put in a text
    // div, giving one slide per image.
    list.AddChild(HT_Make_div_text(HT_Make_a(address, img.GetText()).GetText()));
  }
  return list;
}

Xml_E MakeTimeStamp() {
  Xml_E group;
  group.AddChild(HT_Make_hr());
  group.AddChild(HT_Make_div_right(FormatNow(TX("%Y/%m/%d %H:%M:%S"))));
  return group;
}

// ---- Link snippet ----

Text GetMainLinkPath() { return AddSeparator(GetIniFolder()) + TX("main_lnk.htm"); }

Text GetMainLinkHtml() {
  const Text path = GetMainLinkPath();
  if (!FileExists(path, false)) {
    // The settings folder may not be there yet (settings read from elsewhere).
    // Not checked: a file that could not be written reads as empty below.
    (void)CreateFolder(GetFolder(path));
    (void)SaveUtf8Bom(path, MakeMainLinkPage(), false);
  }
  return ReadTextFile(path);
}

Text MakeMainLinkPage() {
  // The style attribute is one text built from the two properties. The browser writes the host
  // name when the page is viewed, so the same snippet fits any server.
  v_Xml_Style style;
  style.Add(TX("text-align"), TX("center"));
  style.Add(TX("font-size"), TX("300%"));
  Xml_E div(TX("div"));
  div.AddAttribute(TX("style"), style.GetText());
  div.AddChild(HT_Make_a(TX("/"), HT_Make_img(TX("favicon"), TX("/favicon.ico"), Text()).GetText()));
  Xml_E host = HT_Make_script_js(Text());
  host.SetValue(TX("\tdocument.write (location.hostname) ;\t"));
  div.AddChild(HT_Make_a(TX("/"), host.GetText()));
  div.AddChild(HT_Make_hr());
  return JoinLines(Xml_Out::CreateElement(div, 0));
}

#endif
