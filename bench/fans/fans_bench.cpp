// Figures for the faces the page draws as fans (CoverFacesByFans): a single
// face of many corners, convex (a circle) or concave everywhere (a comb:
// every gap between two teeth a notch), turned three ways, since a sweep
// may meet every tooth at once when the teeth lie along it.
// - The step alone on each face (FitFaceToFan, the best of a few runs) and,
//   where Debian's GLU is built in, GLU's tessellator on the same corners
//   (odd winding, triangles only) beside it, with the ratio. GLU is run on
//   growing faces, and no larger one once a run takes more than 20 s.
// - The whole conversion of the comb and of the circle as OBJ files (read,
//   the conversion's stages, the model text and the page), with the ratio.
// - What the step costs a common model: a million quads of a rolling height
//   field (none of them flat), beside the normals' step on the same part.
//
// Usage: bench_fans [corners] [repeats] [folder]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/support/bench_clock.h"
#include "bench/support/conversion_stages.h"
#include "meshpage/model/face_fans.h"
#include "meshpage/model/normals.h"
#include "meshpage/readers_text/obj.h"
#include "tests/support/meshpage/plane_shapes.h"
#include "tests/support/read_file.h"

#ifdef TW_WITH_GLU
#include <GL/glu.h>
#endif

namespace {

using bench::Now;
using Corners = testsupport::Corners2;

// A comb of about `corners` corners (every gap between two teeth a notch),
// with two more on its bar so that the count is the one asked.
Corners Comb(size_t corners) {
  Corners c = testsupport::Comb(static_cast<int>(std::max<size_t>(2, corners / 4)));
  const double bar = c[1].first;
  c.insert(c.begin() + 1, {{bar / 3, 0}, {bar * 2 / 3, 0}});
  return c;
}

Corners Turned(Corners c, double degrees) {
  const double a = degrees * std::acos(-1.0) / 180, s = std::sin(a), k = std::cos(a);
  for (auto& [x, y] : c) std::tie(x, y) = std::pair(x * k - y * s, x * s + y * k);
  return c;
}

struct Shape {
  const char* name;
  Corners corners;
};

Gons AsPart(const Corners& corners) {
  Gons part;
  Face face;
  for (const auto& [x, y] : corners) {
    face.push_back({part.VertexCount(), -1, -1});
    part.vertices.push_back({x, y, 0});
  }
  part.faces.push_back(std::move(face));
  return part;
}

// The best time of the repeats, and the faces the last run gave.
double TimeOurs(const Gons& part, int repeats, size_t& faces) {
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    FaceList out;
    const double t = Now();
    const FanFit fit = FitFaceToFan(part.faces[0], part.vertices, out);
    best = std::min(best, Now() - t);
    faces = fit == FanFit::kCovers || fit == FanFit::kKeptAsRead ? 1 : out.size();
  }
  return best;
}

#ifdef TW_WITH_GLU
struct GluCount {
  size_t corners = 0;
  bool failed = false;
};
void GLAPIENTRY OnVertex(void*, void* user) { ++static_cast<GluCount*>(user)->corners; }
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}  // asked for, so that only triangles come
void GLAPIENTRY OnError(GLenum, void* user) { static_cast<GluCount*>(user)->failed = true; }

// GLU's tessellator on the corners: seconds, and the triangles it gave.
double TimeGlu(const Corners& corners, size_t& triangles, bool& failed) {
  std::vector<std::array<GLdouble, 3>> points;
  for (const auto& [x, y] : corners) points.push_back({x, y, 0});
  GluCount count;
  const double t = Now();
  GLUtesselator* tess = gluNewTess();
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(OnVertex));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(OnEdgeFlag));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(OnError));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(tess, 0, 0, 1);
  gluTessBeginPolygon(tess, &count);
  gluTessBeginContour(tess);
  for (auto& p : points) gluTessVertex(tess, p.data(), p.data());
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  const double seconds = Now() - t;
  triangles = count.corners / 3;
  failed = count.failed;
  return seconds;
}
#endif

