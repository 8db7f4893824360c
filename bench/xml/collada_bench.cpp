// Figures for a whole COLLADA conversion: a generated file of about a million
// triangles (four height-field geometries, two as "triangles" and two as
// "polylist", with VERTEX, NORMAL, TEXCOORD and COLOR inputs at offsets 0 to
// 3, each instanced under a node with a matrix and bound to a material) is
// read, with the reader's dumps written and its lines on the error stream,
// then packed, given normals at 30 degrees, packed again and written as
// ".qmo" OBJ text with its page. Peak memory is the process's maximum
// resident size, first taken after the whole conversion. Then the reader
// alone without its dumps, and its halves (the XML tree, the document, the
// conversion to the model). Last, documents of many small libraries of every
// kind (each an image, an effect, a material, a one-triangle geometry, a
// library node and a scene), at two sizes: the reading of the second, twice
// as many, takes about twice as long when libraries join in linear time.
//
// Usage: bench_collada [triangles] [folder for the files]   (the reader's lines go to stderr)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "bench/support/bench_clock.h"
#include "bench/support/conversion_stages.h"
#include "meshpage/readers_xml/collada_document.h"
#include "meshpage/readers_xml/collada_model.h"
#include "meshpage/readers_xml/collada_read.h"
#include "meshpage/readers_xml/model_dump.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/support/read_file.h"

namespace {

using bench::Now;
using bench::PeakMiB;
using bench::Stage;

constexpr int kGeometries = 4;

void WriteSource(std::FILE* f, const char* id, int g, int count, int stride, auto value) {
  std::fprintf(f, "<source id=\"%s%d\"><float_array id=\"%s%d-a\" count=\"%d\">", id, g, id, g, count * stride);
  for (int i = 0; i < count; ++i) {
    value(i);
    if (i % 8 == 7) std::fputc('\n', f);
  }
  std::fprintf(f,
               "</float_array><technique_common><accessor source=\"#%s%d-a\" count=\"%d\" stride=\"%d\"/>"
               "</technique_common></source>\n",
               id, g, count, stride);
}

// One height field of side x side quads, two triangles each.
void WriteGeometry(std::FILE* f, int g, int side) {
  const int points = side + 1;
  const int count = points * points;
  std::fprintf(f, "<geometry id=\"field%d\"><mesh>\n", g);
  auto height = [&](int i) { return 0.3 * std::sin((i % points) * 0.05 + g) * std::cos((i / points) * 0.07); };
  WriteSource(f, "pos", g, count, 3, [&](int i) {
    std::fprintf(f, "%.4f %.4f %.5f ", (i % points) * 0.01, (i / points) * 0.01, height(i));
  });
  WriteSource(f, "nrm", g, count, 3, [&](int i) {
    const double dx = height(i + 1) - height(i), dy = height(i + points) - height(i);
    const double n = std::sqrt(dx * dx + dy * dy + 1e-4);
    std::fprintf(f, "%.5f %.5f %.5f ", -dx / n, -dy / n, 0.01 / n);
  });
  WriteSource(f, "uv", g, count, 2,
              [&](int i) { std::fprintf(f, "%.5f %.5f ", (i % points) / double(side), (i / points) / double(side)); });
  WriteSource(f, "col", g, count, 4, [&](int i) { std::fprintf(f, "%.3f 0.5 0.25 1 ", (i % 7) / 7.0); });
  std::fprintf(f, "<vertices id=\"v%d\"><input semantic=\"POSITION\" source=\"#pos%d\"/></vertices>\n", g, g);
  const bool polylist = g % 2 == 1;
  std::fprintf(f, "<%s material=\"surface\" count=\"%d\">\n", polylist ? "polylist" : "triangles", side * side * 2);
  std::fprintf(f,
               "<input semantic=\"VERTEX\" source=\"#v%d\" offset=\"0\"/>"
               "<input semantic=\"NORMAL\" source=\"#nrm%d\" offset=\"1\"/>"
               "<input semantic=\"TEXCOORD\" source=\"#uv%d\" offset=\"2\" set=\"0\"/>"
               "<input semantic=\"COLOR\" source=\"#col%d\" offset=\"3\" set=\"0\"/>\n",
               g, g, g, g);
  if (polylist) {
    std::fprintf(f, "<vcount>");
    for (int t = 0; t < side * side * 2; ++t) std::fputs(t % 32 == 31 ? "3\n" : "3 ", f);
    std::fprintf(f, "</vcount>\n");
  }
  std::fprintf(f, "<p>");
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int a = y * points + x, b = a + 1, c = a + points + 1, d = a + points;
      for (int v : {a, b, c, a, c, d}) std::fprintf(f, "%d %d %d %d ", v, v, v, v);
    }
    std::fputc('\n', f);
  }
  std::fprintf(f, "</p></%s>\n</mesh></geometry>\n", polylist ? "polylist" : "triangles");
}

