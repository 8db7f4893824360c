// Writes one UV sphere of about the asked number of triangles in three forms
// that converters read: binary STL, OBJ and ASCII PLY. Used by compare.sh to
// race meshpage against another converter on the same files.
//
// Usage: bench_make_sphere TRIANGLES FOLDER
//   writes FOLDER/sphere.stl, FOLDER/sphere.obj and FOLDER/sphere.ply
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct P {
  float x, y, z;
};

struct Sphere {
  std::vector<P> points;
  std::vector<uint32_t> corners;  // three per triangle
};

// slices around the axis, rings between the poles; the poles are points of their own.
Sphere MakeSphere(long triangles) {
  const int slices = std::max(3, static_cast<int>(std::lround(std::sqrt(triangles))));
  const int rings = std::max(2, static_cast<int>(triangles / (2 * slices)) + 1);
  const double pi = std::acos(-1.0);
  Sphere s;
  s.points.push_back({0, 0, 1});
  for (int r = 1; r < rings; ++r) {
    const double t = pi * r / rings;
    for (int k = 0; k < slices; ++k) {
      const double a = 2 * pi * k / slices;
      s.points.push_back({static_cast<float>(std::sin(t) * std::cos(a)),
                          static_cast<float>(std::sin(t) * std::sin(a)), static_cast<float>(std::cos(t))});
    }
  }
  s.points.push_back({0, 0, -1});
  const uint32_t south = static_cast<uint32_t>(s.points.size() - 1);
  auto at = [&](int r, int k) { return static_cast<uint32_t>(1 + (r - 1) * slices + (k % slices)); };
  auto tri = [&](uint32_t a, uint32_t b, uint32_t c) { s.corners.insert(s.corners.end(), {a, b, c}); };
  for (int k = 0; k < slices; ++k) tri(0, at(1, k), at(1, k + 1));
  for (int r = 1; r + 1 < rings; ++r)
    for (int k = 0; k < slices; ++k) {
      tri(at(r, k), at(r + 1, k), at(r + 1, k + 1));
      tri(at(r, k), at(r + 1, k + 1), at(r, k + 1));
    }
  for (int k = 0; k < slices; ++k) tri(south, at(rings - 1, k + 1), at(rings - 1, k));
  return s;
}

bool WriteStl(const std::string& path, const Sphere& s) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  char head[80] = "sphere";
  std::fwrite(head, 1, 80, f);
  const uint32_t n = static_cast<uint32_t>(s.corners.size() / 3);
  std::fwrite(&n, 4, 1, f);
  for (size_t i = 0; i < s.corners.size(); i += 3) {
    const P& a = s.points[s.corners[i]];
    const P& b = s.points[s.corners[i + 1]];
    const P& c = s.points[s.corners[i + 2]];
    float rec[12] = {0, 0, 0, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    rec[0] = uy * vz - uz * vy;
    rec[1] = uz * vx - ux * vz;
    rec[2] = ux * vy - uy * vx;
    const float len = std::sqrt(rec[0] * rec[0] + rec[1] * rec[1] + rec[2] * rec[2]);
    if (len > 0)
      for (int j = 0; j < 3; ++j) rec[j] /= len;
    const uint16_t attr = 0;
    std::fwrite(rec, 4, 12, f);
    std::fwrite(&attr, 2, 1, f);
  }
  return std::fclose(f) == 0;
}

bool WriteObj(const std::string& path, const Sphere& s) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "# sphere\n");
  for (const P& p : s.points) std::fprintf(f, "v %.6g %.6g %.6g\n", p.x, p.y, p.z);
  for (size_t i = 0; i < s.corners.size(); i += 3)
    std::fprintf(f, "f %u %u %u\n", s.corners[i] + 1, s.corners[i + 1] + 1, s.corners[i + 2] + 1);
  return std::fclose(f) == 0;
}

bool WritePly(const std::string& path, const Sphere& s) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f,
               "ply\nformat ascii 1.0\nelement vertex %zu\nproperty float x\nproperty float y\n"
               "property float z\nelement face %zu\nproperty list uchar int vertex_indices\nend_header\n",
               s.points.size(), s.corners.size() / 3);
  for (const P& p : s.points) std::fprintf(f, "%.6g %.6g %.6g\n", p.x, p.y, p.z);
  for (size_t i = 0; i < s.corners.size(); i += 3)
    std::fprintf(f, "3 %u %u %u\n", s.corners[i], s.corners[i + 1], s.corners[i + 2]);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TRIANGLES FOLDER\n", argv[0]);
    return 2;
  }
  const long triangles = std::atol(argv[1]);
  if (triangles < 8 || triangles > 100000000) {
    std::fprintf(stderr, "triangles: 8 to 100000000\n");
    return 2;
  }
  const std::string folder = argv[2];
  const Sphere s = MakeSphere(triangles);
  const bool ok = WriteStl(folder + "/sphere.stl", s) && WriteObj(folder + "/sphere.obj", s) &&
                  WritePly(folder + "/sphere.ply", s);
  if (!ok) {
    std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
    return 1;
  }
  std::printf("%zu triangles, %zu points\n", s.corners.size() / 3, s.points.size());
  return 0;
}
