// Figures for the OBJ reader and writer: a generated OBJ file of a grid of
// side x side quads (two triangles each, "v", "vt" and "f v/vt" lines) split
// into a number of groups, read with OBJ_ToGonsA (through the tests'
// ReadFile) and written back as ".qmo" with Export_OBJ. Prints seconds,
// the size written and peak memory.
//
// Usage: bench_obj [side] [groups] [folder]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "bench/support/bench_clock.h"
#include "meshpage/io/obj_writer.h"
#include "meshpage/readers_text/obj.h"
#include "tests/support/read_file.h"

namespace {

using bench::Now;
using bench::PeakMiB;

size_t WriteGrid(const std::string& path, int side, int groups) {
  std::string text = "# Created with Kaydara FBX\n";
  char buf[256];
  for (int y = 0; y <= side; ++y)
    for (int x = 0; x <= side; ++x) {
      std::snprintf(buf, sizeof buf, "v %.6f %.6f %.6f\nvt %.6f %.6f\n", x * 0.1, y * 0.1, (x * y % 7) * 0.01,
                    double(x) / side, double(y) / side);
      text += buf;
    }
  const int rowsPerGroup = std::max(1, side / std::max(1, groups));
  for (int y = 0; y < side; ++y) {
    if (y % rowsPerGroup == 0) text += "g part" + std::to_string(y / rowsPerGroup) + "\n";
    for (int x = 0; x < side; ++x) {
      const int a = y * (side + 1) + x + 1, b = a + 1, c = a + side + 1, d = c + 1;
      std::snprintf(buf, sizeof buf, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, b, b, d, d, a, a, d, d, c, c);
      text += buf;
    }
  }
  std::ofstream(path, std::ios::binary) << text;
  return text.size();
}

}  // namespace

int main(int argc, char** argv) {
  const int side = argc > 1 ? std::atoi(argv[1]) : 700;
  const int groups = argc > 2 ? std::atoi(argv[2]) : 100;
  const std::string folder = argc > 3 ? argv[3] : "/tmp";
  const std::string in = folder + "/bench_obj_in.obj", out = folder + "/bench_obj_out.qmo";
  const size_t bytes = WriteGrid(in, side, groups);
  std::printf("file: %.1f MiB, %d x %d quads, %d groups\n", bytes / 1048576.0, side, side, groups);

  double t = Now();
  GonsA model = testsupport::ReadFile(OBJ_ToGonsA, in);
  size_t faces = 0;
  for (const Gons& p : model) faces += p.faces.size();
  std::fprintf(stderr, "\n");
  std::printf("read:  %.2f s, %zu parts, %zu faces, peak %.0f MiB\n", Now() - t, model.size(), faces, PeakMiB());

  t = Now();
  const bool ok = Export_OBJ(model, out);
  std::fprintf(stderr, "\n");
  const double seconds = Now() - t;
  std::ifstream written(out, std::ios::binary | std::ios::ate);
  const double outMiB = written ? static_cast<double>(written.tellg()) / 1048576.0 : 0;
  std::printf("write: %.2f s (%s), %.1f MiB written, peak %.0f MiB\n", seconds, ok ? "ok" : "failed", outMiB, PeakMiB());
  std::remove(in.c_str());
  std::remove(out.c_str());
  return ok ? 0 : 1;
}
