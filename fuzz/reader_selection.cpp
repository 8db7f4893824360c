// Reader selection and content sniffing: the input's first byte picks the
// file's extension (every one reader selection knows, in both cases where
// case matters, and unknown ones); the rest is the file. The content tests
// also run on their own, as readers call them.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "fuzz/support/fuzz_folder.h"
#include "fuzz/support/fuzz_input.h"
#include "lib/text/encoding.h"
#include "meshpage/app/reader_selection.h"
#include "meshpage/app/text_file.h"

namespace {

constexpr const char* kNames[] = {
    "model.obj", "model.qmo", "model.x3d", "model.wrl", "model.x3dv", "model.ac",  "model.nxr",
    "model.amf", "model.3mf", "model.model", "model.3ds", "model.qx3", "model.dae", "model.zae",
    "model.stl", "model.qpl", "model.mqo", "MODEL.STL", "MODEL.OBJ", "model.ply", "model.zip",
    "model.bin", "model",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* name = kNames[data[0] % std::size(kNames)];
  const std::string_view bytes = fuzzsupport::AsText(data + 1, size - 1);
  const Text path = fuzzsupport::Folder().Fresh(name, bytes);

  ImportModel(path);
  IsXmlFile(path);
  XmlRootName(path);
  IsZipFile(path);
  IsTextFile(path);
  SniffFormat(path);
  const Text text = DecodeText(Bytes(bytes.begin(), bytes.end()));
  RootElementName(text);
  GetDeclaredEncoding(ReadTextLines(path));
  return 0;
}
