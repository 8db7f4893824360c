// Reader selection and content sniffing: the input's first byte picks the
// file's name (every extension of the reader table, in lower and upper case,
// and names no row lists), the second byte what is asked of a read-once
// source before its content tests run; the rest is the file.
//
// Promises kept: the read-once source answers as a fresh read of the file
// does, whatever was asked of it before (heads, the whole file, releases);
// the report gives a reason exactly when there is no model (and notes only
// then), never says that a file just written is missing or no file, and
// hands a gzip-compressed file to no reader.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_folder.h"
#include "fuzz/support/fuzz_input.h"
#include "lib/folders/fresh_names.h"
#include "lib/text/encoding.h"
#include "meshpage/app/reader_selection.h"
#include "meshpage/io/content_tests.h"
#include "meshpage/io/model_source.h"
#include "meshpage/io/text_file.h"

namespace {

using fuzzsupport::Check;

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    auto add = [&](std::string_view ext) {
      std::string upper(ext);
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out.push_back("model." + std::string(ext));
      out.push_back("MODEL." + upper);
    };
    for (const ReaderRow& row : Readers()) {
      for (std::string_view ext : row.extensions) add(ext);
      if (!row.lastResort.empty()) add(row.lastResort);
    }
    for (const char* other : {"model.ply", "model.qg3", "model.zip", "model.bin", "model.wrz", "model.x3dz", "model"}) out.push_back(other);
    return out;
  }();
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string& name = Names()[data[0] % Names().size()];
  const uint8_t asks = data[1];
  const Bytes file(data + 2, data + size);
  const Text path = fuzzsupport::Folder().Fresh(name, fuzzsupport::AsText(data + 2, size - 2));

  ImportReport report;
  const bool model = !ImportModel(path, {}, &report).empty();
  // The folders it took are given up, as a conversion gives them up at its end.
  ReleaseTakenFolders();
  Check((report.failure == ImportFailure::kNone) == model, "a reason exactly when there is no model");
  Check(report.failure != ImportFailure::kNotFound && report.failure != ImportFailure::kNotAFile,
        "the file written is found as a file");
  Check(!model || report.notes.empty(), "notes of why there is no model only without one");
  if (HasGzipSignature(file))
    Check(!model && report.readers.empty() && report.notes == TextList{"gzip-compressed files are not read"},
          "a gzip-compressed file goes to no reader and is said to be one");

  ModelSource source(path);
  for (int k = 0; k < 4; ++k) {
    switch ((asks >> (2 * k)) & 3) {
      case 0: Check(source.Head(16) == ReadHead(path, 16), "the source's head is the file's"); break;
      case 1: Check(source.AllBytes() == file, "the source's bytes are the file's"); break;
      case 2: source.KeepTextOnly(); break;
      case 3: source.Release(); break;
    }
  }
  Check(IsXmlFile(source) == IsXmlFile(path), "the source tells XML as a fresh read does");
  Check(XmlRootName(source) == XmlRootName(path), "the source names the root as a fresh read does");
  Check(IsZipFile(source) == IsZipFile(path), "the source tells ZIP as a fresh read does");
  Check(IsTextFile(source) == IsTextFile(path), "the source tells text as a fresh read does");
  Check(SniffFormat(source) == SniffFormat(path), "the source sniffs as a fresh read does");
  Check(source.HasZeroByte() == (std::find(file.begin(), file.end(), 0) != file.end()), "the source finds zero bytes");
  Check(source.DecodedText() == DecodeText(file), "the source decodes as DecodeText");
  RootElementName(source.DecodedText());
  GetDeclaredEncoding(ReadTextLines(path));
  return 0;
}
