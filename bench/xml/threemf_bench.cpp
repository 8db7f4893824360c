// Figures for a whole 3MF conversion: a generated package of about a million
// triangles (one object: a rolling height field whose colour changes every
// 100 triangles through a colour group of eight colours) is unpacked, read,
// packed, given normals at 30 degrees, packed again and written as ".qmo" OBJ
// text with its page. The reader's halves (the XML tree of the model part,
// the tree to parts) are timed first on their own. Peak memory is the
// process's maximum resident size.
//
// Usage: bench_threemf [triangles] [folder for the files]
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "bench/support/bench_clock.h"
#include "bench/support/conversion_stages.h"
#include "meshpage/readers_xml/threemf.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/support/read_file.h"

namespace {

using bench::Now;
using bench::PeakMiB;
using bench::Stage;

// side x side quads, two triangles each, as a model part's text.
std::string ModelText(int side) {
  const int points = side + 1;
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" xml:lang=\"en-US\" "
      "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\" "
      "xmlns:m=\"http://schemas.microsoft.com/3dmanufacturing/material/2015/02\">\n<resources>\n"
      "<m:colorgroup id=\"2\">";
  const char* colors[] = {"#E0B050", "#50A0E0", "#C04040", "#40C040", "#A0A0A0", "#303080", "#F0F0F0", "#806020"};
  for (const char* c : colors) out += std::string("<m:color color=\"") + c + "\"/>";
  out += "</m:colorgroup>\n<object id=\"1\" type=\"model\">\n<mesh>\n<vertices>\n";
  char line[160];
  for (int y = 0; y < points; ++y) {
    for (int x = 0; x < points; ++x) {
      const double z = 3 * std::sin(x * 0.05) * std::cos(y * 0.07);
      std::snprintf(line, sizeof line, "<vertex x=\"%.4f\" y=\"%.4f\" z=\"%.5f\"/>\n", x * 0.5, y * 0.5, z);
      out += line;
    }
  }
  out += "</vertices>\n<triangles>\n";
  size_t t = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int a = y * points + x, b = a + 1, c = a + points + 1, d = a + points;
      for (int half = 0; half < 2; ++half, ++t) {
        std::snprintf(line, sizeof line, "<triangle v1=\"%d\" v2=\"%d\" v3=\"%d\" pid=\"2\" p1=\"%zu\"/>\n", a,
                      half ? c : b, half ? d : c, (t / 100) % 8);
        out += line;
      }
    }
  }
  out += "</triangles>\n</mesh>\n</object>\n</resources>\n<build>\n<item objectid=\"1\"/>\n</build>\n</model>\n";
  return out;
}

bool WritePackage(const std::string& path, const std::string& model) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return false;
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types><Default Extension=\"model\" "
      "ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/></Types>\n";
  auto add = [&](const char* name, const std::string& bytes) {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    return source && zip_file_add(zip, name, source, ZIP_FL_OVERWRITE) >= 0;
  };
  const bool added = add("[Content_Types].xml", types) && add("3D/3dmodel.model", model);
  return zip_close(zip) == 0 && added;
}

}  // namespace

int main(int argc, char** argv) {
  const double wanted = argc > 1 ? std::atof(argv[1]) : 1e6;
  const std::string folder = argc > 2 ? argv[2] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  const int side = static_cast<int>(std::sqrt(wanted / 2) + 0.5);
  setenv("TMPDIR", folder.c_str(), 1);
  setenv("TARNWELL_COMMON_DOCUMENTS", folder.c_str(), 1);
  const std::string packagePath = folder + "/bench_threemf_input.3mf";
  const std::string modelPath = folder + "/bench_threemf_input.model";
  const std::string qmoPath = folder + "/bench_threemf_output.qmo";

  double megabytes = 0;
  {
    const std::string model = ModelText(side);
    megabytes = model.size() / 1e6;
    std::FILE* f = std::fopen(modelPath.c_str(), "wb");
    const bool written = f && std::fwrite(model.data(), 1, model.size(), f) == model.size();
    if (f) std::fclose(f);
    if (!written || !WritePackage(packagePath, model)) {
      std::fprintf(stderr, "cannot write %s\n", packagePath.c_str());
      return 1;
    }
  }
  const size_t triangles = size_t(side) * side * 2;
  std::printf("3MF of %zu triangles (model part %.1f MB), peak before reading %.0f MiB\n", triangles, megabytes,
              PeakMiB());

  // The reader's two halves on the bare model part, then the package as the driver reads it.
  double t = Now();
  {
    const Xml_E root = LoadXml(modelPath);
    Stage("  LoadXml", Now() - t);
    std::printf("    peak %.0f MiB\n", PeakMiB());
    t = Now();
    const GonsA parts = ThreeMF_TreeToGonsA(root);
    Stage("  ThreeMF_TreeToGonsA", Now() - t);
    std::printf("    %zu parts; peak %.0f MiB\n", parts.size(), PeakMiB());
  }
  std::remove(modelPath.c_str());
  const double start = Now();
  t = Now();
  GonsA model = testsupport::ReadFile(ThreeMF_ToGonsA, packagePath);
  Stage("read (ThreeMF_ToGonsA, unpacking)", Now() - t);
  if (model.empty()) {
    std::fprintf(stderr, "nothing read\n");
    return 1;
  }
  size_t faces = 0;
  for (const Gons& part : model) faces += part.faces.size();
  std::printf("    %zu parts, %zu faces after reading\n", model.size(), faces);
  const bool ok = bench::RunConversionStages(std::move(model), qmoPath, start);
  std::remove(packagePath.c_str());
  // The unpacked package stays where the reader put it; the bench clears it.
  std::filesystem::remove_all(folder + "/Tarnwell.tmp/bench_threemf/zip_func/bench_threemf_input.3mf");
  return ok ? 0 : 1;
}
