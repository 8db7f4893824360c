// Figures for a whole AMF conversion: a generated AMF file of about a million
// triangles (a rolling height field as one mesh whose triangles fall into 100
// volumes, so each volume uses a hundredth of the mesh's vertices) is read,
// packed, given normals at 30 degrees, packed again and written as ".qmo" OBJ
// text with its page; then the same file packed in a ZIP archive (compressed
// AMF) goes the same way. Peak memory is the process's maximum resident size:
// run "tree" and "compact" as processes of their own to compare the reader's
// two ways to the parts: the whole XML tree (LoadXml, then AMF_ToGonsA), and
// the parse that keeps the mesh compact (AMF_CompactToGonsA), as the entry does.
//
// Usage: bench_amf [triangles] [folder for the files] [whole|tree|compact]
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

#include "bench/support/bench_clock.h"
#include "bench/support/conversion_stages.h"
#include "lib/files/file_io.h"
#include "meshpage/readers_xml/amf.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/support/read_file.h"

namespace {

using bench::Now;
using bench::PeakMiB;
using bench::Stage;

constexpr int kVolumes = 100;

// side x side quads, two triangles each; returns the triangle count (0 when
// the file cannot be written).
size_t WriteAmf(const std::string& path, int side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const int points = side + 1;
  std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<amf unit=\"meter\" version=\"1.1\">\n"
                  "<metadata type=\"name\">height field</metadata>\n<object id=\"0\">\n<mesh>\n<vertices>\n");
  for (int y = 0; y < points; ++y) {
    for (int x = 0; x < points; ++x) {
      const double z = 3 * std::sin(x * 0.05) * std::cos(y * 0.07);
      std::fprintf(f, "<vertex><coordinates><x>%.4f</x><y>%.4f</y><z>%.5f</z></coordinates></vertex>\n", x * 0.01,
                   y * 0.01, z * 0.01);
    }
  }
  std::fprintf(f, "</vertices>\n");
  const size_t triangles = size_t(side) * side * 2;
  size_t written = 0;
  for (int v = 0; v < kVolumes; ++v) {
    std::fprintf(f, "<volume materialid=\"%d\">\n<metadata type=\"name\">part %d</metadata>\n"
                    "<color><r>0.%d</r><g>0.7</g><b>0.3</b></color>\n", v, v, v % 10);
    const size_t end = triangles * (v + 1) / kVolumes;
    for (; written < end; written += 2) {
      const size_t quad = written / 2;
      const int x = static_cast<int>(quad % side), y = static_cast<int>(quad / side);
      const int a = y * points + x, b = a + 1, c = a + points + 1, d = a + points;
      std::fprintf(f, "<triangle><v1>%d</v1><v2>%d</v2><v3>%d</v3></triangle>\n", a, b, c);
      std::fprintf(f, "<triangle><v1>%d</v1><v2>%d</v2><v3>%d</v3></triangle>\n", a, c, d);
    }
    std::fprintf(f, "</volume>\n");
  }
  std::fprintf(f, "</mesh>\n</object>\n</amf>\n");
  return std::fclose(f) == 0 ? triangles : 0;
}

// The file deflated into a ZIP archive beside it; false when it cannot be made.
bool WriteZip(const std::string& file, const std::string& zipPath) {
  int error = 0;
  zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
  if (!source || zip_file_add(archive, "model/height_field.amf", source, ZIP_FL_ENC_UTF_8) < 0) {
    if (source) zip_source_free(source);
    zip_discard(archive);
    return false;
  }
  return zip_close(archive) == 0;
}

double MegaBytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const double mb = std::ftell(f) / 1e6;
  std::fclose(f);
  return mb;
}

// The entry as the driver calls it, then the rest of the conversion; the
// whole time, or a negative one when nothing was read or written.
double Convert(const char* what, const std::string& path, const std::string& qmoPath) {
  std::printf("%s (%.1f MB)\n", what, MegaBytes(path));
  const double start = Now();
  const std::clock_t cpuStart = std::clock();
  GonsA model = testsupport::ReadFile(AMF_FileToGonsA, Text(path));
  Stage("read (AMF_FileToGonsA)", Now() - start);
  std::printf("    peak %.0f MiB\n", PeakMiB());
  if (model.empty()) {
    std::fprintf(stderr, "nothing read\n");
    return -1;
  }
  size_t faces = 0;
  for (const Gons& part : model) faces += part.faces.size();
  std::printf("    %zu parts, %zu faces after reading\n", model.size(), faces);
  const bool ok = bench::RunConversionStages(std::move(model), qmoPath, start);
  // The machine is shared: the processor time of this process is the steadier figure.
  std::printf("  whole conversion, processor time %.3f s\n", double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
  return ok ? Now() - start : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const double wanted = argc > 1 ? std::atof(argv[1]) : 1e6;
  const std::string folder = argc > 2 ? argv[2] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  const std::string mode = argc > 3 ? argv[3] : "whole";
  const int side = static_cast<int>(std::sqrt(wanted / 2) + 0.5);
  setenv("TMPDIR", folder.c_str(), 1);
  setenv("TARNWELL_COMMON_DOCUMENTS", folder.c_str(), 1);
  const std::string amfPath = folder + "/bench_amf_input.amf";
  const std::string zipPath = folder + "/bench_amf_zipped.amf";
  const std::string qmoPath = folder + "/bench_amf_output.qmo";

  const size_t triangles = WriteAmf(amfPath, side);
  if (triangles == 0) {
    std::fprintf(stderr, "cannot write %s\n", amfPath.c_str());
    return 1;
  }
  std::printf("AMF of %zu triangles in %d volumes, peak before reading %.0f MiB\n", triangles, kVolumes, PeakMiB());
  int status = 0;
  if (mode == "tree") {
    double t = Now();
    const Xml_E root = LoadXml(amfPath);
    Stage("LoadXml", Now() - t);
    std::printf("    peak %.0f MiB\n", PeakMiB());
    t = Now();
    const GonsA parts = AMF_ToGonsA(root);
    Stage("AMF_ToGonsA", Now() - t);
    std::printf("    peak %.0f MiB\n", PeakMiB());
  } else if (mode == "compact") {
    double t = Now();
    const Text text = ReadTextFile(amfPath);
    Stage("ReadTextFile", Now() - t);
    t = Now();
    const GonsA parts = AMF_CompactToGonsA(text);
    Stage("AMF_CompactToGonsA", Now() - t);
    std::printf("    peak %.0f MiB\n", PeakMiB());
  } else {
    const double plain = Convert("plain AMF", amfPath, qmoPath);
    const double zipped = WriteZip(amfPath, zipPath) ? Convert("compressed AMF", zipPath, qmoPath) : -1;
    if (plain < 0 || zipped < 0) status = 1;
    std::printf("compressed - plain: %.3f s\n", zipped - plain);
  }
  std::remove(amfPath.c_str());
  std::remove(zipPath.c_str());
  return status;
}
