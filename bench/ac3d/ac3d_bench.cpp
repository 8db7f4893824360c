// Figures for a whole AC3D conversion: a generated AC3D file of about a
// million triangles over a rolling height field (one polygon object under the
// world, one surface with texture coordinates per triangle), read alone, then
// read and taken through the whole conversion. Then the same field with its
// triangles taking turns over a thousand materials of as many colours, read
// alone: one part per colour, in about the time of one.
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

// (side + 1)^2 vertices, side^2 quads as two triangles each; triangle t of
// material t % colours, each material of a colour of its own.
size_t WriteAc3d(const std::string& path, int side, int colours = 1) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const int row = side + 1;
  std::fprintf(f, "AC3Db\n");
  for (int m = 0; m < colours; ++m)
    std::fprintf(f,
                 "MATERIAL \"field\" rgb %.6g %.6g 0.2  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  "
                 "trans 0\n",
                 colours == 1 ? 0.8 : (m % 40) / 40.0, colours == 1 ? 0.6 : (m / 40) / 40.0);
  std::fprintf(f, "OBJECT world\nkids 1\nOBJECT poly\nname \"height field\"\nloc 0 0 1\nnumvert %d\n", row * row);
  for (int y = 0; y < row; ++y)
    for (int x = 0; x < row; ++x) {
      const Vec3d p = bench::FieldPoint(x, y);
      std::fprintf(f, "%.6g %.6g %.6g\n", p.x, p.y, p.z);
    }
  std::fprintf(f, "numsurf %d\n", 2 * side * side);
  auto corner = [&](int v) { std::fprintf(f, "%d %.6g %.6g\n", v, double(v % row) / side, double(v / row) / side); };
  int t = 0;
  bench::ForEachFieldTriangle(side, [&](int, int a, int b, int c) {
    std::fprintf(f, "SURF 0x10\nmat %d\nrefs 3\n", t++ % colours);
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
  for (Ac3dObject& object : objects)
    for (Gons& part : AC3D_MakeParts(std::move(object), header.colors, Text())) model.push_back(std::move(part));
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
  const int status = bench::RunReaderBench("AC3D", path, args.Path("bench_ac3d_output.qmo"), triangles,
                                           [](const Text& p) { return testsupport::ReadFile(AC3D_ToGonsA, p); });
  constexpr int kColours = 1000;
  const std::string colours = args.Path("bench_ac3d_colours.ac");
  WriteAc3d(colours, args.side, kColours);
  bench::ResetPeak();
  const double t = bench::Now();
  const size_t parts = testsupport::ReadFile(AC3D_ToGonsA, colours).size();
  std::printf("reader alone, triangles of %d colours taking turns: %.3f s, peak %.0f MiB, %zu parts\n", kColours,
              bench::Now() - t, bench::PeakMiB(), parts);
  std::remove(colours.c_str());
  return status;
}