// Returns the triangle count (0 when the file cannot be written).
size_t WriteDae(const std::string& path, int side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fprintf(f,
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
               "<asset><unit name=\"centimeter\" meter=\"0.01\"/><up_axis>Z_UP</up_axis></asset>\n"
               "<library_images><image id=\"ground\"><init_from>ground.png</init_from></image></library_images>\n"
               "<library_effects><effect id=\"ground-fx\"><profile_COMMON><newparam sid=\"s\"><surface type=\"2D\">"
               "<init_from>ground</init_from></surface></newparam><technique sid=\"common\"><lambert><diffuse>"
               "<texture texture=\"s\" texcoord=\"uv\"/></diffuse></lambert></technique></profile_COMMON></effect>"
               "</library_effects>\n"
               "<library_materials><material id=\"ground-m\"><instance_effect url=\"#ground-fx\"/></material>"
               "</library_materials>\n<library_geometries>\n");
  for (int g = 0; g < kGeometries; ++g) WriteGeometry(f, g, side);
  std::fprintf(f, "</library_geometries>\n<library_visual_scenes><visual_scene id=\"scene\">\n");
  for (int g = 0; g < kGeometries; ++g)
    std::fprintf(f,
                 "<node id=\"n%d\"><matrix>1 0 0 %d 0 1 0 %d 0 0 1 0 0 0 0 1</matrix>"
                 "<instance_geometry url=\"#field%d\"><bind_material><technique_common>"
                 "<instance_material symbol=\"surface\" target=\"#ground-m\"/></technique_common></bind_material>"
                 "</instance_geometry></node>\n",
                 g, (g % 2) * side, (g / 2) * side, g);
  std::fprintf(f, "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#scene\"/></scene>\n"
                  "</COLLADA>\n");
  return std::fclose(f) == 0 ? size_t(side) * side * 2 * kGeometries : 0;
}

bool SkipDump(const GonsA&, const Text&) { return true; }

// A document of `count` libraries of each kind, one entry each.
std::string ManyLibraries(int count) {
  std::string text = "<?xml version=\"1.0\"?>\n<COLLADA><asset><up_axis>Z_UP</up_axis></asset>\n";
  for (int k = 0; k < count; ++k) {
    const std::string n = std::to_string(k);
    text += "<library_images><image id=\"i" + n + "\"><init_from>i" + n + ".png</init_from></image></library_images>"
            "<library_effects><effect id=\"e" + n + "\"><profile_COMMON><technique><lambert><diffuse><color>1 0 0 1"
            "</color></diffuse></lambert></technique></profile_COMMON></effect></library_effects>"
            "<library_materials><material id=\"m" + n + "\"><instance_effect url=\"#e" + n + "\"/></material>"
            "</library_materials><library_geometries><geometry id=\"g" + n + "\"><mesh><source id=\"p\"><float_array>"
            "0 0 " + n + " 1 0 " + n + " 0 1 " + n + "</float_array><technique_common><accessor stride=\"3\"/>"
            "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
            "<triangles material=\"s\" count=\"1\"><input semantic=\"VERTEX\" offset=\"0\"/><p>0 1 2</p></triangles>"
            "</mesh></geometry></library_geometries><library_nodes><node id=\"l" + n + "\"><node><instance_geometry "
            "url=\"#g" + n + "\"/></node></node></library_nodes><library_visual_scenes><visual_scene id=\"s" + n +
            "\"><node><instance_geometry url=\"#g" + n + "\"><bind_material><technique_common><instance_material "
            "symbol=\"s\" target=\"#m" + n + "\"/></technique_common></bind_material></instance_geometry></node>"
            "</visual_scene></library_visual_scenes>\n";
  }
  return text + "</COLLADA>\n";
}

