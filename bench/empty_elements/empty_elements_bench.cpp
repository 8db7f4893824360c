// Figures for files of many elements with nothing to draw: for each text
// reader a generated file of one empty element repeated (an empty VRML
// Shape, a VRML 1 separator with no points, a qpl curve refused for its
// degree, an AC3D polygon object without vertices, an OBJ group line) and one
// triangle at the end, read by the reader's entry alone. Prints the parts
// read, the seconds and the peak memory as a multiple of the file's size,
// which should stay at a few times.
//
// Usage: bench_empty_elements [MiB per file] [folder for the files]
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench/support/bench_clock.h"
#include "meshpage/readers_text/ac3d.h"
#include "meshpage/readers_text/obj.h"
#include "meshpage/readers_text/qpl.h"
#include "meshpage/readers_text/vrml.h"
#include "tests/support/read_file.h"

namespace {

struct Sample {
  const char* what;
  const char* name;
  std::string head, element, tail;
  std::function<GonsA(const Text&)> read;
};

// head, then the element as often as fits in `bytes`, then tail; the size written.
size_t Write(const std::string& path, const Sample& s, size_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fputs(s.head.c_str(), f);
  for (size_t n = (bytes - s.head.size() - s.tail.size()) / s.element.size(); n > 0; --n)
    std::fwrite(s.element.data(), 1, s.element.size(), f);
  std::fputs(s.tail.c_str(), f);
  const long size = std::ftell(f);
  std::fclose(f);
  return size > 0 ? static_cast<size_t>(size) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double mib = argc > 1 ? std::atof(argv[1]) : 30;
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = argc > 2 ? argv[2] : (tmp ? tmp : "/tmp");
  const auto bytes = static_cast<size_t>(mib * 1048576);
  const std::string triangle2 =
      "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2 -1] } }\n";
  const Sample samples[] = {
      {"VRML 2 Shape{}", "empty.wrl", "#VRML V2.0 utf8\n", "Shape{}\n", triangle2,
       [](const Text& p) { return testsupport::ReadFile(WRL_ToGonsA, p); }},
      {"VRML 1 separators without points", "empty1.wrl", "#VRML V1.0 ascii\n", "Separator{Coordinate3{point[]}}\n",
       "Separator { Coordinate3 { point [0 0 0, 1 0 0, 0 1 0] } IndexedFaceSet { coordIndex [0, 1, 2, -1] } }\n",
       [](const Text& p) { return testsupport::ReadFile(WRL_ToGonsA, p); }},
      {"qpl refused curves", "empty.qpl", "M,-1,0\n", "0,0,0\n\n", "F\n0,0,0\n1,0,0\n0,1,0\n",
       [](const Text& p) { return testsupport::ReadFile(QPL_FileToGonsA, p); }},
      {"AC3D OBJECT poly", "empty.ac", "AC3Db\nOBJECT world\nkids 1\n", "OBJECT poly\nkids 0\n",
       "OBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x10\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n",
       [](const Text& p) { return testsupport::ReadFile(AC3D_ToGonsA, p); }},
      {"OBJ g x", "empty.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "g x\n", "",
       [](const Text& p) { return testsupport::ReadFile(OBJ_ToGonsA, p); }},
  };
  int failed = 0;
  for (const Sample& s : samples) {
    const std::string path = folder + "/bench_" + s.name;
    const size_t size = Write(path, s, bytes);
    if (size == 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    bench::ResetPeak();
    const double before = bench::PeakMiB();
    const double start = bench::Now();
    size_t parts = 0;
    {
      const GonsA model = s.read(path);
      parts = model.size();
    }
    const double seconds = bench::Now() - start;
    const double fileMiB = size / 1048576.0;
    std::fprintf(stderr, "\n");
    std::printf("%-34s %6.1f MiB file: %zu parts, %6.2f s, peak %6.0f MiB (%.1f x the file)\n", s.what, fileMiB,
                parts, seconds, bench::PeakMiB(), (bench::PeakMiB() - before) / fileMiB);
    if (parts != 1) ++failed;
    std::remove(path.c_str());
  }
  return failed == 0 ? 0 : 1;
}
