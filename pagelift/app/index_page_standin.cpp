// A plain list of the folder's files in place of the full index page, until
// that page's builder joins this library; drop this file then.
#include "pagelift/app/index_page.h"

#include "lib/files/file_io.h"
#include "lib/files/file_lists.h"
#include "lib/files/paths.h"
#include "lib/text/encoding.h"
#include "pagelift/app/upload_request.h"

namespace {

std::string EscapeHtml(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else if (c == '\'') out += "&#39;";
    else out += c;
  }
  return out;
}

}  // namespace

bool MakeIndexPage(const Text& uploadFolder, const Text& pageName) {
  std::string page = "<!DOCTYPE html>\r\n<html lang=\"ja\">\r\n<head><meta charset=\"UTF-8\"><title>" +
                     EscapeHtml(TextToUtf8(GetFileTitle(pageName))) + "</title></head>\r\n<body>\r\n";
  for (const Text& path : ListFiles(uploadFolder, true)) {
    const std::string name = TextToUtf8(GetFileName(path));
    if (name.empty() || GetFileName(path) == pageName) continue;
    page += "<div><a href=\"" + PercentEncode(name, "") + "\">" + EscapeHtml(name) + "</a></div>\r\n";
  }
  page += "</body>\r\n</html>\r\n";
  return SaveUtf8Bom(AddSeparator(uploadFolder) + pageName, FromUtf8(page), false);
}
