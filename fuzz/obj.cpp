// The OBJ reader with its material library: the input is cut at the first
// "#MTL#" into the model ("model.obj") and its library ("model.mtl"), which
// the model names with "mtllib model.mtl" (or finds in itself).
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_folder.h"
#include "fuzz/support/fuzz_input.h"
#include "meshpage/io/obj_reader.h"
#include "meshpage/io/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzFolder& folder = fuzzsupport::Folder();
  const auto [model, library] = fuzzsupport::SplitAt(fuzzsupport::AsText(data, size), "#MTL#");
  const std::string path = folder.Fresh("model.obj", model);
  folder.Write("model.mtl", library);
  OBJ_ToGonsA(path);
  ReadMTL(ReadTextLines(path), path);
  return 0;
}
