#include "meshpage/readers_text/stl.h"

#include <algorithm>
#include <cstdint>

#include "lib/bytes/byte_reader.h"
#include "lib/files/file_io.h"
#include "lib/files/file_records.h"
#include "lib/messages/message_base.h"
#include "lib/text/encoding.h"
#include "meshpage/io/content_tests.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/point_search.h"

namespace {

constexpr uint64_t kHeaderSize = 80;
constexpr uint64_t kRecordsStart = 84;
constexpr uint64_t kRecordSize = 50;
constexpr uint64_t kMinBinarySize = kRecordsStart + kRecordSize;
constexpr uint64_t kMaxBinarySize = uint64_t{1} << 32;

Vec3d ReadVec3(ByteReader& in) {
  const double x = in.F32LE(), y = in.F32LE(), z = in.F32LE();
  return Vec3d(x, y, z);
}

// Size and facet count agree exactly: a binary file whatever its header says.
bool IsExactBinary(const Bytes& b, uint64_t size) {
  if (size < kRecordsStart || b.size() != size) return false;
  return size == kRecordsStart + kRecordSize * uint64_t{ByteReader(b).SubAt(kHeaderSize, 4).U32LE()};
}

// Up to five blank-separated tokens of a line, and how many there were (at most 5).
struct LineTokens {
  std::string_view t[5];
  int count = 0;

  explicit LineTokens(std::string_view line) {
    size_t i = 0;
    const size_t n = line.size();
    while (count < 5) {
      while (i < n && kBlankSet.Has(line[i])) ++i;
      if (i >= n) break;
      const size_t from = i;
      while (i < n && !kBlankSet.Has(line[i])) ++i;
      t[count++] = line.substr(from, i - from);
    }
  }
  Vec3d Vec(int first) const {
    return Vec3d(TextToDouble(t[first]), TextToDouble(t[first + 1]), TextToDouble(t[first + 2]));
  }
};

StlFacet FreshAsciiFacet() {
  StlFacet f;
  f.attribute = kStlAsciiAttribute;
  return f;
}

// The records of the file as read, when the read gave the whole file (the
// size range is STL_ParseBinary's own check).
StlSolid ParseBinaryChecked(const Bytes& bytes, uint64_t size) {
  return bytes.size() == size ? STL_ParseBinary(bytes) : StlSolid();
}

}  // namespace

unsigned DetectTextEncoding(const Text& text) { return GetDeclaredEncoding(TextList{text}); }

StlSolid STL_ParseBinary(const Bytes& bytes) {
  StlSolid solid;
  const uint64_t size = bytes.size();
  if (size < kMinBinarySize || size >= kMaxBinarySize) return solid;
  // The header's text ends at its first zero byte.
  Bytes header(bytes.begin(), bytes.begin() + kHeaderSize);
  header.resize(kHeaderSize + 100, 0);
  solid.SetValue(DecodeText(header));

  ByteReader in(bytes);
  in.Skip(kHeaderSize);
  const uint32_t count = in.U32LE();
  // Never trust the count beyond what the file holds.
  const uint64_t fit = in.Remaining() / kRecordSize;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(count, fit));
  solid.facets.resize(n);
  const auto meter = MakeMeter("STL_Read_Binary ...", count);
  for (StlFacet& f : solid.facets) {
    f.normal = ReadVec3(in);
    f.corner1 = ReadVec3(in);
    f.corner2 = ReadVec3(in);
    f.corner3 = ReadVec3(in);
    f.attribute = in.U16LE();
    meter->Step();
  }
  return solid;
}

StlSolid STL_ParseASCII(std::string_view text) {
  enum class Level { kOuter, kSolid, kFacet, kLoop };
  StlSolid solid;
  std::string_view line;
  uint32_t total = 0;
  for (LineCursor c(text); c.Next(line);) ++total;

  const auto meter = MakeMeter("STL_Read_ASCII ...", total);
  Level level = Level::kOuter;
  StlFacet facet = FreshAsciiFacet();
  int corners = 0;
  uint32_t index = 0;
  for (LineCursor c(text); c.Next(line); ++index) {
    if (level == Level::kOuter) {
      meter->Step();
    } else if (meter->SetCurrent(index) && index % 64 == 0 && MessageBase::ProgressDue()) {
      // The clock is asked every 64 lines; the meter prints at most every 100 ms anyway.
      meter->Print();
    }
    const LineTokens tok(line);
    if (tok.count == 0) continue;
    const std::string_view first = tok.t[0];
    switch (level) {
      case Level::kOuter:
        if (first == "solid") level = Level::kSolid;
        break;
      case Level::kSolid:
        if (first == "facet") {
          level = Level::kFacet;
          if (tok.count >= 5 && tok.t[1] == "normal") facet.normal = tok.Vec(2);
        } else if (first == "endsolid") {
          level = Level::kOuter;
        }
        break;
      case Level::kFacet:
        if (first == "outer" && tok.count >= 2 && tok.t[1] == "loop") {
          level = Level::kLoop;
          corners = 0;
        } else if (first == "endfacet") {
          level = Level::kSolid;
        }
        break;
      case Level::kLoop:
        if (first == "vertex" && tok.count >= 4) {
          ++corners;
          if (corners == 1) facet.corner1 = tok.Vec(1);
          if (corners == 2) facet.corner2 = tok.Vec(1);
          if (corners == 3) facet.corner3 = tok.Vec(1);
        } else if (first == "endloop") {
          solid.facets.push_back(facet);
          facet = FreshAsciiFacet();
          level = Level::kFacet;
        }
        break;
    }
  }
  return solid;
}

