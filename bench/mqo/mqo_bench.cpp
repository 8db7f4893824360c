// Figures for a whole MQO conversion: a generated Metasequoia document of
// about a million triangles over a rolling height field (one object, faces
// with texture coordinates in bands of three materials), read alone, then
// read and taken through the whole conversion.
//
// Usage: bench_mqo [triangles] [folder for the files]
#include <cstdio>
#include <string>

#include "bench/support/bench_args.h"
#include "bench/support/height_field.h"
#include "bench/support/reader_bench.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/geometry.h"
#include "meshpage/readers_text/mqo.h"
#include "tests/support/read_file.h"

namespace {

// (side + 1)^2 vertices, side^2 quads as two triangles each.
size_t WriteMqo(const std::string& path, int side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const int row = side + 1;
  std::fprintf(f,
               "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nScene {\r\n\tpos 0.0000 0.0000 1500.0000\r\n}\r\n"
               "Material 3 {\r\n\t\"sand\" shader(3) col(0.800 0.600 0.200 1.000) dif(0.800)\r\n"
               "\t\"grass\" shader(3) col(0.200 0.700 0.200 1.000) dif(0.800)\r\n"
               "\t\"rock\" shader(3) col(0.500 0.500 0.500 1.000) dif(0.800) tex(\"rock.png\")\r\n}\r\n"
               "Object \"height field\" {\r\n\tdepth 0\r\n\tvisible 15\r\n\tshading 1\r\n\tvertex %d {\r\n",
               row * row);
  for (int y = 0; y < row; ++y)
    for (int x = 0; x < row; ++x) {
      const Vec3d p = bench::FieldPoint(x, y);
      std::fprintf(f, "\t\t%.4f %.4f %.4f\r\n", p.x, p.y, p.z);
    }
  std::fprintf(f, "\t}\r\n\tface %d {\r\n", 2 * side * side);
  auto uv = [&](int v) { std::fprintf(f, " %.5f %.5f", double(v % row) / side, double(v / row) / side); };
  // Corners listed clockwise, as the reader turns them back.
  bench::ForEachFieldTriangle(side, [&](int y, int a, int b, int c) {
    std::fprintf(f, "\t\t3 V(%d %d %d) M(%d) UV(", c, b, a, (y / 40) % 3);
    for (int v : {c, b, a}) uv(v);
    std::fprintf(f, ")\r\n");
  });
  std::fprintf(f, "\t}\r\n}\r\nEof\r\n");
  std::fclose(f);
  return size_t(side) * side * 2;
}

// The reader's steps one by one.
void ReaderStages(const std::string& path) {
  bench::Laps lap("reader stages");
  ModelSource source(path);
  const std::string_view text = source.DecodedText();
  source.KeepTextOnly();
  lap("read and decode");
  Text joined;
  std::string_view line;
  for (LineCursor lines(text); lines.Next(line);) joined.append(line).append("\r\n");
  source.Release();
  lap("lines joined");
  const BlockTree tree(std::move(joined), "{");
  lap("block tree");
  const std::vector<GonsMtl> materials = MQO_Materials(tree.Root());
  lap("materials");
  GonsA model;
  for (BlockNode chunk : tree.Root().Children())
    if (MQO_ChunkKeyword(chunk.GetName()) == "Object")
      for (Gons& part : MQO_Object(chunk, materials)) model.push_back(std::move(part));
  lap("objects (faces, parts, CalcNormal)");
  model = RotateGonsA(std::move(model), Vec3d(1.5707963267948966, 0, 0));
  lap("turn");
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ModelArgs args(argc, argv);
  const std::string path = args.Path("bench_mqo_input.mqo");
  const size_t triangles = WriteMqo(path, args.side);
  ReaderStages(path);
  return bench::RunReaderBench("MQO", path, args.Path("bench_mqo_output.qmo"), triangles,
                               [](const Text& p) { return testsupport::ReadFile(MQO_ToGonsA, p); });
}
