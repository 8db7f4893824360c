// The three.js page beside a converted model, made from a template file.
//
// The template "three_js_2021_08.html" lies in the "w_Conf" folder of the
// model's site root (for the driver's outputs: inside the work folder). Before
// every page it is brought up to date: a missing template, or one last changed
// before the built-in install stamp, is written from the built-in text (the
// previous file kept as ".old" and in the rescue folder); a current one is
// used as it stands, so a user may edit it. The page is the template with its
// "/*#" and "#*/" markers removed and its placeholders filled; a page that is
// already there goes to the rescue folder first.
//
//   Export_HTML(TX("<out>/cube.qmo"), GetBox(model));   // writes <out>/cube.html
#pragma once
#include "lib/text/text.h"
#include "meshpage/model/vectors.h"

// The host addresses of the built-in text: the script host, which serves
// three.js and the viewer scripts, is DefaultScriptServer() (lib/web), the
// default of the script-server setting "server_2019_10"; the sample host
// serves the model that the unfilled template shows. Users point pages at
// their own server through the settings.
inline constexpr char kSampleHostAddress[] = "//samples.tarnwell.example";

// The page for one converted model. An output path with the extension html or
// htm (any case) is the page itself and the model has the extension qmo;
// otherwise the page is the output path with the extension html. The title is
// the page's file title. The result is MakeHtmlPage's.
[[nodiscard]] bool Export_HTML(const Text& outputPath, const Box3d& box, const Char* templateName = nullptr);

// Writes the page from the default template, or from the named one in the
// configuration folder (the name as given, with ".html" or with ".htm") when
// it exists. False when the template gives no lines (reported on the error
// stream and in the debug dump) or the page cannot be written.
[[nodiscard]] bool MakeHtmlPage(const Text& pagePath, const Text& title, const Text& modelPath, const Box3d& box,
                  const Char* templateName = nullptr);

// The default template's path, after bringing the file up to date.
Text InstallTemplate(const Text& modelPath);
// <configuration folder>/three_js_2021_08.html
Text TemplatePath(const Text& modelPath);
// <site root of the path>/w_Conf; the work folder takes the site root's place
// when that is empty or no existing folder.
Text GetConfFolder(const Text& path);
// The built-in template text: 54 lines, each ending in CR LF.
Text BuiltinTemplate();