StlSolid STL_Read_ASCII(const Text& path) { return STL_ParseASCII(ReadTextFile(path)); }

StlSolid STL_Read_Binary(const Text& path) {
  const F_Stat stat(path);
  const uint64_t size = static_cast<uint64_t>(stat.Size());
  if (path.empty() || stat.HasError() || size < kMinBinarySize || size >= kMaxBinarySize) return StlSolid();
  return ParseBinaryChecked(ReadFileBytes(path), size);
}

StlSolid ReadSTL(const Text& path) {
  ModelSource source(path);
  return ReadSTL(source);
}

StlSolid ReadSTL(ModelSource& source) {
  // A missing file reads as empty text, which the ASCII reader finds nothing in.
  if (source.Path().empty() || !source.IsFile()) return StlSolid();
  const uint64_t size = source.Size();
  // The binary reader refuses such a size, and no text that long is read into memory.
  if (size >= kMaxBinarySize) return StlSolid();
  const Bytes& bytes = source.AllBytes();

  // Header, count and records agree: binary first, whatever the header holds.
  if (IsExactBinary(bytes, size)) {
    StlSolid solid = ParseBinaryChecked(bytes, size);
    if (!solid.facets.empty()) return solid;
  }
  if (HasZipSignature(bytes)) return ParseBinaryChecked(bytes, size);

  // Decoded text stops at its first NUL, so its length tells text from binary.
  const Text& text = source.DecodedText();
  if (!LooksLikeText(bytes, size, text)) return ParseBinaryChecked(bytes, size);
  StlSolid solid = STL_ParseASCII(text);
  // A binary file cut short whose header starts with "solid" and holds no zero
  // byte looks like text without facets: with zero bytes in it, the records
  // that are really there are read.
  if (solid.facets.empty() && source.HasZeroByte()) return ParseBinaryChecked(bytes, size);
  return solid;
}

int32_t StlAttrColor(uint16_t attribute) {
  if (!(attribute & 0x8000)) return 0;
  const int32_t red = ((attribute >> 10) & 31) * 8;
  const int32_t green = ((attribute >> 5) & 31) * 8;
  const int32_t blue = (attribute & 31) * 8;
  return red + green * 256 + blue * 65536;
}

GonsA STL_ToGonsA(const StlSolid& solid) {
  GonsA model;
  const std::vector<StlFacet>& facets = solid.facets;
  const auto meter = MakeMeter("STL_ToGonsA ...", static_cast<uint32_t>(std::min<size_t>(facets.size(), UINT32_MAX)));
  PointIndex<Vec3d> vertices;
  PointIndex<Vec3d> normals;
  FaceList faces;
  uint16_t current = 0;

  auto emit = [&] {
    Gons part;
    part.vertices = vertices.Release();
    part.normals = normals.Release();
    part.faces = std::move(faces);
    faces = FaceList();
    part.SetColor(StlAttrColor(current));
    model.push_back(std::move(part));
  };
  // Room for one run of equal attribute words.
  auto reserve = [&](size_t from) {
    size_t end = from;
    while (end < facets.size() && facets[end].attribute == facets[from].attribute) ++end;
    vertices.Reserve(end - from);
    normals.Reserve(end - from);
    faces.reserve(end - from);
  };

  for (size_t i = 0; i < facets.size(); ++i) {
    const StlFacet& f = facets[i];
    if (f.attribute != current || i == 0) {
      if (f.attribute != current && vertices.Size() > 0) emit();
      current = f.attribute;
      reserve(i);
    }
    const int32_t n = normals.FindOrAppend(f.normal, kStlSearchLimit);
    const int32_t a = vertices.FindOrAppend(f.corner1, kStlSearchLimit);
    const int32_t b = vertices.FindOrAppend(f.corner2, kStlSearchLimit);
    const int32_t c = vertices.FindOrAppend(f.corner3, kStlSearchLimit);
    faces.push_back(Face{{a, n, -1}, {b, n, -1}, {c, n, -1}});
    meter->Step();
  }
  if (vertices.Size() > 0) emit();

  if (model.size() == 1 && model[0].GetColor() == 0) model[0].SetColor(kStlSinglePartColor);
  return model;
}

GonsA STL_FileToGonsA(const Text& path) {
  ModelSource source(path);
  return STL_FileToGonsA(source);
}

GonsA STL_FileToGonsA(ModelSource& source) {
  const StlSolid solid = ReadSTL(source);
  // Facets make a model, so the file is not asked for again: its memory goes back.
  if (!solid.facets.empty()) source.Release();
  GonsA model = STL_ToGonsA(solid);
  model.SetName(source.Path().c_str());
  return model;
}
