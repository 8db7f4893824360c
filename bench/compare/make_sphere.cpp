// Writes one UV sphere of about the asked number of triangles in every form
// compare.sh races: binary STL, OBJ, ASCII PLY, COLLADA, X3D, 3DS, 3MF, AMF,
// VRML 2, AC3D and Metasequoia, each shaped as common exporters write it (a
// shared vertex list and indexed triangles; 3DS in objects of at most 65535
// points and faces, as the format's 16-bit counts demand). Used by compare.sh
// to race meshpage against another converter on the same files.
//
// Usage: bench_make_sphere TRIANGLES FOLDER
//   writes FOLDER/sphere.{stl,obj,ply,dae,x3d,3ds,3mf,amf,wrl,ac,mqo}
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zip.h>

namespace {

// A point of the sphere in single precision, the width the STL and 3DS records store, so every
// other form prints the same rounded coordinates.
struct P {
  float x, y, z;
};

// The shared vertex list and flat index list that every writer below walks; index 0 is the north
// pole, the last index the south pole, and the rings lie between them.
struct Sphere {
  std::vector<P> points;
  std::vector<uint32_t> corners;  // three per triangle
};

// slices around the axis, rings between the poles; the poles are points of their own.
Sphere MakeSphere(long triangles) {
  // About sqrt(triangles) slices and enough rings for 2 * slices * (rings - 1) triangles; for 1000
  // asked, slices is 32 and rings is 15 + 1 = 16, giving 960 triangles and 482 points, so the
  // count made is near but not always equal to the one asked.
  const int slices = std::max(3, static_cast<int>(std::lround(std::sqrt(triangles))));
  // At least two rings, so that at least one ring of points lies between the poles; for 8 asked,
  // slices is 3 and rings is 2, giving 6 triangles over 5 points.
  const int rings = std::max(2, static_cast<int>(triangles / (2 * slices)) + 1);
  const double pi = std::acos(-1.0);
  Sphere s;
  s.points.push_back({0, 0, 1});
  for (int r = 1; r < rings; ++r) {
    // Ring r sits at polar angle pi * r / rings, so rings 1 to rings - 1 stay strictly between the
    // poles, which are added as points of their own.
    const double t = pi * r / rings;
    for (int k = 0; k < slices; ++k) {
      const double a = 2 * pi * k / slices;
      s.points.push_back({static_cast<float>(std::sin(t) * std::cos(a)),
                          static_cast<float>(std::sin(t) * std::sin(a)), static_cast<float>(std::cos(t))});
    }
  }
  s.points.push_back({0, 0, -1});
  const uint32_t south = static_cast<uint32_t>(s.points.size() - 1);
  // Index of slice k on ring r; the k % slices wraps k == slices back to slice 0, which closes
  // each ring without a duplicated seam point.
  auto at = [&](int r, int k) { return static_cast<uint32_t>(1 + (r - 1) * slices + (k % slices)); };
  auto tri = [&](uint32_t a, uint32_t b, uint32_t c) { s.corners.insert(s.corners.end(), {a, b, c}); };
  // The north cap: one triangle per slice from the pole to two neighbours on the first ring.
  for (int k = 0; k < slices; ++k) tri(0, at(1, k), at(1, k + 1));
  // Each band between ring r and ring r + 1 is split into two triangles per slice.
  for (int r = 1; r + 1 < rings; ++r)
    for (int k = 0; k < slices; ++k) {
      tri(at(r, k), at(r + 1, k), at(r + 1, k + 1));
      tri(at(r, k), at(r + 1, k + 1), at(r, k + 1));
    }
  // The south cap, with its last two corners swapped against the north cap's order.
  for (int k = 0; k < slices; ++k) tri(south, at(rings - 1, k + 1), at(rings - 1, k));
  return s;
}

bool WriteStl(const std::string& path, const Sphere& s) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  char head[80] = "sphere";
  // The 80-byte header is "sphere" followed by zeros, since the rest of the array is
  // zero-initialised.
  std::fwrite(head, 1, 80, f);
  // The triangle count follows the header as a 32-bit integer in the host's byte order, as do all
  // floats below.
  const uint32_t n = static_cast<uint32_t>(s.corners.size() / 3);
  std::fwrite(&n, 4, 1, f);
  for (size_t i = 0; i < s.corners.size(); i += 3) {
    const P& a = s.points[s.corners[i]];
    const P& b = s.points[s.corners[i + 1]];
    const P& c = s.points[s.corners[i + 2]];
    // Each record is 12 floats (the normal, then three corners) and a 16-bit attribute, 50 bytes
    // in all.
    float rec[12] = {0, 0, 0, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // The normal is the cross product of the edges a->b and a->c, so its direction follows the
    // corner order MakeSphere gave.
    rec[0] = uy * vz - uz * vy;
    rec[1] = uz * vx - ux * vz;
    rec[2] = ux * vy - uy * vx;
    const float len = std::sqrt(rec[0] * rec[0] + rec[1] * rec[1] + rec[2] * rec[2]);
    // A zero-length cross product (a degenerate triangle) leaves the normal as zeros instead of
    // dividing by zero.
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
  // The header carries the vertex and face counts, so both must match the loops that follow.
  std::fprintf(f,
               "ply\nformat ascii 1.0\nelement vertex %zu\nproperty float x\nproperty float y\n"
               "property float z\nelement face %zu\nproperty list uchar int vertex_indices\nend_header\n",
               s.points.size(), s.corners.size() / 3);
  for (const P& p : s.points) std::fprintf(f, "%.6g %.6g %.6g\n", p.x, p.y, p.z);
  for (size_t i = 0; i < s.corners.size(); i += 3)
    std::fprintf(f, "3 %u %u %u\n", s.corners[i], s.corners[i + 1], s.corners[i + 2]);
  return std::fclose(f) == 0;
}


// A file written through stdio with a large buffer; Close says whether every write went.
class Out {
 public:
  explicit Out(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
    // A 1 MiB fully buffered stream, since the text writers issue one small fprintf per point or
    // triangle.
    if (f_) std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
  }
  ~Out() {
    // Reached only when Close was not called (an early return), and then any close error is lost.
    if (f_) std::fclose(f_);
  }
  explicit operator bool() const { return f_ != nullptr; }
  std::FILE* get() const { return f_; }
  // False when the file never opened, when the stream has its error flag from an earlier write, or
  // when the final flush in fclose fails; f_ is cleared either way so the destructor does not
  // close it twice.
  bool Close() {
    const bool ok = f_ && !std::ferror(f_) && std::fclose(f_) == 0;
    f_ = nullptr;
    return ok;
  }

 private:
  std::FILE* f_;
};

bool WriteCollada(const std::string& path, const Sphere& s) {
  Out o(path);
  if (!o) return false;
  std::FILE* f = o.get();
  const size_t tris = s.corners.size() / 3;
  // The float_array count is three numbers per point, while the accessor below counts whole
  // points.
  std::fprintf(f,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
               "  <asset>\n    <unit name=\"meter\" meter=\"1\"/>\n    <up_axis>Z_UP</up_axis>\n  </asset>\n"
               "  <library_effects>\n    <effect id=\"grey-fx\">\n      <profile_COMMON>\n"
               "        <technique sid=\"common\">\n          <phong>\n"
               "            <diffuse><color>0.6 0.6 0.6 1</color></diffuse>\n"
               "          </phong>\n        </technique>\n      </profile_COMMON>\n    </effect>\n"
               "  </library_effects>\n"
               "  <library_materials>\n    <material id=\"grey\" name=\"grey\">\n"
               "      <instance_effect url=\"#grey-fx\"/>\n    </material>\n  </library_materials>\n"
               "  <library_geometries>\n    <geometry id=\"sphere\" name=\"sphere\">\n      <mesh>\n"
               "        <source id=\"sphere-positions\">\n"
               "          <float_array id=\"sphere-positions-array\" count=\"%zu\">",
               s.points.size() * 3);
  // Positions are separated by newlines inside the array, which XML whitespace allows as well as
  // spaces.
  for (const P& p : s.points) std::fprintf(f, "%.6g %.6g %.6g\n", p.x, p.y, p.z);
  std::fprintf(f,
               "</float_array>\n"
               "          <technique_common>\n"
               "            <accessor source=\"#sphere-positions-array\" count=\"%zu\" stride=\"3\">\n"
               "              <param name=\"X\" type=\"float\"/>\n              <param name=\"Y\" type=\"float\"/>\n"
               "              <param name=\"Z\" type=\"float\"/>\n            </accessor>\n"
               "          </technique_common>\n        </source>\n"
               "        <vertices id=\"sphere-vertices\">\n"
               "          <input semantic=\"POSITION\" source=\"#sphere-positions\"/>\n        </vertices>\n"
               "        <triangles count=\"%zu\" material=\"grey\">\n"
               "          <input semantic=\"VERTEX\" source=\"#sphere-vertices\" offset=\"0\"/>\n          <p>",
               s.points.size(), tris);
  for (size_t i = 0; i < s.corners.size(); i += 3)
    std::fprintf(f, "%u %u %u\n", s.corners[i], s.corners[i + 1], s.corners[i + 2]);
  std::fprintf(f,
               "</p>\n        </triangles>\n      </mesh>\n    </geometry>\n  </library_geometries>\n"
               "  <library_visual_scenes>\n    <visual_scene id=\"scene\">\n      <node id=\"node\" name=\"sphere\">\n"
               "        <matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>\n"
               "        <instance_geometry url=\"#sphere\">\n          <bind_material>\n"
               "            <technique_common>\n"
               "              <instance_material symbol=\"grey\" target=\"#grey\"/>\n"
               "            </technique_common>\n          </bind_material>\n        </instance_geometry>\n"
               "      </node>\n    </visual_scene>\n  </library_visual_scenes>\n"
               "  <scene>\n    <instance_visual_scene url=\"#scene\"/>\n  </scene>\n</COLLADA>\n");
  return o.Close();
}

bool WriteX3d(const std::string& path, const Sphere& s) {
  Out o(path);
  if (!o) return false;
  std::FILE* f = o.get();
  std::fprintf(f,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<X3D profile=\"Interchange\" version=\"3.3\">\n  <Scene>\n    <Shape>\n"
               "      <Appearance>\n        <Material diffuseColor=\"0.6 0.6 0.6\"/>\n      </Appearance>\n"
               "      <IndexedFaceSet coordIndex=\"");
  // Each face in coordIndex ends with -1; the indices are written before the points they refer to,
  // inside one attribute each.
  for (size_t i = 0; i < s.corners.size(); i += 3)
    std::fprintf(f, "%u %u %u -1\n", s.corners[i], s.corners[i + 1], s.corners[i + 2]);
  std::fprintf(f, "\">\n        <Coordinate point=\"");
  for (const P& p : s.points) std::fprintf(f, "%.6g %.6g %.6g\n", p.x, p.y, p.z);
  std::fprintf(f, "\"/>\n      </IndexedFaceSet>\n    </Shape>\n  </Scene>\n</X3D>\n");
  return o.Close();
}

bool WriteVrml2(const std::string& path, const Sphere& s) {
  Out o(path);
  if (!o) return false;
  std::FILE* f = o.get();
  std::fprintf(f,
               "#VRML V2.0 utf8\n"
               "Shape {\n  appearance Appearance { material Material { diffuseColor 0.6 0.6 0.6 } }\n"
               "  geometry IndexedFaceSet {\n    coord Coordinate {\n      point [\n");
  // The same -1 terminated index form as X3D, here as comma-separated VRML lists.
  for (const P& p : s.points) std::fprintf(f, "        %.6g %.6g %.6g,\n", p.x, p.y, p.z);
  std::fprintf(f, "      ]\n    }\n    coordIndex [\n");
  for (size_t i = 0; i < s.corners.size(); i += 3)
    std::fprintf(f, "      %u, %u, %u, -1,\n", s.corners[i], s.corners[i + 1], s.corners[i + 2]);
  std::fprintf(f, "    ]\n  }\n}\n");
  return o.Close();
}

bool WriteAc3d(const std::string& path, const Sphere& s) {
  Out o(path);
  if (!o) return false;
  std::FILE* f = o.get();
  // One material and a world object with a single poly child, whose own kids count of 0 closes the
  // file.
  std::fprintf(f,
               "AC3Db\n"
               "MATERIAL \"grey\" rgb 0.6 0.6 0.6  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0\n"
               "OBJECT world\nkids 1\nOBJECT poly\nname \"sphere\"\nnumvert %zu\n",
               s.points.size());
  for (const P& p : s.points) std::fprintf(f, "%.6g %.6g %.6g\n", p.x, p.y, p.z);
  std::fprintf(f, "numsurf %zu\n", s.corners.size() / 3);
  // Each reference line is a vertex index followed by texture coordinates of 0 0, and mat 0
  // selects the one MATERIAL line.
  for (size_t i = 0; i < s.corners.size(); i += 3)
    std::fprintf(f, "SURF 0x10\nmat 0\nrefs 3\n%u 0 0\n%u 0 0\n%u 0 0\n", s.corners[i], s.corners[i + 1],
                 s.corners[i + 2]);
  std::fprintf(f, "kids 0\n");
  return o.Close();
}

bool WriteMqo(const std::string& path, const Sphere& s) {
  Out o(path);
  if (!o) return false;
  std::FILE* f = o.get();
  std::fprintf(f,
               "Metasequoia Document\nFormat Text Ver 1.0\n\n"
               "Material 1 {\n\t\"grey\" col(0.600 0.600 0.600 1.000) dif(0.800) amb(0.600) emi(0.000) "
               "spc(0.000) power(5.00)\n}\n"
               "Object \"sphere\" {\n\tvisible 15\n\tlocking 0\n\tshading 1\n\tfacet 59.5\n"
               "\tcolor 0.898 0.498 0.698\n\tcolor_type 0\n\tvertex %zu {\n",
               s.points.size());
  // Four decimals here, where the other text forms use %.6g.
  for (const P& p : s.points) std::fprintf(f, "\t\t%.4f %.4f %.4f\n", p.x, p.y, p.z);
  std::fprintf(f, "\t}\n\tface %zu {\n", s.corners.size() / 3);
  for (size_t i = 0; i < s.corners.size(); i += 3)
    std::fprintf(f, "\t\t3 V(%u %u %u) M(0)\n", s.corners[i], s.corners[i + 1], s.corners[i + 2]);
  std::fprintf(f, "\t}\n}\nEof\n");
  return o.Close();
}

// AMF's model text: a vertex or triangle element per entry.
void AmfText(std::FILE* f, const Sphere& s) {
  std::fprintf(f,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<amf unit=\"millimeter\" version=\"1.1\">\n"
               "  <object id=\"0\">\n    <mesh>\n      <vertices>\n");
  for (const P& p : s.points)
    std::fprintf(f,
                 "        <vertex><coordinates><x>%.6g</x><y>%.6g</y><z>%.6g</z></coordinates></vertex>\n",
                 p.x, p.y, p.z);
  std::fprintf(f, "      </vertices>\n      <volume>\n");
  // Triangle corners are 0-based indices into the vertices list in the order they were written.
  for (size_t i = 0; i < s.corners.size(); i += 3)
    std::fprintf(f, "        <triangle><v1>%u</v1><v2>%u</v2><v3>%u</v3></triangle>\n", s.corners[i],
                 s.corners[i + 1], s.corners[i + 2]);
  std::fprintf(f, "      </volume>\n    </mesh>\n  </object>\n</amf>\n");
}

bool WriteAmf(const std::string& path, const Sphere& s) {
  Out o(path);
  if (!o) return false;
  AmfText(o.get(), s);
  return o.Close();
}

// 3MF's model part, as text.
std::string ThreeMfModel(const Sphere& s) {
  // The whole model part is built as one string because it is handed to the zip archive as a
  // memory buffer.
  std::string t =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<model unit=\"millimeter\" xml:lang=\"en-US\" "
      "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
      "  <resources>\n    <object id=\"1\" type=\"model\">\n      <mesh>\n        <vertices>\n";
  // Each formatted line must fit in 160 bytes, or snprintf cuts it short.
  char line[160];
  for (const P& p : s.points) {
    std::snprintf(line, sizeof line, "          <vertex x=\"%.6g\" y=\"%.6g\" z=\"%.6g\" />\n", p.x, p.y, p.z);
    t += line;
  }
  t += "        </vertices>\n        <triangles>\n";
  for (size_t i = 0; i < s.corners.size(); i += 3) {
    std::snprintf(line, sizeof line, "          <triangle v1=\"%u\" v2=\"%u\" v3=\"%u\" />\n", s.corners[i],
                  s.corners[i + 1], s.corners[i + 2]);
    t += line;
  }
  t += "        </triangles>\n      </mesh>\n    </object>\n  </resources>\n"
       "  <build>\n    <item objectid=\"1\" />\n  </build>\n</model>\n";
  return t;
}

bool AddZipText(zip_t* z, const char* name, const std::string& text) {
  // With the free flag 0, libzip does not take the text, and the archive reads the buffer only
  // when it is closed, so `text` must outlive zip_close.
  zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
  if (!src) return false;
  // A source that could not be added still belongs to the caller and is freed here; once added,
  // the archive owns it.
  if (zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) {
    zip_source_free(src);
    return false;
  }
  return true;
}

// A 3MF package: content types, the package relation and the deflated model part.
bool Write3mf(const std::string& path, const Sphere& s) {
  // Any older file is removed before the archive is created, and ZIP_TRUNCATE also empties what is
  // there.
  std::remove(path.c_str());
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) return false;
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>"
      "</Types>\n";
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
      "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>\n";
  const std::string model = ThreeMfModel(s);
  // The && chain stops at the first failed entry, and zip_discard then drops the archive without
  // writing it.
  const bool ok = AddZipText(z, "[Content_Types].xml", types) && AddZipText(z, "_rels/.rels", rels) &&
                  AddZipText(z, "3D/3dmodel.model", model);
  if (!ok) {
    zip_discard(z);
    return false;
  }
  return zip_close(z) == 0;
}

// 3DS chunks: id, then the length of the whole chunk.
class Chunks {
 public:
  // Writes the id and a zero length placeholder, returning the chunk's start offset for Close to
  // patch.
  size_t Open(uint16_t id) {
    const size_t at = b_.size();
    U16(id);
    U32(0);
    return at;
  }
  void Close(size_t at) {
    // The length counts the whole chunk from its id, the 6 header bytes included; a chunk holding
    // one U32 has length 10. Inner chunks must be closed before the chunks that hold them.
    const uint32_t n = static_cast<uint32_t>(b_.size() - at);
    std::memcpy(&b_[at + 2], &n, 4);
  }
  void U16(uint16_t v) { Put(&v, 2); }
  void U32(uint32_t v) { Put(&v, 4); }
  void F32(float v) { Put(&v, 4); }
  // Strings are stored with their terminating zero.
  void Str(const char* z) { Put(z, std::strlen(z) + 1); }
  void Put(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
  }
  const std::vector<uint8_t>& Bytes() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// The sphere in 3DS objects of at most 65535 points and faces each (the
// format counts both in 16 bits), one material.
bool Write3ds(const std::string& path, const Sphere& s) {
  Chunks c;
  // The whole file is built in memory, since each chunk's length is only known once its contents
  // are written.
  const size_t main = c.Open(0x4D4D);
  const size_t version = c.Open(0x0002);
  c.U32(3);
  c.Close(version);
  const size_t edit = c.Open(0x3D3D);
  const size_t mat = c.Open(0xAFFF);
  const size_t matName = c.Open(0xA000);
  c.Str("grey");
  c.Close(matName);
  const size_t diffuse = c.Open(0xA020);
  const size_t rgb = c.Open(0x0011);
  // 153 is 0.6 of 255, the same grey the other forms give as 0.6.
  const uint8_t grey[3] = {153, 153, 153};
  c.Put(grey, 3);
  c.Close(rgb);
  c.Close(diffuse);
  c.Close(mat);
  const size_t faces = s.corners.size() / 3;
  size_t face = 0;
  // Each pass makes one object, starting at the first face the last pass did not take, until every
  // face is placed.
  for (int part = 0; face < faces; ++part) {
    // Faces in order until 65535 faces or 65535 distinct points.
    std::vector<int32_t> local(s.points.size(), -1);
    std::vector<uint32_t> points;
    std::vector<uint16_t> tri;
    for (; face < faces && tri.size() / 3 < 65535; ++face) {
      int fresh = 0;
      // Counts corners whose points this object does not hold yet, so a face that would push the
      // object past 65535 points is left for the next one.
      for (int k = 0; k < 3; ++k) fresh += local[s.corners[face * 3 + k]] < 0;
      // The first face of an object adds at most 3 points, so every object takes at least one face
      // and the outer loop ends.
      if (points.size() + fresh > 65535) break;
      for (int k = 0; k < 3; ++k) {
        int32_t& l = local[s.corners[face * 3 + k]];
        if (l < 0) {
          l = static_cast<int32_t>(points.size());
          points.push_back(s.corners[face * 3 + k]);
        }
        tri.push_back(static_cast<uint16_t>(l));
      }
    }
    char name[32];
    std::snprintf(name, sizeof name, "sphere%d", part);
    const size_t object = c.Open(0x4000);
    c.Str(name);
    const size_t mesh = c.Open(0x4100);
    const size_t vertices = c.Open(0x4110);
    // Both counts fit 16 bits because the face loop stops at 65535 points and 65535 faces.
    c.U16(static_cast<uint16_t>(points.size()));
    for (uint32_t p : points) {
      c.F32(s.points[p].x);
      c.F32(s.points[p].y);
      c.F32(s.points[p].z);
    }
    c.Close(vertices);
    const size_t faceList = c.Open(0x4120);
    const uint16_t n = static_cast<uint16_t>(tri.size() / 3);
    c.U16(n);
    for (size_t i = 0; i < tri.size(); i += 3) {
      c.U16(tri[i]);
      c.U16(tri[i + 1]);
      c.U16(tri[i + 2]);
      c.U16(7);
    }
    // The material's face list, nested inside the face chunk and so closed before it, names all n
    // faces of this object in order.
    const size_t group = c.Open(0x4130);
    c.Str("grey");
    c.U16(n);
    for (uint16_t i = 0; i < n; ++i) c.U16(i);
    c.Close(group);
    c.Close(faceList);
    const size_t local_ = c.Open(0x4160);
    // An identity 3x3 axis block followed by a zero origin, so the points keep their places.
    const float axes[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    c.Put(axes, sizeof axes);
    c.Close(local_);
    c.Close(mesh);
    c.Close(object);
  }
  c.Close(edit);
  c.Close(main);
  Out o(path);
  if (!o) return false;
  // Write errors are not checked here; Close reports them through the stream's error flag.
  std::fwrite(c.Bytes().data(), 1, c.Bytes().size(), o.get());
  return o.Close();
}
}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 for wrong use, 1 when a file cannot be written.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TRIANGLES FOLDER\n", argv[0]);
    return 2;
  }
  const long triangles = std::atol(argv[1]);
  // Below 8 asked would still give at least 3 slices and 2 rings; the upper bound keeps the
  // in-memory lists and files in check.
  if (triangles < 8 || triangles > 100000000) {
    std::fprintf(stderr, "triangles: 8 to 100000000\n");
    return 2;
  }
  const std::string folder = argv[2];
  const Sphere s = MakeSphere(triangles);
  // The chain stops at the first writer that fails, so later forms are not written and the folder
  // may hold only some of the files.
  const bool ok = WriteStl(folder + "/sphere.stl", s) && WriteObj(folder + "/sphere.obj", s) &&
                  WritePly(folder + "/sphere.ply", s) && WriteCollada(folder + "/sphere.dae", s) &&
                  WriteX3d(folder + "/sphere.x3d", s) && Write3ds(folder + "/sphere.3ds", s) &&
                  Write3mf(folder + "/sphere.3mf", s) && WriteAmf(folder + "/sphere.amf", s) &&
                  WriteVrml2(folder + "/sphere.wrl", s) && WriteAc3d(folder + "/sphere.ac", s) &&
                  WriteMqo(folder + "/sphere.mqo", s);
  if (!ok) {
    std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
    return 1;
  }
  // Reports the counts actually made, which may differ from the number asked, such as 960 for
  // 1000.
  std::printf("%zu triangles, %zu points\n", s.corners.size() / 3, s.points.size());
  return 0;
}
