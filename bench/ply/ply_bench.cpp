// Figures for a whole PLY conversion: a generated ASCII PLY file of about a
// million triangles over a rolling height field, every vertex with its normal
// and a colour (bands of 40 rows, so the faces make a few parts), read alone,
// then read and taken through the whole conversion.
//
// Usage: bench_ply [triangles] [folder for the files]
#include <cstdio>
#include <string>

#include "bench/support/bench_args.h"
#include "bench/support/height_field.h"
#include "bench/support/reader_bench.h"
#include "meshpage/readers_text/ply.h"
#include "tests/support/read_file.h"

namespace {

// (side + 1)^2 vertices, side^2 quads as two triangles each.
size_t WritePly(const std::string& path, int side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const int row = side + 1;
  std::fprintf(f,
               "ply\nformat ascii 1.0\ncomment generated height field\nelement vertex %d\nproperty float x\n"
               "property float y\nproperty float z\nproperty float nx\nproperty float ny\nproperty float nz\n"
               "property uchar red\nproperty uchar green\nproperty uchar blue\nelement face %d\n"
               "property list uchar int vertex_indices\nend_header\n",
               row * row, 2 * side * side);
  for (int y = 0; y < row; ++y)
    for (int x = 0; x < row; ++x) {
      const Vec3d p = bench::FieldPoint(x, y), n = bench::FieldNormal(x, y);
      const int band = (y / 40) % 3;
      std::fprintf(f, "%.6g %.6g %.6g %.5f %.5f %.5f %d %d %d\n", p.x, p.y, p.z, n.x, n.y, n.z, band == 0 ? 200 : 40,
                   band == 1 ? 200 : 40, band == 2 ? 200 : 40);
    }
  bench::ForEachFieldTriangle(side, [&](int, int a, int b, int c) { std::fprintf(f, "3 %d %d %d\n", a, b, c); });
  std::fclose(f);
  return size_t(side) * side * 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ModelArgs args(argc, argv);
  const std::string path = args.Path("bench_ply_input.ply");
  const size_t triangles = WritePly(path, args.side);
  return bench::RunReaderBench("ASCII PLY", path, args.Path("bench_ply_output.qmo"), triangles,
                               [](const Text& p) { return testsupport::ReadFile(PLY_ToGonsA, p); });
}
