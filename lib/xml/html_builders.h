// Small builders for the HTML elements that generated pages are made of.
//
// Each builder returns a new element by value; add it to a parent with
// AddChild. Builders that return an unnamed group (HT_Make_link_item,
// HT_Make_td_pair, HT_Make_title of an empty text) add their children in its
// place. Elements that must never be written in the empty "/>" form get a
// value: an anchor without text a blank, a script a tab.
//
//   Xml_E body(TX("body"));
//   body.AddChild(HT_Header());
//   body.AddChild(HT_Make_a(TX("model.html"), TX("model")));
#pragma once
#include "lib/text/text.h"
#include "lib/xml/xml_element.h"

#if !TW_NARROW

// Style texts.
Text CssCenterBlock();
Text CssTextAlignCenter();
Text CssTextAlignRight();

// Elements.
Xml_E HT_Make_a(const Text& href, const Text& text);
Xml_E HT_Make_img_src(const Text& cls, const Text& src);
Xml_E HT_Make_img(const Text& cls, const Text& src, const Text& text);
Xml_E HT_Make_a_img(const Text& cls, const Text& src, const Text& href);
Xml_E HT_Make_link_item(const Text& cls, const Text& src, const Text& href, const Text& text);
Xml_E HT_Make_br();
Xml_E HT_Make_hr();
Xml_E HT_Make_div();
Xml_E HT_Make_div_text(const Text& text);
Xml_E HT_Make_div_center();
Xml_E HT_Make_div_align_right();
Xml_E HT_Make_div_right(const Text& text);
Xml_E HT_Make_meta_charset();
Xml_E HT_Make_meta_viewport();
Xml_E HT_Make_html();
Xml_E HT_Make_link(const Text& rel, const Text& href);
Xml_E HT_Make_stylesheet(const Text& href);
Xml_E HT_Make_script(const Text& type, const Text& src);
Xml_E HT_Make_script_js(const Text& src);
Xml_E HT_Make_style(const Text& text);
Xml_E HT_Make_title(const Text& text);
Xml_E HT_Make_td_center(const Text& cls, const Text& src, const Text& href, const Text& text);
Xml_E HT_Make_td_pair(const Text& cls, const Text& src, const Text& href, const Text& text);

// The header comment every generated page carries.
// The compiler's time stamps of this module: its source file's modification
// time ("%a %b %d %H:%M:%S %Y"), the build date ("%b %d %Y") and time.
struct HT_BuildStamps {
  Text source_time;
  Text build_date;
  Text build_time;
};
HT_BuildStamps HT_CompilerStamps();
// The header text for the given stamps and program path, with the present
// local time (plat::GetClock) on its last line.
Text HT_HeaderText(const HT_BuildStamps& stamps, const Text& programPath);
// An element made a comment of the text.
Xml_E HT_HeaderElement(const Text& text);
// HT_HeaderElement (HT_HeaderText (HT_CompilerStamps (), get_arv ())).
Xml_E HT_Header();

#endif
