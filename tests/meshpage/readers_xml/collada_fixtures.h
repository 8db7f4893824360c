// What the COLLADA tests share: the reader's error stream caught in a
// temporary file, the dumps caught in memory instead of being written, and
// small documents put together from pieces.
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "meshpage/readers_xml/collada_document.h"
#include "meshpage/readers_xml/model_dump.h"

namespace collada_test {

// The reader's error stream for the life of a scope.
class ErrorStream {
 public:
  ErrorStream() : file_(std::tmpfile()), previous_(DAE_SetErrorStream(file_)) {}
  ~ErrorStream() {
    DAE_SetErrorStream(previous_);
    std::fclose(file_);
  }
  ErrorStream(const ErrorStream&) = delete;
  ErrorStream& operator=(const ErrorStream&) = delete;

  // Everything written so far.
  std::string Written() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* file_;
  std::FILE* previous_;
};

// Every dump made in the scope, with the name it would have had; nothing is
// written. The counter starts at the given number and comes back afterwards.
class CaughtDumps {
 public:
  struct Dump {
    std::string path;
    GonsA model;
  };

  explicit CaughtDumps(uint64_t counter = 0) : previous_(SetDumpWriter(&Catch)), counter_(DumpCounter()) {
    Log().clear();
    SetDumpCounterForTest(counter);
  }
  ~CaughtDumps() {
    SetDumpWriter(previous_);
    SetDumpCounterForTest(counter_);
  }
  CaughtDumps(const CaughtDumps&) = delete;
  CaughtDumps& operator=(const CaughtDumps&) = delete;

  const std::vector<Dump>& dumps() const { return Log(); }
  // The file names only, in order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Dump& d : Log()) names.push_back(d.path.substr(d.path.rfind('/') + 1));
    return names;
  }

 private:
  static std::vector<Dump>& Log() {
    static std::vector<Dump> log;
    return log;
  }
  static bool Catch(const GonsA& model, const Text& path) {
    Log().push_back({path, model});
    return true;
  }

  DumpWriter previous_;
  uint64_t counter_;
};

// A COLLADA document around the given libraries.
inline std::string Document(const std::string& inner, const std::string& asset = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n" +
         (asset.empty() ? std::string() : "<asset>" + asset + "</asset>\n") + inner + "</COLLADA>\n";
}

// A source of stride-wide points.
inline std::string Source(const std::string& id, const std::string& numbers, int stride) {
  return "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\">" + numbers +
         "</float_array><technique_common><accessor source=\"#" + id + "-array\" stride=\"" + std::to_string(stride) +
         "\"/></technique_common></source>";
}

// A "vertices" element whose POSITION input names the source.
inline std::string Vertices(const std::string& position, const std::string& more = "") {
  return "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#" + position + "\"/>" + more + "</vertices>";
}

// One input of a primitive, naming the source.
inline std::string Input(const std::string& semantic, int offset, const std::string& source = "x") {
  return "<input semantic=\"" + semantic + "\" source=\"#" + source + "\" offset=\"" + std::to_string(offset) +
         "\"/>";
}

// A geometry with one mesh.
inline std::string Geometry(const std::string& id, const std::string& mesh) {
  return "<geometry id=\"" + id + "\"><mesh>" + mesh + "</mesh></geometry>";
}

// A mesh of one triangle over the source "p", its material symbol when given.
inline std::string OneTriangle(const std::string& material = "") {
  return Source("p", "0 0 0 1 0 0 0 1 0", 3) + Vertices("p") + "<triangles count='1'" +
         (material.empty() ? std::string() : " material='" + material + "'") + ">" + Input("VERTEX", 0) +
         "<p>0 1 2</p></triangles>";
}

// An effect whose lambert diffuse is the colour ("1 0 0").
inline std::string ColorEffect(const std::string& id, const std::string& color) {
  return "<effect id='" + id + "'><profile_COMMON><technique><lambert><diffuse><color>" + color +
         "</color></diffuse></lambert></technique></profile_COMMON></effect>";
}

// The vertex indices of each face.
inline std::vector<std::vector<int32_t>> VertexIndices(const FaceList& faces) {
  std::vector<std::vector<int32_t>> out;
  for (const Face& f : faces) {
    out.emplace_back();
    for (const CornerIdx& c : f) out.back().push_back(c.vertex);
  }
  return out;
}

}  // namespace collada_test
