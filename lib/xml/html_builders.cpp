/*
 * Builds the Xml_E elements of generated pages. Each builder makes a fresh element from a name, a
 * value and attributes, and larger builders compose smaller ones: an image inside an anchor,
 * anchors inside table cells. A few builders return an unnamed group whose children stand in its
 * place. Style attributes are written through v_Xml_Style, and the header comment joins compiler
 * stamps, the program path and the present time. Builders take text as given, so callers escape it
 * first.
 */
#include "lib/xml/html_builders.h"

#if !TW_NARROW

#include <initializer_list>
#include <utility>

#include "lib/folders/folders.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"

namespace {

Xml_E Named(const Text& name, const Text& value = Text()) {
  Xml_E e(name);
  e.SetValue(value);
  return e;
}

// Copies the element and adds a style attribute, leaving the argument unchanged.
Xml_E WithStyle(const Xml_E& element, const Text& style) {
  Xml_E e(element);
  e.AddAttribute(TX("style"), style);
  return e;
}

// Pairs go into the style list in the order given, so margin-left comes before margin-right in
// CssCenterBlock's text.
Text StyleText(std::initializer_list<std::pair<const Char*, const Char*>> styles) {
  v_Xml_Style list;
  for (const auto& [name, value] : styles) list.Add(name, value);
  return list.GetText();
}

}  // namespace

// ---- Style texts ----

Text CssCenterBlock() { return StyleText({{TX("margin-left"), TX("auto")}, {TX("margin-right"), TX("auto")}}); }
Text CssTextAlignCenter() { return StyleText({{TX("text-align"), TX("center")}}); }
Text CssTextAlignRight() { return StyleText({{TX("text-align"), TX("right")}}); }

// ---- Elements ----

Xml_E HT_Make_a(const Text& href, const Text& text) {
  // An empty text becomes a blank, so the anchor is never written in the empty form.
  Xml_E e = Named(TX("a"), text.empty() ? Text(TX(" ")) : text);
  e.AddAttribute(TX("href"), href);
  return e;
}

Xml_E HT_Make_img_src(const Text& cls, const Text& src) {
  Xml_E e(TX("img"));
  // An empty class is left off instead of being written as an empty attribute.
  if (!cls.empty()) e.AddAttribute(TX("class"), cls);
  e.AddAttribute(TX("src"), src);
  return e;
}

Xml_E HT_Make_img(const Text& cls, const Text& src, const Text& text) {
  Xml_E e = HT_Make_img_src(cls, src);
  // The same text serves as alt and title, so it also shows as a tooltip.
  e.AddAttribute(TX("alt"), text);
  e.AddAttribute(TX("title"), text);
  return e;
}

Xml_E HT_Make_a_img(const Text& cls, const Text& src, const Text& href) {
  // The image goes in as finished text, so both writers keep it on the anchor's line.
  const Text image = src.empty() ? Text() : HT_Make_img(cls, src, href).GetText();
  // An empty src gives an anchor with no image, which HT_Make_a turns into a blank.
  return HT_Make_a(href, image);
}

Xml_E HT_Make_link_item(const Text& cls, const Text& src, const Text& href, const Text& text) {
  // Unnamed, so its three children stand in its place: a text link, a line break and an image
  // link, all to the same href.
  Xml_E group;
  group.AddChild(HT_Make_a(href, text));
  group.AddChild(HT_Make_br());
  group.AddChild(HT_Make_a_img(cls, src, href));
  return group;
}

Xml_E HT_Make_br() { return Xml_E(TX("br")); }
Xml_E HT_Make_hr() { return Xml_E(TX("hr")); }
Xml_E HT_Make_div() { return Xml_E(TX("div")); }
Xml_E HT_Make_div_text(const Text& text) { return Named(TX("div"), text); }
Xml_E HT_Make_div_center() { return WithStyle(HT_Make_div(), CssTextAlignCenter()); }
Xml_E HT_Make_div_align_right() { return WithStyle(HT_Make_div(), CssTextAlignRight()); }

Xml_E HT_Make_div_right(const Text& text) {
  Xml_E e = HT_Make_div_align_right();
  e.SetValue(text);
  return e;
}

