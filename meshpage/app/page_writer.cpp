/*
 * Writes a three.js HTML page for a converted model by filling a template. Export_HTML derives the
 * page and model paths and hands them to MakeHtmlPage. MakeHtmlPage first refreshes the default
 * template through InstallTemplate, which retires an outdated file and rewrites a missing one from
 * BuiltinTemplate with its hosts adjusted by WriteTemplate. It then reads the chosen template,
 * removes the comment markers, fills the placeholders and saves the page as UTF-8. An existing
 * page or an outdated template is copied to the rescue folder before it is replaced.
 */
#include "meshpage/app/page_writer.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "lib/filelists/filelists.h"
#include "lib/files/file_io.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log/tell_user.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "lib/web/web_roots.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/text_file.h"

namespace {

// The layout of both stamps below; ParseDate and ReformatDate read them through it.
constexpr Char kDateFormat[] = "%a %b %d %H:%M:%S %Y";
// Gives the template's file name only.
constexpr Char kTemplateDate[] = "Wed Aug 11 18:13:17 2021";
// Templates last changed before this are replaced; also their creation text.
constexpr Char kInstallStamp[] = "Wed Aug 11 14:47:03 2021";
// The layout of the creation and modification lines written into the page's head comments.
constexpr Char kStampFormat[] = "%Y/%m/%d %H:%M:%S";

const Text kSampleHost = kSampleHostAddress;

// The padding in `blanks` lines up the closing tags. The script host prefix is rewritten later by
// WriteTemplate.
Text ScriptLine(const Text& path, size_t blanks) {
  return "\t\t<script src=\"" + DefaultScriptServer() + path + "\">" + Text(blanks, ' ') + "\t</script>\r\n";
}

// The install stamp as a local time; the daylight-saving rule of that day decides.
int64_t InstallLimit() {
  std::tm tm = ParseDate(kInstallStamp, kDateFormat);
  // A value of -1 lets mktime choose daylight saving for that day. A stale flag from parsing could
  // shift the limit by an hour.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

// Keeps the outdated template as ".old" and in the rescue folder, then deletes
// it; a template of which no copy could be made stays.
void RetireTemplate(const Text& path) {
  const Text old = path + ".old";
  // An existing ".old" copy is rescued first, since the copy below may replace it.
  if (FileExists(old, false)) RescueCopy(old, true);
  if (!FileExists(path, false)) return;
  const bool toOld = CopyFileTo(path, old, false);
  const bool rescued = !RescueCopy(path, true).empty();
  // The template is deleted only if at least one copy of it exists.
  if (!toOld && !rescued) return;
  DelFF_E doomed;
  doomed.Add(path);
  doomed.DeleteAll();
}

// Not checked here: a template that could not be written is found missing or
// empty when it is read, which reports it.
void WriteTemplate(const Text& path) {
  (void)CreateFolder(GetFolder(path));
  // The replacement order matters. Both hosts first get the scheme, then the script host becomes
  // the configured server. Only after that does the sample host become the script host. Reversing
  // the last two steps would send the sample host to the server as well.
  const Text scriptHost = DefaultScriptServer();
  Text text = BuiltinTemplate();
  const Text scheme = GetUrlScheme();
  const Text server = GetScriptServer();
  if (!scheme.empty()) {
    text = ReplaceAll(text, scriptHost, scheme + scriptHost);
    text = ReplaceAll(text, kSampleHost, scheme + kSampleHost);
  }
  text = ReplaceAll(text, scriptHost, server);
  text = ReplaceAll(text, kSampleHost, scriptHost);
  // Fixed text, so every written template carries the same creation line.
  const Text created = ReformatDate(kInstallStamp, kStampFormat, kDateFormat) + "\thtm_tj_t";
  text = ReplaceAll(text, "%c_d_time%", created);
  (void)SaveUtf8Bom(path, text, false);
}

// The first of <conf>/<name>, with ".html" and with ".htm" that exists; else fallback.
Text NamedTemplate(const Text& modelPath, const Text& name, const Text& fallback) {
  const Text base = AddSeparator(GetConfFolder(modelPath)) + name;
  // The exact name is tried first, then ".html", then ".htm".
  for (const Text& candidate : {base, base + ".html", base + ".htm"})
    if (FileExists(candidate, false)) return candidate;
  return fallback;
}

}  // namespace

bool Export_HTML(const Text& outputPath, const Box3d& box, const Char* templateName) {
  const Text ext = GetExtLower(outputPath);
  // GetExtLower makes "HTML" and "Htm" count as a page too.
  const bool isPage = ext == "html" || ext == "htm";
  const Text pagePath = isPage ? outputPath : ChangeExt(outputPath, "html");
  const Text modelPath = isPage ? ChangeExt(outputPath, "qmo") : outputPath;
  return MakeHtmlPage(pagePath, GetFileTitle(pagePath), modelPath, box, templateName);
}

bool MakeHtmlPage(const Text& pagePath, const Text& title, const Text& modelPath, const Box3d& box,
                  const Char* templateName) {
  // The page's script stops at a number that is not finite: no such page.
  for (const double v : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z}) {
    // NaN and infinities are both rejected, before anything on disk is touched.
    if (!std::isfinite(v)) {
      TellUser("MakeHtmlPage   box is not finite   " + pagePath);
      return false;
    }
  }
  const Text pageTitle = title.empty() ? GetFileTitle(pagePath) : title;
  if (FileExists(pagePath, false)) RescueCopy(pagePath, true);
  Text tp = InstallTemplate(modelPath);
  // The default template is refreshed even when a named one exists. The default path is kept only
  // as the fallback.
  if (templateName) tp = NamedTemplate(modelPath, templateName, tp);

