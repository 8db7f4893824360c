// Figures for a whole VRML conversion: a generated VRML 2 file of about a
// million triangles (one IndexedFaceSet with texture coordinates over a
// rolling height field, no producer signature, so the model is also turned
// and scaled) is read, packed, given normals at 30 degrees, packed again and
// written as ".qmo" OBJ text with its page. The reader runs first on its own,
// stage by stage, then the whole conversion; each is timed once. Peak memory
// is the process's maximum resident size, started over before each of the two.
//
// Usage: bench_vrml [triangles] [folder for the files]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <utility>

#include "bench/support/bench_args.h"
#include "bench/support/bench_clock.h"
#include "bench/support/conversion_stages.h"
#include "meshpage/io/model_source.h"
#include "meshpage/model/geometry.h"
#include "meshpage/readers_text/brace_tree.h"
#include "meshpage/readers_text/vrml.h"
#include "tests/support/read_file.h"

namespace {

using bench::Now;
using bench::PeakMiB;
using bench::Stage;

// (side + 1)^2 points, side^2 quads as two triangles each, written as
// exporters write them: one point or face per line.
size_t WriteVrml(const std::string& path, int side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const int row = side + 1;
  std::fprintf(f, "#VRML V2.0 utf8\n# generated height field\n\nTransform {\n  children [\n");
  std::fprintf(f, "    DEF Field Shape {\n      appearance Appearance {\n");
  std::fprintf(f, "        material Material { diffuseColor 0.8 0.6 0.2 }\n");
  std::fprintf(f, "        texture ImageTexture { url [ \"field.png\" ] }\n      }\n");
  std::fprintf(f, "      geometry IndexedFaceSet {\n        coord Coordinate {\n          point [\n");
  for (int y = 0; y < row; ++y)
    for (int x = 0; x < row; ++x) {
      const double z = 3 * std::sin(x * 0.05) * std::cos(y * 0.07) + (((x / 40) + (y / 40)) % 2) * 0.5;
      std::fprintf(f, "            %.6g %.6g %.6g,\n", x * 0.1, y * 0.1, z);
    }
  std::fprintf(f, "          ]\n        }\n        texCoord TextureCoordinate {\n          point [\n");
  for (int y = 0; y < row; ++y)
    for (int x = 0; x < row; ++x) std::fprintf(f, "            %.6g %.6g,\n", double(x) / side, double(y) / side);
  std::fprintf(f, "          ]\n        }\n        coordIndex [\n");
  auto faces = [&] {
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const int a = y * row + x, b = a + 1, c = a + row + 1, d = a + row;
        std::fprintf(f, "          %d, %d, %d, -1, %d, %d, %d, -1,\n", a, b, c, a, c, d);
      }
  };
  faces();
  std::fprintf(f, "        ]\n        texCoordIndex [\n");
  faces();
  std::fprintf(f, "        ]\n      }\n    }\n  ]\n}\n");
  std::fclose(f);
  return size_t(side) * side * 2;
}

void StageWithPeak(const char* what, double seconds) {
  std::printf("  %-34s %8.3f s   peak %6.0f MiB\n", what, seconds, PeakMiB());
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ModelArgs args(argc, argv);
  const std::string wrlPath = args.Path("bench_vrml_input.wrl");
  const std::string qmoPath = args.Path("bench_vrml_output.qmo");

  const size_t triangles = WriteVrml(wrlPath, args.side);
  ModelSource probe(wrlPath);
  if (triangles == 0 || probe.Size() == 0) {
    std::fprintf(stderr, "cannot write %s\n", wrlPath.c_str());
    return 1;
  }
  std::printf("VRML 2 file of %zu triangles (%.1f MB)\n", triangles, probe.Size() / 1e6);

  // The reader's stages one by one, each peak since the stages began.
  bench::ResetPeak();
  std::printf("reader stages:\n");
  {
    double t = Now();
    ModelSource source(wrlPath);
    const Text& text = source.DecodedText();
    source.KeepTextOnly();
    StageWithPeak("read and decode", Now() - t);
    t = Now();
    const VrmlRules rules = GetVrmlRules(text);
    StageWithPeak("version and producer", Now() - t);
    t = Now();
    Text clean = CutComments(text, "#");
    source.Release();
    StageWithPeak("comments cut", Now() - t);
    t = Now();
    BlockTree tree(std::move(clean), "{[");
    StageWithPeak("block tree", Now() - t);
    t = Now();
    GonsA parts = WalkVrmlTree(tree.Root(), rules);
    StageWithPeak("walk and shapes (Pack, CalcNormal)", Now() - t);
    t = Now();
    parts = RotateGonsA(std::move(parts), Vec3d(std::numbers::pi / 2, 0, 0));
    parts = ScaleGonsA(std::move(parts), Vec3d(1000, 1000, 1000));
    StageWithPeak("turn and scale", Now() - t);
  }

  // The entry as the driver calls it, then the rest of the conversion.
  bench::ResetPeak();
  const double start = Now();
  GonsA model = testsupport::ReadFile(WRL_ToGonsA, wrlPath);
  Stage("read (WRL_ToGonsA)", Now() - start);
  std::printf("    peak of the reader %.0f MiB\n", PeakMiB());
  if (model.empty()) {
    std::fprintf(stderr, "nothing read\n");
    return 1;
  }
  std::printf("    %zu parts, %zu vertices, %zu texture coordinates, %zu faces after reading\n", model.size(),
              model[0].vertices.size(), model[0].texCoords.size(), model[0].faces.size());
  const bool ok = bench::RunConversionStages(std::move(model), qmoPath, start);
  std::remove(wrlPath.c_str());
  return ok ? 0 : 1;
}
