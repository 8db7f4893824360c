// Figures for the XML parser: a generated model document of about 200 MB
// (X3D-like shapes with long number lists in attributes, COLLADA-like
// sources with numbers as element text, comments, a document type
// declaration) is loaded with LoadXml (read, decode, parse) and then parsed
// again from text already in memory. Peak memory is the process's maximum
// resident size right after the load, with the text and the tree alive.
// The document "small" of many small elements (3MF-like vertices and
// triangles) shows the cost per element; run it as a process of its own, as
// freed tree memory stays with the process.
//
// Usage: bench_xml_parser [megabytes] [folder for the files] [model|small]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/bench_clock.h"
#include "lib/files/file_io.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

using bench::Now;
using bench::PeakMiB;

// Numbers that look like exported coordinates.
void PutNumbers(std::string& out, size_t count, unsigned& seed, const char* separator) {
  char buffer[32];
  for (size_t k = 0; k < count; ++k) {
    seed = seed * 1103515245u + 12345u;
    const double v = static_cast<int>((seed >> 8) % 200000) / 1000.0 - 100.0;
    std::snprintf(buffer, sizeof buffer, "%s%.3f", k ? separator : "", v);
    out += buffer;
  }
}

void PutIndices(std::string& out, size_t faces, unsigned& seed) {
  char buffer[48];
  for (size_t k = 0; k < faces; ++k) {
    seed = seed * 1103515245u + 12345u;
    const unsigned a = (seed >> 8) % 200;
    std::snprintf(buffer, sizeof buffer, "%s%u %u %u -1", k ? " " : "", a, (a + 1) % 200, (a + 2) % 200);
    out += buffer;
  }
}

// One shape and one source: about 20 KB and 20 elements.
void PutBlock(std::string& out, size_t n, unsigned& seed) {
  const std::string id = std::to_string(n);
  out += "<Transform DEF=\"T" + id + "\" translation=\"1 2 3\">\n <Shape DEF=\"S" + id + "\">\n  <Appearance>";
  out += "<Material diffuseColor=\"0.8 0.2 0.1\" specularColor=\"0.5 0.5 0.5\"/>";
  out += "<ImageTexture url='\"tex_" + id + ".png\" \"http://example.org/tex_" + id + ".png\"'/></Appearance>\n";
  out += "  <IndexedFaceSet solid=\"false\" coordIndex=\"";
  PutIndices(out, 300, seed);
  out += "\" texCoordIndex=\"";
  PutIndices(out, 300, seed);
  out += "\">\n   <Coordinate point=\"";
  PutNumbers(out, 600, seed, " ");
  out += "\"/>\n   <TextureCoordinate point=\"";
  PutNumbers(out, 400, seed, " ");
  out += "\"/>\n  </IndexedFaceSet>\n </Shape>\n <!-- block " + id + " -->\n</Transform>\n";
  out += "<source id=\"mesh" + id + "-positions\">\n <float_array id=\"mesh" + id + "-array\" count=\"600\">";
  PutNumbers(out, 600, seed, " ");
  out += "</float_array>\n <technique_common>\n  <accessor source=\"#mesh" + id +
         "-array\" count=\"200\" stride=\"3\">\n   <param name=\"X\" type=\"float\"/>"
         "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>\n  </accessor>\n"
         " </technique_common>\n</source>\n";
}

// A document of about `bytes` bytes: head, items from put(out, n) until the
// size is reached, tail. The bytes written; 0 when the file cannot be written.
template <class Put>
size_t WriteDocument(const std::string& path, size_t bytes, const std::string& head, const char* tail, Put put) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::string out = head;
  size_t written = 0;
  for (size_t n = 0; written + out.size() < bytes; ++n) {
    put(out, n);
    if (out.size() > (1 << 20)) {
      written += std::fwrite(out.data(), 1, out.size(), f);
      out.clear();
    }
  }
  out += tail;
  written += std::fwrite(out.data(), 1, out.size(), f);
  return std::fclose(f) == 0 ? written : 0;
}

size_t WriteModelDocument(const std::string& path, size_t bytes) {
  unsigned seed = 1;
  return WriteDocument(path, bytes,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D "
                       "3.2//EN\" \"x3d-3.2.dtd\">\n<X3D profile=\"Immersive\" "
                       "version=\"3.2\">\n<head><meta name=\"generator\" content=\"bench\"/></head>\n<Scene>\n",
                       "</Scene>\n</X3D>\n", [&](std::string& out, size_t n) { PutBlock(out, n, seed); });
}

// Vertices and triangles, one small element each.
size_t WriteSmallElements(const std::string& path, size_t bytes) {
  return WriteDocument(path, bytes,
                       "<?xml version=\"1.0\"?>\n<model unit=\"millimeter\"><resources><object id=\"1\"><mesh>",
                       "</mesh></object></resources></model>\n", [](std::string& out, size_t n) {
                         char buffer[96];
                         std::snprintf(buffer, sizeof buffer, "<vertex x=\"%zu.5\" y=\"%zu.25\" z=\"1.125\"/>\n",
                                       n % 1000, n % 777);
                         out += buffer;
                         std::snprintf(buffer, sizeof buffer, "<triangle v1=\"%zu\" v2=\"%zu\" v3=\"%zu\"/>\n", n,
                                       n + 1, n + 2);
                         out += buffer;
                       });
}

size_t CountElements(const Xml_E& root) {
  size_t count = 0;
  std::vector<const Xml_E*> work{&root};
  while (!work.empty()) {
    const Xml_E* e = work.back();
    work.pop_back();
    ++count;
    for (const Xml_E& c : e->Children()) work.push_back(&c);
  }
  return count;
}

// Loads the file, then parses its text again; prints the figures.
void Measure(const char* what, const std::string& path, size_t bytes) {
  const double mb = bytes / 1e6;
  std::printf("%s: %.1f MB, peak before reading %.0f MiB\n", what, mb, PeakMiB());
  double t = Now();
  size_t elements = 0;
  {
    const Xml_E root = LoadXml(path);
    const double load = Now() - t;
    const double peak = PeakMiB();
    elements = CountElements(root);
    std::printf("  LoadXml (read, decode, parse)   %7.3f s  %6.1f MB/s  root \"%s\", %zu elements\n", load,
                mb / load, root.Name().c_str(), elements);
    std::printf("  peak with text and tree         %7.0f MiB  (%.2f x the file)\n", peak, peak * 1048576 / bytes);
    t = Now();
  }
  std::printf("  tree destroyed                  %7.3f s\n", Now() - t);
  t = Now();
  const Text text = ReadTextFile(path);
  std::printf("  ReadTextFile alone              %7.3f s\n", Now() - t);
  t = Now();
  {
    const Xml_E root = ParseXml(text);
    const double parse = Now() - t;
    std::printf("  ParseXml of the text in memory  %7.3f s  %6.1f MB/s  (%.0f ns per element)\n", parse, mb / parse,
                parse * 1e9 / static_cast<double>(elements));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 200;
  const std::string folder = argc > 2 ? argv[2] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  setenv("TMPDIR", folder.c_str(), 1);
  setenv("TARNWELL_COMMON_DOCUMENTS", folder.c_str(), 1);
  const bool small = argc > 3 && std::string(argv[3]) == "small";
  const std::string path = folder + "/bench_xml_parser.xml";
  const size_t size = static_cast<size_t>(megabytes * 1e6);
  const size_t bytes = small ? WriteSmallElements(path, size) : WriteModelDocument(path, size);
  if (bytes == 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  Measure(small ? "small elements" : "model document", path, bytes);
  std::remove(path.c_str());
  return 0;
}