  const TextList lines = ReadLines(tp);
  if (lines.empty()) {
    TellUser("MakeHtmlPage   no template lines   " + tp);
    return false;
  }
  Text page = JoinLines(lines);
  // Removing the markers uncovers the block of filled assignments. These then override the sample
  // values declared above them in the script.
  if (page.find("/*#") != Text::npos || page.find("#*/") != Text::npos) {
    page = ReplaceAll(page, "/*#", Text());
    page = ReplaceAll(page, "#*/", Text());
  }
  const auto number = [](double v) { return DoubleToText(v, 0, 6); };
  const std::pair<const Char*, Text> fills[] = {
      {"%tmpl_nam%", tp},
      {"%m_d_time%", FormatNow(kStampFormat)},
      {"%3d_title%", pageTitle},
      {"%qmo_file%", GetFileName(modelPath)},
      {"%obj_lt_w%", number(box.min.x)},
      {"%obj_lt_d%", number(box.min.y)},
      {"%obj_lt_h%", number(box.min.z)},
      {"%obj_gt_w%", number(box.max.x)},
      {"%obj_gt_d%", number(box.max.y)},
      {"%obj_gt_h%", number(box.max.z)},
  };
  // The placeholders are filled in array order, each with ReplaceAll over the whole page.
  for (const auto& [placeholder, value] : fills) page = ReplaceAll(page, placeholder, value);
  return SaveUTF8(pagePath, SplitLines(page, true), false);
}

Text InstallTemplate(const Text& modelPath) {
  const Text path = TemplatePath(modelPath);
  const F_Stat status(path);
  // A stat error counts as time 0, which is below the limit. RetireTemplate then returns early for
  // a missing file, and the next line writes a fresh one.
  const int64_t mtime = status.HasError() ? 0 : status.MTime();
  if (mtime < InstallLimit()) RetireTemplate(path);
  if (!FileExists(path, false)) WriteTemplate(path);
  return path;
}

Text TemplatePath(const Text& modelPath) {
  // The year and month come from the fixed template date, so the file name never changes between
  // runs.
  const Text yearMonth = ReformatDate(kTemplateDate, "%Y_%m", kDateFormat);
  return AddSeparator(GetConfFolder(modelPath)) + "three_js_" + yearMonth + ".html";
}

Text GetConfFolder(const Text& path) {
  Text root = GetSiteRoot(path);
  // Falls back to the work folder when the site root is empty or missing. If that is empty too,
  // the result is empty text.
  if (root.empty() || !FolderExists(root)) root = GetWorkFolder();
  return root.empty() ? Text() : AddSeparator(root) + "w_Conf";
}

