// Writes the mixed fixture folder below $TMPDIR and its index page, for the
// browser check. Prints the upload folder and the page, relative to the
// work root ($TMPDIR/Tarnwell.tmp).
// Usage: write_index_page
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/text/encoding.h"
#include "pagelift/app/index_page.h"
#include "tests/pagelift/app/mixed_folder.h"

int main() {
  const char* tmp = std::getenv("TMPDIR");
  if (!tmp || !*tmp) {
    std::fprintf(stderr, "write_index_page: TMPDIR is not set\n");
    return 2;
  }
  SetSavedArguments({GetModulePath()});
  const testsupport::MixedFolder mixed = testsupport::WriteMixedFolder(tmp);
  const char* page = "kim_index.htm";
  if (!MakeIndexPage(FromUtf8(mixed.folder), FromUtf8(page))) {
    std::fprintf(stderr, "write_index_page: the page was not written\n");
    return 1;
  }
  const std::string root = std::string(tmp) + "/Tarnwell.tmp/";
  const std::string folder = mixed.folder.substr(root.size());
  std::printf("%s\n%s/%s\n", folder.c_str(), folder.c_str(), page);
  return 0;
}