// Reads a document of many libraries (without its lines and dumps) and
// prints the times of the document and the model.
void TimeManyLibraries(int count) {
  const Xml_E root = ParseXml(ManyLibraries(count));
  std::FILE* quiet = std::fopen("/dev/null", "w");
  std::FILE* previous = DAE_SetErrorStream(quiet);
  double t = Now();
  DAE_Document doc = ReadDaeDocument(root);
  const double read = Now() - t;
  t = Now();
  const GonsA model = to_GonsA(std::move(doc));
  const double converted = Now() - t;
  DAE_SetErrorStream(previous);
  if (quiet) std::fclose(quiet);
  std::printf("  %d libraries of each kind: ReadDaeDocument %.3f s, to_GonsA %.3f s, %zu parts\n", count, read,
              converted, model.size());
}

}  // namespace

int main(int argc, char** argv) {
  const double wanted = argc > 1 ? std::atof(argv[1]) : 1e6;
  const std::string folder = argc > 2 ? argv[2] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  const int side = static_cast<int>(std::sqrt(wanted / 2 / kGeometries) + 0.5);
  setenv("TMPDIR", folder.c_str(), 1);
  setenv("TARNWELL_COMMON_DOCUMENTS", folder.c_str(), 1);
  const std::string daePath = folder + "/bench_collada_input.dae";
  const std::string qmoPath = folder + "/bench_collada_output.qmo";

  const size_t triangles = WriteDae(daePath, side);
  if (triangles == 0) {
    std::fprintf(stderr, "cannot write %s\n", daePath.c_str());
    return 1;
  }
  std::FILE* sized = std::fopen(daePath.c_str(), "rb");
  std::fseek(sized, 0, SEEK_END);
  const double megabytes = std::ftell(sized) / 1e6;
  std::fclose(sized);
  std::printf("COLLADA of %zu triangles in %d geometries (%.1f MB), peak before reading %.0f MiB\n", triangles,
              kGeometries, megabytes, PeakMiB());

  // The whole conversion as the driver runs it, the reader's dumps included.
  const double start = Now();
  double t = Now();
  GonsA model = testsupport::ReadFile(DAE_FileToGonsA, daePath);
  Stage("read (DAE_FileToGonsA, dumps)", Now() - t);
  std::printf("    peak %.0f MiB, %llu dumps written\n", PeakMiB(), static_cast<unsigned long long>(DumpCounter()));
  if (model.empty()) {
    std::fprintf(stderr, "nothing read\n");
    return 1;
  }
  size_t faces = 0;
  for (const Gons& part : model) faces += part.faces.size();
  std::printf("    %zu parts, %zu faces after reading\n", model.size(), faces);
  const bool ok = bench::RunConversionStages(std::move(model), qmoPath, start);

  // The reader without its dumps, then its halves.
  SetDumpWriter(SkipDump);
  t = Now();
  { const GonsA quiet = testsupport::ReadFile(DAE_FileToGonsA, daePath); }
  Stage("read without writing dumps", Now() - t);
  t = Now();
  {
    DAE_Document doc;
    {
      const Xml_E root = LoadXml(daePath);
      Stage("  LoadXml", Now() - t);
      t = Now();
      doc = ReadDaeDocument(root);
      Stage("  ReadDaeDocument", Now() - t);
    }
    t = Now();
    const GonsA parts = to_GonsA(std::move(doc));
    Stage("  to_GonsA", Now() - t);
  }
  std::printf("  peak memory at the end %.0f MiB\n", PeakMiB());
  std::remove(daePath.c_str());
  TimeManyLibraries(20000);
  TimeManyLibraries(40000);
  return ok ? 0 : 1;
}
