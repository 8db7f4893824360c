// Figures for a whole X3D conversion: a generated X3D file of about a million
// triangles (a rolling height field in one IndexedFaceSet with coordinates,
// texture coordinates and both index lists) is read, packed, given normals
// at 30 degrees, packed again and written as ".qmo" OBJ text with its page.
// The reader's halves (the XML tree, the tree to parts) are timed first on
// their own. Peak memory is the process's maximum resident size.
//
// Usage: bench_x3d [triangles] [folder for the files]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "bench/support/bench_args.h"
#include "bench/support/bench_clock.h"
#include "bench/support/conversion_stages.h"
#include "meshpage/readers_xml/x3d.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/support/read_file.h"

namespace {

using bench::Now;
using bench::PeakMiB;
using bench::Stage;

// side x side quads, two triangles each; returns the triangle count (0 when
// the file cannot be written).
size_t WriteX3d(const std::string& path, int side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const int points = side + 1;
  std::fprintf(f,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D 3.2//EN\" "
               "\"x3d-3.2.dtd\">\n<X3D profile=\"Interchange\" version=\"3.2\">\n"
               "<Scene>\n<Transform DEF=\"field\">\n<Shape DEF=\"height_field\">\n<Appearance>\n"
               "<Material diffuseColor=\"0.6 0.7 0.3\"/>\n<ImageTexture url='\"ground.png\"'/>\n</Appearance>\n"
               "<IndexedFaceSet solid=\"false\" coordIndex=\"");
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const int a = y * points + x, b = a + 1, c = a + points + 1, d = a + points;
        std::fprintf(f, "%d %d %d -1 %d %d %d -1 ", a, b, c, a, c, d);
      }
      std::fputc('\n', f);
    }
    std::fprintf(f, pass == 0 ? "\" texCoordIndex=\"" : "\">\n<Coordinate point=\"");
  }
  for (int y = 0; y < points; ++y) {
    for (int x = 0; x < points; ++x) {
      const double z = 3 * std::sin(x * 0.05) * std::cos(y * 0.07);
      std::fprintf(f, "%.4f %.4f %.5f, ", x * 0.01, y * 0.01, z * 0.01);
    }
    std::fputc('\n', f);
  }
  std::fprintf(f, "\"/>\n<TextureCoordinate point=\"");
  for (int y = 0; y < points; ++y) {
    for (int x = 0; x < points; ++x) std::fprintf(f, "%.5f %.5f ", x / double(side), y / double(side));
    std::fputc('\n', f);
  }
  std::fprintf(f, "\"/>\n</IndexedFaceSet>\n</Shape>\n</Transform>\n</Scene>\n</X3D>\n");
  return std::fclose(f) == 0 ? size_t(side) * side * 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ModelArgs args(argc, argv);
  const int side = args.side;
  const std::string x3dPath = args.Path("bench_x3d_input.x3d");
  const std::string qmoPath = args.Path("bench_x3d_output.qmo");

  const size_t triangles = WriteX3d(x3dPath, side);
  if (triangles == 0) {
    std::fprintf(stderr, "cannot write %s\n", x3dPath.c_str());
    return 1;
  }
  std::FILE* sized = std::fopen(x3dPath.c_str(), "rb");
  std::fseek(sized, 0, SEEK_END);
  const double megabytes = std::ftell(sized) / 1e6;
  std::fclose(sized);
  std::printf("X3D of %zu triangles (%.1f MB), peak before reading %.0f MiB\n", triangles, megabytes, PeakMiB());

  // The reader's two halves, then the entry as the driver calls it.
  double t = Now();
  {
    const Xml_E root = LoadXml(x3dPath);
    Stage("  LoadXml", Now() - t);
    std::printf("    peak %.0f MiB\n", PeakMiB());
    t = Now();
    const GonsA parts = X3D_ToGonsA(root);
    Stage("  X3D_ToGonsA", Now() - t);
    std::printf("    peak %.0f MiB\n", PeakMiB());
  }
  const double start = Now();
  t = Now();
  GonsA model = testsupport::ReadFile(X3D_FileToGonsA, x3dPath);
  Stage("read (X3D_FileToGonsA)", Now() - t);
  if (model.empty()) {
    std::fprintf(stderr, "nothing read\n");
    return 1;
  }
  std::printf("    %zu parts, %zu vertices, %zu faces after reading\n", model.size(), model[0].vertices.size(),
              model[0].faces.size());
  const bool ok = bench::RunConversionStages(std::move(model), qmoPath, start);
  std::remove(x3dPath.c_str());
  return ok ? 0 : 1;
}