Text BuiltinTemplate() {
  const Text pieces[] = {
      "<!DOCTYPE html>\r\n",
      "<html\tlang=\"ja\"\t>\r\n",
      "\t<head\t>\r\n",
      "\t\t<meta\tcharset=\"UTF-8\"\t/>\r\n",
      "\t\t<meta\tname=\"viewport\"\tcontent=\"width=device-width,initial-scale=1.0\"\t/>\r\n",
      "\t\t<title>%3d_title%</title>\r\n",
      "\t\t<!--\tname  \t:\t%tmpl_nam%\t\t-->\r\n",
      "\t\t<!--\tcreate\t:\t%c_d_time%\t\t-->\r\n",
      "\t\t<!--\tmodify\t:\t%m_d_time%\t\t-->\r\n",
      "\r\n",
      "\t\t<style>\r\n",
      "\t\t\tbody {\r\n",
      "\t\t\t\tbackground-color\t:\t#404040\t;\r\n",
      "\t\t\t\tmargin\t\t\t\t:\t0px\t\t;\r\n",
      "\t\t\t\toverflow\t\t\t:\thidden\t;\r\n",
      "\t\t\t\t}\r\n",
      "\t\t\t</style>\r\n",
      "\r\n",
      ScriptLine("/_lib/js/webgl/threejs/r131/build/three.min.js", 19),
      ScriptLine("/_lib/js/webgl/threejs/r131/examples/js/controls/OrbitControls.js", 0),
      ScriptLine("/_lib/js/webgl/threejs/r131/examples/js/loaders/MTLLoader.js", 5),
      ScriptLine("/_lib/js/webgl/threejs/r131/examples/js/loaders/OBJLoader.js", 5),
      ScriptLine("/_lib/js/q_lib/threejs/r131/c_3js_10.js", 27),
      ScriptLine("/_lib/js/q_lib/2021.07/filePath.js", 31),
      "\r\n",
      "\t\t</head>\r\n",
      "\t<body>\r\n",
      "\r\n",
      "\t\t<script>\r\n",
      "\t\t\t\"use strict\";\r\n",
      "\t\t\tlet\t\tqmoFile\t= '" + kSampleHost + "/Tarnwell/3D_Data/color/cube.qmo' ;\r\n",
      "\t\t\tlet\t\tobj_L_W =     0 ;\r\n",
      "\t\t\tlet\t\tobj_L_D =     0 ;\r\n",
      "\t\t\tlet\t\tobj_L_H =     0 ;\r\n",
      "\t\t\tlet\t\tobj_G_W =  1000 ;\r\n",
      "\t\t\tlet\t\tobj_G_D =  1000 ;\r\n",
      "\t\t\tlet\t\tobj_G_H =  1000 ;\r\n",
      "/*#\r\n",
      "\t\t\t\t\tqmoFile\t= \"%qmo_file%\";\r\n",
      "\t\t\t\t\tobj_L_W =  %obj_lt_w% ;\r\n",
      "\t\t\t\t\tobj_L_D =  %obj_lt_d% ;\r\n",
      "\t\t\t\t\tobj_L_H =  %obj_lt_h% ;\r\n",
      "\t\t\t\t\tobj_G_W =  %obj_gt_w% ;\r\n",
      "\t\t\t\t\tobj_G_D =  %obj_gt_d% ;\r\n",
      "\t\t\t\t\tobj_G_H =  %obj_gt_h% ;\r\n",
      "#*/\r\n",
      "\t\t\tThreeStart10\t(qmoFile,obj_L_W,obj_L_D,obj_L_H,obj_G_W,obj_G_D,obj_G_H) ;\r\n",
      "\t\t\t</script>\r\n",
      "\r\n",
      "\t\t<!--\tEH_mark\t-->\r\n",
      "\r\n",
      "\t\t</body>\r\n",
      "\t</html>\r\n",
      "\r\n",
  };
  // Keeps the piece count equal to the 54 lines the header promises.
  static_assert(sizeof(pieces) / sizeof(pieces[0]) == 54);
  Text text;
  for (const Text& piece : pieces) text += piece;
  return text;
}
