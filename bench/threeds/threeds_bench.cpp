// Figures for a whole 3DS conversion at the format's limit: a generated file
// of objects of 65,535 vertices each (16-bit vertex numbers allow no more),
// each a winding ribbon of 65,533 triangles in two material groups with
// texture coordinates, about a million triangles in all. The reader's halves
// (the chunk tree, the tree to parts) are timed first on their own, then the
// entry as the driver calls it and the stages after it. Last, a crafted
// object whose 65,535 groups hold one face each, which copying the object's
// values into every group's part would make quadratic.
// Peak memory is the process's maximum resident size.
//
// Usage: bench_3ds [objects] [folder for the files] [keep]
// With "keep" the generated file stays (bench_3ds_input.3ds), for timing the
// program itself on it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "bench/support/bench_clock.h"
#include "bench/support/conversion_stages.h"
#include "meshpage/readers_bin/model_3ds.h"
#include "meshpage/readers_bin/reader_3ds.h"
#include "tests/support/read_file.h"

namespace {

using bench::Now;
using bench::PeakMiB;
using bench::Stage;

void Put16(std::string& s, uint32_t v) {
  s += char(v & 255);
  s += char((v >> 8) & 255);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
void PutF(std::string& s, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  Put32(s, bits);
}
std::string Chunk(uint16_t id, const std::string& content) {
  std::string s;
  Put16(s, id);
  Put32(s, uint32_t(6 + content.size()));
  return s + content;
}
std::string Name(const std::string& text) { return text + std::string(1, '\0'); }

constexpr int kColumns = 32767;  // two rows of these and one apex: 65,535 vertices

// One object: a ribbon of two rows plus an apex closing one last triangle.
std::string Ribbon(int index) {
  std::string vertices, map, faces;
  Put16(vertices, 2 * kColumns + 1);
  Put16(map, 2 * kColumns + 1);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < kColumns; ++i) {
      const double a = i * 0.002;
      PutF(vertices, float(std::cos(a) * (10 + index) + row * 0.1));
      PutF(vertices, float(std::sin(a) * (10 + index)));
      PutF(vertices, float(row + 0.3 * std::sin(i * 0.05)));
      PutF(map, float(i) / kColumns);
      PutF(map, float(row));
    }
  PutF(vertices, 0), PutF(vertices, 0), PutF(vertices, 5);
  PutF(map, 0.5f), PutF(map, 0.5f);
  const int triangles = 2 * (kColumns - 1) + 1;
  Put16(faces, triangles);
  auto face = [&](int a, int b, int c) {
    Put16(faces, a), Put16(faces, b), Put16(faces, c), Put16(faces, 7);
  };
  for (int i = 0; i + 1 < kColumns; ++i) {
    face(i, i + 1, kColumns + i + 1);
    face(i, kColumns + i + 1, kColumns + i);
  }
  face(0, kColumns, 2 * kColumns);
  // Two groups: the first half of the faces and the rest.
  for (int g = 0; g < 2; ++g) {
    std::string group = Name(g == 0 ? "stone" : "grass");
    const int from = g == 0 ? 0 : triangles / 2, to = g == 0 ? triangles / 2 : triangles;
    Put16(group, to - from);
    for (int n = from; n < to; ++n) Put16(group, n);
    faces += Chunk(0x4130, group);
  }
  const std::string mesh = Chunk(0x4110, vertices) + Chunk(0x4140, map) + Chunk(0x4120, faces);
  return Chunk(0x4000, Name("ribbon" + std::to_string(index)) + Chunk(0x4100, mesh));
}

std::string Materials() {
  auto material = [](const char* name, int r, int g, int b, const char* texture) {
    std::string diffuse = Chunk(0x0011, std::string{char(r), char(g), char(b)});
    std::string m = Chunk(0xA000, Name(name)) + Chunk(0xA020, diffuse);
    if (texture) m += Chunk(0xA200, Chunk(0xA300, Name(texture)));
    return Chunk(0xAFFF, m);
  };
  return material("stone", 128, 128, 120, "STONE.PNG") + material("grass", 40, 160, 40, nullptr);
}

// One object of 65,535 vertices whose 65,535 groups name one face each.
std::string CraftedGroups() {
  std::string vertices, faces;
  Put16(vertices, 65535);
  for (int i = 0; i < 65535; ++i) PutF(vertices, float(i % 256)), PutF(vertices, float(i / 256)), PutF(vertices, 0);
  Put16(faces, 65535);
  for (int i = 0; i < 65535; ++i) Put16(faces, i), Put16(faces, (i + 1) % 65535), Put16(faces, (i + 256) % 65535), Put16(faces, 0);
  for (int i = 0; i < 65535; ++i) {
    std::string group = Name(i % 2 ? "stone" : "nothing");
    Put16(group, 1);
    Put16(group, i);
    faces += Chunk(0x4130, group);
  }
  return Chunk(0x4D4D, Chunk(0x3D3D, Materials() + Chunk(0x4000, Name("crafted") + Chunk(0x4100, Chunk(0x4110, vertices) + Chunk(0x4120, faces)))));
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int objects = argc > 1 ? std::atoi(argv[1]) : 16;
  const std::string folder = argc > 2 ? argv[2] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  setenv("TMPDIR", folder.c_str(), 1);
  setenv("TARNWELL_COMMON_DOCUMENTS", folder.c_str(), 1);
  const std::string path = folder + "/bench_3ds_input.3ds";
  const std::string qmoPath = folder + "/bench_3ds_output.qmo";
  {
    std::string edit = Materials();
    for (int i = 0; i < objects; ++i) edit += Ribbon(i);
    if (!WriteFile(path, Chunk(0x4D4D, Chunk(0x3D3D, edit)))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  const size_t triangles = size_t(objects) * (2 * (kColumns - 1) + 1);
  std::FILE* sized = std::fopen(path.c_str(), "rb");
  std::fseek(sized, 0, SEEK_END);
  const double megabytes = std::ftell(sized) / 1e6;
  std::fclose(sized);
  std::printf("3DS of %d objects, %zu triangles (%.1f MB), peak before reading %.0f MiB\n", objects, triangles,
              megabytes, PeakMiB());

  double t = Now();
  {
    ModelSource source(path);
    const Chunk3DS root = ReadChunks3DS(source);
    Stage("  ReadChunks3DS (file to tree)", Now() - t);
    std::printf("    peak %.0f MiB\n", PeakMiB());
    t = Now();
    const GonsA parts = ThreeDS_ToGonsA(root);
    Stage("  ThreeDS_ToGonsA (tree to parts)", Now() - t);
    std::printf("    %zu parts; peak %.0f MiB\n", parts.size(), PeakMiB());
  }
  const double start = Now();
  t = Now();
  GonsA model = testsupport::ReadFile(ThreeDS_FileToGonsA, path);
  Stage("read (ThreeDS_FileToGonsA)", Now() - t);
  if (model.empty()) {
    std::fprintf(stderr, "nothing read\n");
    return 1;
  }
  std::printf("    %zu parts, %zu vertices, %zu faces in the first after reading\n", model.size(),
              model[0].vertices.size(), model[0].faces.size());
  const bool ok = bench::RunConversionStages(std::move(model), qmoPath, start);
  if (!(argc > 3 && std::strcmp(argv[3], "keep") == 0)) std::remove(path.c_str());

  const std::string crafted = folder + "/bench_3ds_crafted.3ds";
  if (!WriteFile(crafted, CraftedGroups())) return 1;
  t = Now();
  const GonsA groups = testsupport::ReadFile(ThreeDS_FileToGonsA, crafted);
  Stage("crafted: 65,535 one-face groups", Now() - t);
  size_t faces = 0;
  for (const Gons& part : groups) faces += part.faces.size();
  std::printf("    %zu parts, %zu faces; peak %.0f MiB\n", groups.size(), faces, PeakMiB());
  std::remove(crafted.c_str());
  return ok ? 0 : 1;
}
