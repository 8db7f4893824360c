// libFuzzer target for the COLLADA reader: the tree the parser makes of any
// bytes goes through the document reader, the mesh reader and the conversion,
// and the model through Pack as the pipeline runs it. Nothing may crash, hang
// or build beyond the budget; a part holds no more values than its corners
// use (and one kept for corners outside its lists). The dumps are counted,
// not written, and the reader's lines go nowhere.
//
// Built by hand with clang (the narrow literals stay UTF-8: clang takes no
// -fexec-charset=CP932, and the reader's sources hold none):
//
//   mkdir -p build-fuzz/collada && cd build-fuzz/collada
//   for f in ../../lib/{text,files,folders,filelists,messages,log_sink,bytes,xml,settings,registry,shell}/*.cpp \
//            ../../platform/{clock,fs,file_tree,folders,text_codec,profile,registry,process}.cpp \
//            ../../meshpage/{model,io,readers_xml}/*.cpp; do
//     g="${f#../../}"; clang++ -std=c++20 -g -O1 -ffp-contract=off -DTW_NARROW=1 -I../.. \
//       -fsanitize=fuzzer-no-link,address,undefined -c "$f" -o "${g//\//_}.o"; done
//   ar rcs ../libcollada_fuzz.a *.o && cd ..
//   clang++ -std=c++20 -g -O1 -DTW_NARROW=1 -I.. -fsanitize=fuzzer,address,undefined \
//     ../fuzz/collada_fuzz.cpp libcollada_fuzz.a -lz -pthread -o collada_fuzz
//   mkdir -p corpus && cp ../fuzz/seeds/collada_fuzz/* corpus/
//   ./collada_fuzz -dict=../fuzz/collada_fuzz.dict -max_total_time=600 -timeout=10 -rss_limit_mb=2048 corpus/
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lib/log_sink/log_sink.h"
#include "meshpage/model/geometry.h"
#include "meshpage/readers_xml/collada_model.h"
#include "meshpage/readers_xml/collada_read.h"
#include "meshpage/readers_xml/model_dump.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

bool CountDump(const GonsA&, const Text&) { return true; }

// Values a part may hold: one per corner, and one kept for corners outside.
void CheckPart(const Gons& part) {
  size_t corners = 0;
  for (const Face& face : part.faces) {
    if (face.size() < 3) std::abort();
    corners += face.size();
  }
  if (part.vertices.size() > corners + 1 || part.normals.size() > corners + 1 || part.texCoords.size() > corners + 1)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetDumpWriter(CountDump);
  DAE_SetErrorStream(std::fopen("/dev/null", "w"));
  SetLogSink([](const Text&) { return true; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Xml_E root = ParseXml(std::string_view(reinterpret_cast<const char*>(data), size));
  DAE_Document doc = ReadDaeDocument(root);
  size_t documentValues = 0;
  for (const DAE_Geometry& geometry : doc.geometries) {
    if (geometry.Model().empty()) std::abort();
    for (const Gons& part : geometry.Model()) CheckPart(part);
    documentValues += ModelValues(geometry.Model());
  }
  GonsA model = to_GonsA(std::move(doc));
  if (ModelValues(model) > DaeValueBudget(documentValues)) std::abort();
  for (const Gons& part : model) CheckPart(part);
  model = PackAll(std::move(model));
  return 0;
}
