// Figures for the texture lookup of a model in a big folder: an OBJ file and
// its MTL file naming a number of textures that are nowhere, in a folder of
// folders x files, read through reader selection (each name is looked for in
// the whole tree below the model's folder). Prints seconds and the number of
// parts read.
//
// Usage: bench_texture_lookup [names] [folders] [files per folder] [folder]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/bench_clock.h"
#include "lib/log_sink/log_sink.h"
#include "meshpage/app/reader_selection.h"

namespace {

using bench::Now;
using bench::PeakMiB;

// One part per name: a material naming "missing_<i>.png" and one triangle.
void WriteModel(const std::string& folder, int names) {
  std::ofstream mtl(folder + "/m.mtl", std::ios::binary);
  std::ofstream obj(folder + "/m.obj", std::ios::binary);
  obj << "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (int i = 0; i < names; ++i) {
    mtl << "newmtl m" << i << "\nmap_Kd missing_" << i << ".png\n";
    obj << "usemtl m" << i << "\nf 1 2 3\n";
  }
}

void WriteTree(const std::string& folder, int folders, int files) {
  for (int d = 0; d < folders; ++d) {
    const std::string sub = folder + "/sub" + std::to_string(d);
    std::filesystem::create_directories(sub);
    for (int f = 0; f < files; ++f) std::ofstream(sub + "/file" + std::to_string(f) + ".dat") << "x";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int names = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int folders = argc > 2 ? std::atoi(argv[2]) : 200;
  const int files = argc > 3 ? std::atoi(argv[3]) : 100;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = argc > 4 ? argv[4] : (tmp ? tmp : "/tmp");
  const std::string folder = base + "/bench_texture_lookup";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  WriteTree(folder, folders, files);
  WriteModel(folder, names);
  std::printf("%d missing textures, %d folders of %d files\n", names, folders, files);

  ScopedLogSink quiet([](const Text&) { return true; });
  const double t = Now();
  const GonsA model = ImportModel(folder + "/m.obj");
  std::fprintf(stderr, "\n");
  std::printf("read with lookups: %.3f s, %zu parts, peak %.0f MiB\n", Now() - t, model.size(), PeakMiB());
  std::filesystem::remove_all(folder);
  return model.size() == static_cast<size_t>(names) ? 0 : 1;
}