// The face alone, ours and GLU's, on faces of growing size up to corners.
void RaceTheStep(size_t corners, int repeats) {
  std::printf("One face, the step alone (best of %d); GLU's tessellator beside it:\n", repeats);
  std::printf("  %-34s %9s %10s %9s %10s %9s\n", "face", "corners", "ours s", "faces", "GLU s", "GLU/ours");
  bool gluTooSlow[4] = {};
  for (size_t n = std::max<size_t>(corners / 16, 16); n <= corners; n *= 2) {
    const Shape shapes[] = {
        {"circle (convex)", testsupport::RoundShape(static_cast<int>(n))},
        {"comb, teeth up", Comb(n)},
        {"comb, teeth to the side (turned 90)", Turned(Comb(n), 90)},
        {"comb, turned 30 degrees", Turned(Comb(n), 30)},
    };
    for (size_t s = 0; s < std::size(shapes); ++s) {
      const Shape& shape = shapes[s];
      size_t faces = 0;
      const double ours = TimeOurs(AsPart(shape.corners), repeats, faces);
      std::printf("  %-34s %9zu %10.4f %9zu", shape.name, shape.corners.size(), ours, faces);
#ifdef TW_WITH_GLU
      if (gluTooSlow[s]) {
        std::printf(" %10s\n", "(skipped)");
        continue;
      }
      size_t triangles = 0;
      bool failed = false;
      const double glu = TimeGlu(shape.corners, triangles, failed);
      gluTooSlow[s] = glu > 20;
      std::printf(" %10.4f %9.1f%s\n", glu, glu / ours, failed ? "  (GLU reported an error)" : "");
#else
      (void)gluTooSlow;
      std::printf("  (built without GLU)\n");
#endif
    }
    if (n == corners) break;
    if (n * 2 > corners) n = corners / 2;
  }
}

void WriteObj(const std::string& path, const Corners& corners) {
  std::string text;
  char line[96];
  for (const auto& [x, y] : corners) {
    std::snprintf(line, sizeof line, "v %.6f %.6f 0\n", x, y);
    text += line;
  }
  text += "f";
  for (size_t i = 1; i <= corners.size(); ++i) text += " " + std::to_string(i);
  text += "\n";
  std::ofstream(path, std::ios::binary) << text;
}

// Read and converted as the driver does it; the whole time in seconds.
double ConvertObj(const std::string& folder, const char* name, const Corners& corners) {
  const std::string path = folder + "/" + name + ".obj";
  WriteObj(path, corners);
  std::printf("%s, %zu corners in one face:\n", name, corners.size());
  const double start = Now();
  GonsA model = testsupport::ReadFile(OBJ_ToGonsA, path, {.normalsRedone = true});
  bench::Stage("read (OBJ_ToGonsA)", Now() - start);
  bench::RunConversionStages(std::move(model), folder + "/" + name + ".qmo", start);
  const double seconds = Now() - start;
  std::remove(path.c_str());
  return seconds;
}

// side x side quads of a rolling height field, each quad one face.
void TimeQuadGrid(int side) {
  Gons part;
  for (int y = 0; y <= side; ++y)
    for (int x = 0; x <= side; ++x)
      part.vertices.push_back({x * 0.1, y * 0.1, 3 * std::sin(x * 0.05) * std::cos(y * 0.07)});
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
      part.faces.push_back({{a, -1, -1}, {b, -1, -1}, {d, -1, -1}, {c, -1, -1}});
    }
  GonsA model;
  model.push_back(std::move(part));
  double t = Now();
  model = CalcPackedNormals(std::move(model), 30);
  const double normals = Now() - t;
  t = Now();
  FanChanges changes;
  model = CoverFacesByFans(std::move(model), &changes);
  const double fans = Now() - t;
  std::printf("%d quads of a height field: CoverFacesByFans %.3f s (%zu changed), CalcPackedNormals %.3f s\n",
              side * side, fans, changes.turned + changes.triangulated + changes.keptAsRead, normals);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t corners = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 400002;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string folder = argc > 3 ? argv[3] : "/tmp";
  RaceTheStep(corners, repeats);
  std::printf("\n");
  const double comb = ConvertObj(folder, "comb", Comb(corners));
  const double circle = ConvertObj(folder, "circle", testsupport::RoundShape(static_cast<int>(corners)));
  std::printf("\nwhole conversion, comb against circle: %.2f times\n\n", comb / circle);
  TimeQuadGrid(1000);
  return 0;
}
