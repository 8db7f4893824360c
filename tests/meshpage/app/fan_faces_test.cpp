// Concave faces through every reader that reads polygons, down to the
// ".qmo" the page loads: the page draws each face as the fan from its first
// corner, so those fans must cover each face exactly (their area is the
// face's, none turns against it), and a convex face is written as it came.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "meshpage/model/vectors.h"
#include "tests/support/meshpage/plane_shapes.h"
#include "tests/support/meshpage/prompt_session.h"
#include "tests/support/whole_file.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PlaneShape;

// The shapes stand in a plane tilted against every axis.
const Vec3d kOrigin(5, -2, 7), kU(0.8, 0.36, -0.48), kV(0, 0.8, 0.6);

std::vector<Vec3d> Corners3(const PlaneShape& shape) {
  std::vector<Vec3d> out;
  for (const auto& [x, y] : shape.corners) out.push_back(kOrigin + kU * x + kV * y);
  return out;
}

std::string Number(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

std::string Joined(const std::vector<Vec3d>& points, const char* between) {
  std::string out;
  for (size_t i = 0; i < points.size(); ++i)
    out += (i ? between : "") + Number(points[i].x) + " " + Number(points[i].y) + " " + Number(points[i].z);
  return out;
}

std::string Indices(size_t n, const char* last = "") {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i ? " " : "") + std::to_string(i);
  return out + last;
}

// The shape as one face in a file of each format that reads polygons.
struct Format {
  const char* extension;
  std::function<std::string(const std::vector<Vec3d>&)> file;
};

const Format kFormats[] = {
    {"obj",
     [](const std::vector<Vec3d>& p) {
       std::string text;
       for (const Vec3d& v : p) text += "v " + Joined({v}, "") + "\n";
       text += "f";
       for (size_t i = 1; i <= p.size(); ++i) text += " " + std::to_string(i);
       return text + "\n";
     }},
    {"wrl",
     [](const std::vector<Vec3d>& p) {
       return "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ " + Joined(p, ", ") +
              " ] } coordIndex [ " + Indices(p.size(), " -1") + " ] } }\n";
     }},
    {"x3d",
     [](const std::vector<Vec3d>& p) {
       return "<?xml version='1.0'?><X3D><Scene><Shape><IndexedFaceSet coordIndex='" + Indices(p.size(), " -1") +
              "'><Coordinate point='" + Joined(p, ", ") + "'/></IndexedFaceSet></Shape></Scene></X3D>\n";
     }},
    {"ac",
     [](const std::vector<Vec3d>& p) {
       std::string refs;
       for (size_t i = 0; i < p.size(); ++i) refs += std::to_string(i) + " 0 0\n";
       return "AC3Db\nMATERIAL \"m\" rgb 1 1 1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0\n"
              "OBJECT world\nkids 1\nOBJECT poly\nname \"shape\"\nnumvert " +
              std::to_string(p.size()) + "\n" + Joined(p, "\n") + "\nnumsurf 1\nSURF 0x10\nmat 0\nrefs " +
              std::to_string(p.size()) + "\n" + refs + "kids 0\n";
     }},
    {"ply",
     [](const std::vector<Vec3d>& p) {
       return "ply\nformat ascii 1.0\nelement vertex " + std::to_string(p.size()) +
              "\nproperty double x\nproperty double y\nproperty double z\nelement face 1\n"
              "property list uchar int vertex_indices\nend_header\n" +
              Joined(p, "\n") + "\n" + std::to_string(p.size()) + " " + Indices(p.size()) + "\n";
     }},
    {"mqo",
     [](const std::vector<Vec3d>& p) {
       return "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nObject \"shape\" {\r\n\tvertex " +
              std::to_string(p.size()) + " {\r\n\t\t" + Joined(p, "\r\n\t\t") + "\r\n\t}\r\n\tface 1 {\r\n\t\t" +
              std::to_string(p.size()) + " V(" + Indices(p.size()) + ")\r\n\t}\r\n}\r\nEof\r\n";
     }},
    {"dae",
     [](const std::vector<Vec3d>& p) {
       return "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
              "version=\"1.4.1\"><asset><up_axis>Z_UP</up_axis></asset>"
              "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"p-a\">" +
              Joined(p, " ") +
              "</float_array><technique_common><accessor source=\"#p-a\" stride=\"3\"/></technique_common></source>"
              "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
              "<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><vcount>" +
              std::to_string(p.size()) + "</vcount><p>" + Indices(p.size()) +
              "</p></polylist></mesh></geometry></library_geometries>"
              "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#g\"/></node>"
              "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
     }},
};

