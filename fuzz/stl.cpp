// The STL reader on a file of the input's bytes, and its ASCII parser on the
// same bytes as text (content may send the file to the binary parser).
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_folder.h"
#include "fuzz/support/fuzz_input.h"
#include "meshpage/readers_text/stl.h"

namespace {

// The reader numbers vertices and normals itself: every corner names one of its part's.
bool IndicesInRange(const GonsA& model) {
  for (const Gons& part : model)
    for (const Face& face : part.faces)
      for (const CornerIdx& c : face)
        if (c.vertex < 0 || static_cast<size_t>(c.vertex) >= part.vertices.size() || c.normal < 0 ||
            static_cast<size_t>(c.normal) >= part.normals.size())
          return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::Folder().Fresh("model.stl", data, size);
  const GonsA model = STL_FileToGonsA(path);
  fuzzsupport::Check(IndicesInRange(model), "STL corners name vertices and normals of their part");
  fuzzsupport::Check(IndicesInRange(STL_ToGonsA(STL_ParseASCII(fuzzsupport::AsText(data, size)))),
                     "ASCII STL corners name vertices and normals of their part");
  return 0;
}