Xml_E HT_Make_meta_charset() {
  Xml_E e(TX("meta"));
  e.AddAttribute(TX("charset"), TX("UTF-8"));
  return e;
}

Xml_E HT_Make_meta_viewport() {
  Xml_E e(TX("meta"));
  e.AddAttribute(TX("name"), TX("viewport"));
  e.AddAttribute(TX("content"), TX("width=device-width,initial-scale=1.0"));
  return e;
}

Xml_E HT_Make_html() {
  Xml_E e(TX("html"));
  e.AddAttribute(TX("lang"), TX("ja"));
  return e;
}

Xml_E HT_Make_link(const Text& rel, const Text& href) {
  Xml_E e(TX("link"));
  e.AddAttribute(TX("rel"), rel);
  e.AddAttribute(TX("href"), href);
  return e;
}

Xml_E HT_Make_stylesheet(const Text& href) { return HT_Make_link(TX("stylesheet"), href); }

Xml_E HT_Make_script(const Text& type, const Text& src) {
  // The tab value keeps the script element out of the empty form.
  Xml_E e = Named(TX("script"), TX("\t"));
  e.AddAttribute(TX("type"), type);
  if (!src.empty()) e.AddAttribute(TX("src"), src);
  return e;
}

Xml_E HT_Make_script_js(const Text& src) { return HT_Make_script(TX("text/javascript"), src); }
Xml_E HT_Make_style(const Text& text) { return Named(TX("style"), text); }
// An empty title gives an empty unnamed element, which adds no child to its parent.
Xml_E HT_Make_title(const Text& text) { return text.empty() ? Xml_E() : Named(TX("title"), text); }

Xml_E HT_Make_td_center(const Text& cls, const Text& src, const Text& href, const Text& text) {
  Xml_E td = WithStyle(Xml_E(TX("td")), CssTextAlignCenter());
  td.AddChild(HT_Make_link_item(cls, src, href, text));
  return td;
}

Xml_E HT_Make_td_pair(const Text& cls, const Text& src, const Text& href, const Text& text) {
  Xml_E image = WithStyle(Xml_E(TX("td")), CssTextAlignCenter());
  // Without an image the cell gets a blank value, so it is not written empty.
  if (src.empty()) {
    image.SetValue(TX(" "));
  } else {
    image.AddChild(HT_Make_a_img(cls, src, href));
  }
  Xml_E anchor(TX("td"));
  anchor.AddChild(HT_Make_a(href, text));
  // Both cells go into an unnamed group, so a row receives two td children.
  Xml_E group;
  group.AddChild(std::move(image));
  group.AddChild(std::move(anchor));
  return group;
}

// ---- Header comment ----

HT_BuildStamps HT_CompilerStamps() { return {FromUtf8(__TIMESTAMP__), FromUtf8(__DATE__), FromUtf8(__TIME__)}; }

Text HT_HeaderText(const HT_BuildStamps& stamps, const Text& programPath) {
  // Output format shared by the source time and the present time.
  const Text dateTime = TX("%Y/%m/%d %H:%M:%S");
  Text out = TX("\r\n");
  // Each line holds tab-separated columns and ends in CRLF; each stamp is parsed in the compiler's
  // format and rewritten in the year/month/day form.
  out += TX("HTML Exporter\t1.02\t") + ReformatDate(stamps.source_time, dateTime, TX("%a %b %d %H:%M:%S %Y")) +
         TX("\thtmout\r\n");
  out += TX("EXE          \t    \t") + ReformatDate(stamps.build_date, TX("%Y/%m/%d"), TX("%b %d %Y")) + TX(" ") +
         ReformatDate(stamps.build_time, TX("%H:%M:%S"), TX("%H:%M:%S")) + TX("\t") + programPath + TX("\r\n");
  // Only this line differs between pages written by one build.
  out += TX("Time         \t    \t") + FormatNow(dateTime) + TX("\r\n");
  return out;
}

Xml_E HT_HeaderElement(const Text& text) {
  Xml_E e;
  e.SetComment(text);
  return e;
}

// The stamps belong to this file's compilation, not to the program's other files.
Xml_E HT_Header() { return HT_HeaderElement(HT_HeaderText(HT_CompilerStamps(), get_arv())); }

#endif