// A written model's faces by their corners' positions, and the normal of
// its first corner (a flat face's normal).
struct WrittenFaces {
  std::vector<std::vector<Vec3d>> faces;
  Vec3d normal;
};

WrittenFaces ReadFaces(const fs::path& qmo) {
  std::vector<Vec3d> v, vn;
  WrittenFaces out;
  std::istringstream lines(testsupport::ReadWholeFile(qmo));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "v" || key == "vn") {
      Vec3d p;
      words >> p.x >> p.y >> p.z;
      (key == "v" ? v : vn).push_back(p);
    }
    if (key != "f") continue;
    auto& face = out.faces.emplace_back();
    for (std::string corner; words >> corner;) {
      const size_t slash = corner.find('/');
      face.push_back(v.at(std::stoul(corner.substr(0, slash)) - 1));
      if (out.faces.size() == 1 && face.size() == 1)
        out.normal = vn.at(std::stoul(corner.substr(corner.rfind('/') + 1)) - 1);
    }
  }
  return out;
}

class FanFacesEndToEnd : public testsupport::PromptSession {
 protected:
  // Converts the files in one session; the model written for each, in order.
  std::vector<fs::path> ConvertModels(const std::vector<std::string>& names) {
    const std::vector<fs::path> folders = Convert(names);
    std::vector<fs::path> models;
    for (size_t i = 0; i < folders.size() && i < names.size(); ++i)
      models.push_back(folders[i] / (fs::path(names[i]).stem().string() + ".qmo"));
    return models;
  }
};

TEST_F(FanFacesEndToEnd, EveryPolygonReaderWritesFacesTheirFansCover) {
  const std::vector<PlaneShape> shapes = testsupport::FanShapes();
  for (const Format& format : kFormats) {
    fs::remove_all(scratch_.Join("tmp"));
    std::vector<std::string> names;
    for (size_t s = 0; s < shapes.size(); ++s) {
      names.push_back(std::string(format.extension) + "_shape" + std::to_string(s) + "." + format.extension);
      scratch_.Write(names.back(), format.file(Corners3(shapes[s])));
    }
    const std::vector<fs::path> models = ConvertModels(names);
    ASSERT_EQ(models.size(), shapes.size()) << format.extension;
    // Each reader may scale the model: the convex 9-gon, whose fan covers
    // it as it stands, gives the factor of areas for every shape.
    double scale = 0;
    for (size_t s = shapes.size(); s-- > 0;) {
      const std::string what = std::string(format.extension) + ": " + shapes[s].name;
      const WrittenFaces written = ReadFaces(models[s]);
      ASSERT_FALSE(written.faces.empty()) << what;
      const testsupport::FanCover cover = testsupport::FansOf(written.faces, written.normal.Normalized());
      const double area = testsupport::ShoelaceArea(shapes[s].corners);
      if (shapes[s].convex) {
        // Written as it came: one face of its corners.
        EXPECT_EQ(written.faces.size(), 1u) << what;
        EXPECT_EQ(written.faces[0].size(), shapes[s].corners.size()) << what;
        scale = cover.covered / area;
      }
      EXPECT_NEAR(cover.covered / area, scale, 1e-5 * scale) << what;
      EXPECT_LE(cover.against, 1e-6 * cover.covered) << what;
    }
  }
}

}  // namespace
