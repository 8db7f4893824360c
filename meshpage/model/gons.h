// The in-memory model: a GonsA is the list of its parts (Gons); a part joins
// its geometry (GonsGeo) and its material (GonsMtl); a face is a list of
// corners (CornerIdx, in a CornerList). All are plain values: copies are deep, nothing is
// shared between two models. Texts are code page 932.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/model/corner_list.h"
#include "meshpage/model/vectors.h"

using Face = CornerList;
using FaceList = std::vector<Face>;
using Polyline = std::vector<int32_t>;
using PolylineList = std::vector<Polyline>;

class GonsGeo {
 public:
  std::vector<Vec3d> vertices;
  std::vector<Vec3d> normals;
  std::vector<Vec2d> texCoords;
  FaceList faces;
  PolylineList lines;

  // Each setter replaces the whole list by a copy of its argument.
  bool SetVertices(const std::vector<Vec3d>& list);
  bool SetNormals(const std::vector<Vec3d>& list);
  bool SetTexCoords(const std::vector<Vec2d>& list);
  bool SetLines(const PolylineList& list);
  bool SetFaces(const FaceList& list);
  int VertexCount() const { return static_cast<int>(vertices.size()); }
  int FaceCount() const { return static_cast<int>(faces.size()); }
  int NormalCount() const { return static_cast<int>(normals.size()); }
  int LineCount() const { return static_cast<int>(lines.size()); }
  // A copy of the vertices; each out-list that is given (and is not the
  // part's own list) receives a copy of the matching list.
  std::vector<Vec3d> GetAll(FaceList* facesOut = nullptr, PolylineList* linesOut = nullptr,
                            std::vector<Vec3d>* normalsOut = nullptr,
                            std::vector<Vec2d>* texCoordsOut = nullptr) const;
};

class GonsMtl {
 public:
  Text name;
  Text texture;      // texture image path; empty for none
  int32_t color = -1;  // 0x00BBGGRR, -1 for none

  bool Clear();
  bool SetName(const char* text);
  bool SetName(const Text& text);
  bool SetTexture(const char* text);
  bool SetTexture(const Text& text);
  bool SetColor(int32_t value);
  Text GetName() const { return name; }
  Text GetTexture() const { return texture; }
  int32_t GetColor() const { return color; }
  bool Assign(const GonsMtl& other);
  GonsMtl GetMtl() const;
  // name, tab, colour as 8 lower-case hex digits, tab, texture.
  Text ToString() const;
};

constexpr int32_t kDefaultPartColor = 0xC0C0C0;

class Gons : public GonsGeo, public GonsMtl {
 public:
  Gons() { color = kDefaultPartColor; }
};

class GonsA : public std::vector<Gons> {
 public:
  Text name;
  bool modified = false;
  Vec3d spare1, spare2, spare3;  // carried along, never used

  Text GetName() const { return name; }
  bool SetName(const char* text);  // also sets the modified flag
  bool IsModified() const { return modified; }
  bool SetModified(bool value);
};

// A reader's last touch: the model takes the path of the file it was read
// from as its name (the modified flag set).
void NameAfterPath(GonsA& model, const Text& path);

// Bounding box of one part's vertices; (0,0,0)-(0,0,0) without vertices.
Box3d GetBox(const GonsGeo& part);

// Whether a part has anything to draw: faces, polylines or points
// (vertices). A part without any is never kept in a model, so a file of a
// million empty shapes costs nothing per shape.
bool HasDrawing(const GonsGeo& part);
// Whether a part draws something: a face with corners or a polyline with
// points. A part of points alone (or of empty faces) is kept in a model, but
// the scene readers say no transform above it.
bool IsShapeDrawn(const GonsGeo& part);
// Whether a part has vertices or a face with corners: a part whose faces
// name no vertex is kept so that the conversion leaves them out and says so;
// one of empty faces only is not.
bool HasVerticesOrCorners(const GonsGeo& part);
// Readers close a part with this: the part joins the model when it has
// something to draw; returns whether it was kept.
bool KeepPart(GonsA& model, Gons&& part);

// Every face corner names a vertex of the part, and a texture coordinate and
// a normal of the part or none (a negative index); every polyline point names
// a vertex of the part; and every face has at least minCorners corners (the
// conversion asks for 3: a face of fewer is never drawn). One pass over the
// corners, long parts on several threads; nothing is allocated.
bool CornersNameTheirEntries(const GonsGeo& part, size_t minCorners = 0);
