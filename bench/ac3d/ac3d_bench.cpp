// Figures for a whole AC3D conversion: a generated AC3D file of about a
// million triangles over a rolling height field (one polygon object under the
// world, one surface with texture coordinates per triangle), read alone, then
// read and taken through the whole conversion.
//
// Usage: bench_ac3d [triangles] [folder for the files]
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/bench_args.h"
#include "bench/support/height_field.h"
#include "bench/support/reader_bench.h"
#include "meshpage/model/geometry.h"
#include "meshpage/readers_text/ac3d.h"
#include "tests/support/read_file.h"

namespace {

// (side + 1)^2 vertices, side^2 quads as two triangles each.
size_t WriteAc3d(const std::string& path, int side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const int row = side + 1;
  std::fprintf(f,
               "AC3Db\nMATERIAL \"field\" rgb 0.8 0.6 0.2  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  "
               "trans 0\nOBJECT world\nkids 1\nOBJECT poly\nname \"height field\"\nloc 0 0 1\nnumvert %d\n",
               row * row);
  for (int y = 0; y < row; ++y)
    for (int x = 0; x < row; ++x) {
      const Vec3d p = bench::FieldPoint(x, y);
      std::fprintf(f, "%.6g %.6g %.6g\n", p.x, p.y, p.z);
    }
  std::fprintf(f, "numsurf %d\n", 2 * side * side);
  auto corner = [&](int v) { std::fprintf(f, "%d %.6g %.6g\n", v, double(v % row) / side, double(v / row) / side); };
  bench::ForEachFieldTriangle(side, [&](int, int a, int b, int c) {
    std::fprintf(f, "SURF 0x10\nmat 0\nrefs 3\n");
    for (int v : {a, b, c}) corner(v);
  });
  std::fprintf(f, "kids 0\n");
  std::fclose(f);
  return size_t(side) * side * 2;
}

// The reader's passes one by one.
void ReaderStages(const std::string& path) {
  bench::Laps lap("reader stages");
  ModelSource source(path);
  const std::string_view text = source.DecodedText();
  source.KeepTextOnly();
  lap("read and decode");
  const Ac3dHeader header = AC3D_ReadHeader(text);
  lap("header pass");
  std::vector<Ac3dObject> objects = AC3D_ReadObjects(text, header.objectLine);
  lap("object pass");
  GonsA model;
  for (Ac3dObject& object : objects) model.push_back(AC3D_MakeGons(std::move(object), header.colors, Text()));
  lap("parts (CalcNormal)");
  model = RotateGonsA(std::move(model), Vec3d(1.5707963267948966, 0, 0));
  lap("turn");
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ModelArgs args(argc, argv);
  const std::string path = args.Path("bench_ac3d_input.ac");
  const size_t triangles = WriteAc3d(path, args.side);
  ReaderStages(path);
  return bench::RunReaderBench("AC3D", path, args.Path("bench_ac3d_output.qmo"), triangles,
                               [](const Text& p) { return testsupport::ReadFile(AC3D_ToGonsA, p); });
}
