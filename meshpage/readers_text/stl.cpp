#include "meshpage/readers_text/stl.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>

#include "lib/bytes/byte_reader.h"
#include "lib/messages/message_base.h"
#include "lib/text/encoding.h"
#include "meshpage/io/content_tests.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/model/point_search.h"

namespace {

constexpr uint64_t kHeaderSize = 80;
constexpr uint64_t kRecordsStart = 84;
constexpr uint64_t kRecordSize = 50;
constexpr uint64_t kMinBinarySize = kRecordsStart + kRecordSize;
constexpr uint64_t kMaxBinarySize = uint64_t{1} << 32;

// The records of a binary file: how many the count gives within the file's
// bytes (none for a size out of range), and each one's fields.
class BinaryRecords {
 public:
  explicit BinaryRecords(const Bytes& bytes) {
    const uint64_t size = bytes.size();
    if (size < kMinBinarySize || size >= kMaxBinarySize) return;
    first_ = bytes.data() + kRecordsStart;
    // Never trust the count beyond what the file holds.
    const uint64_t fit = (size - kRecordsStart) / kRecordSize;
    count_ = static_cast<size_t>(std::min<uint64_t>(HeaderCount(bytes), fit));
  }
  static uint32_t HeaderCount(const Bytes& bytes) { return ByteReader::Load32LE(bytes.data() + kHeaderSize); }

  size_t Count() const { return count_; }
  uint16_t Attribute(size_t i) const { return ByteReader::Load16LE(At(i) + 48); }
  Vec3d Normal(size_t i) const { return Vec(At(i)); }
  void Corners(size_t i, Vec3d* out) const {
    const uint8_t* r = At(i);
    out[0] = Vec(r + 12);
    out[1] = Vec(r + 24);
    out[2] = Vec(r + 36);
  }
  // A record is a triangle: no corners beyond the third.
  bool HasLongLoops() const { return false; }
  void Seek(size_t) {}
  std::span<const Vec3d> MoreCorners(size_t) { return {}; }

 private:
  const uint8_t* At(size_t i) const { return first_ + i * kRecordSize; }
  static Vec3d Vec(const uint8_t* p) {
    return Vec3d(ByteReader::LoadF32LE(p), ByteReader::LoadF32LE(p + 4), ByteReader::LoadF32LE(p + 8));
  }
  const uint8_t* first_ = nullptr;
  size_t count_ = 0;
};

// The facets of an StlSolid, read as BinaryRecords are, with the corners of
// long loops: Seek(f) before facets f, f + 1, ... are asked for them in order.
class SolidFacets {
 public:
  explicit SolidFacets(const StlSolid& solid)
      : solid_(solid), facets_(solid.facets.data()), count_(solid.facets.size()) {}
  size_t Count() const { return count_; }
  uint16_t Attribute(size_t i) const { return facets_[i].attribute; }
  Vec3d Normal(size_t i) const { return facets_[i].normal; }
  void Corners(size_t i, Vec3d* out) const {
    out[0] = facets_[i].corner1;
    out[1] = facets_[i].corner2;
    out[2] = facets_[i].corner3;
  }
  bool HasLongLoops() const { return !solid_.longLoops.empty(); }
  void Seek(size_t facet) {
    const std::vector<StlLongLoop>& loops = solid_.longLoops;
    next_ = static_cast<size_t>(
        std::lower_bound(loops.begin(), loops.end(), facet,
                         [](const StlLongLoop& loop, size_t f) { return loop.facet < f; }) -
        loops.begin());
  }
  // The facet's corners beyond the third (none for a triangle).
  std::span<const Vec3d> MoreCorners(size_t facet) {
    const std::vector<StlLongLoop>& loops = solid_.longLoops;
    if (next_ >= loops.size() || loops[next_].facet != facet) return {};
    const StlLongLoop& loop = loops[next_++];
    const size_t held = solid_.moreCorners.size();
    if (loop.first > held || loop.count > held - loop.first) return {};
    return {solid_.moreCorners.data() + loop.first, loop.count};
  }

 private:
  const StlSolid& solid_;
  const StlFacet* facets_;
  size_t count_;
  size_t next_ = 0;
};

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
  Vec3d Vec(int first, DecimalForms forms) const {
    return Vec3d(ReadDecimal(t[first], forms), ReadDecimal(t[first + 1], forms), ReadDecimal(t[first + 2], forms));
  }
};

StlFacet FreshAsciiFacet() {
  StlFacet f;
  f.attribute = kStlAsciiAttribute;
  return f;
}

// What ReadSTL finds in a file: binary records (the file's bytes, when
// they were read whole; a size out of range gives no records) or the facets
// of its text.
struct StlContent {
  const Bytes* binary = nullptr;
  StlSolid ascii;
};

StlContent ReadContent(ModelSource& source) {
  StlContent content;
  // A missing file reads as empty text, which the ASCII reader finds nothing in.
  if (source.Path().empty() || !source.IsFile()) return content;
  const uint64_t size = source.Size();
  // The binary reader refuses such a size, and no text that long is read into memory.
  if (size >= kMaxBinarySize) return content;
  const Bytes& bytes = source.AllBytes();
  const Bytes* binary = bytes.size() == size ? &bytes : nullptr;

  // Header, count and records agree: binary first, whatever the header
  // holds; and so is a file that starts like a zip archive.
  if ((IsExactBinary(bytes, size) && BinaryRecords(bytes).Count() > 0) || HasZipSignature(bytes)) {
    content.binary = binary;
    return content;
  }

  // Decoded text stops at its first NUL, so its length tells text from binary.
  const std::string_view text = source.DecodedText();
  if (!LooksLikeText(bytes, size, text)) {
    content.binary = binary;
    return content;
  }
  content.ascii = STL_ParseASCII(text);
  // A binary file cut short whose header starts with "solid" and holds no zero
  // byte looks like text without facets: with zero bytes in it, the records
  // that are really there are read.
  if (content.ascii.facets.empty() && source.HasZeroByte()) content.binary = binary;
  return content;
}

// The facets of what ReadContent found; the text's are taken from it.
StlSolid SolidOf(StlContent& content) {
  return content.binary ? STL_ParseBinary(*content.binary) : std::move(content.ascii);
}

// Attribute words are compared in blocks of this many facets on several
// threads; progress is told after each such block.
constexpr size_t kFacetBlock = size_t{1} << 16;

// Words of one colour share a key: a colour word its 15 bits, a word
// without colour the default key, and so does the colour word that gives the
// default colour (red 8, green 16, blue 24, times 8).
constexpr size_t kDefaultKey = 0x8000;
constexpr size_t kColorKeys = kDefaultKey + 1;
constexpr uint16_t kDefaultColorWord = 0x8000 | 8 << 10 | 16 << 5 | 24;
inline size_t ColorKey(uint16_t word) {
  return (word & 0x8000) && word != kDefaultColorWord ? word & 0x7FFFu : kDefaultKey;
}
int32_t KeyColor(size_t key) {
  return key == kDefaultKey ? kStlSinglePartColor : StlAttrColor(static_cast<uint16_t>(key | 0x8000));
}

// Where each run of facets of one colour starts, in file order. Runs on
// several threads: each block lists the starts within it.
template <class Facets>
std::vector<size_t> RunStarts(const Facets& facets) {
  const size_t count = facets.Count();
  std::vector<std::vector<size_t>> perBlock((count + kFacetBlock - 1) / kFacetBlock);
  ParallelFor(count, kFacetBlock, [&](size_t begin, size_t end) {
    std::vector<size_t>& starts = perBlock[begin / kFacetBlock];
    uint16_t previousWord = begin > 0 ? facets.Attribute(begin - 1) : 0;
    size_t previous = ColorKey(previousWord);
    for (size_t i = begin; i < end; ++i) {
      // Words change seldom: the key is looked at only when they do.
      const uint16_t word = facets.Attribute(i);
      if (i > 0 && word == previousWord) continue;
      const size_t key = ColorKey(word);
      if (i == 0 || key != previous) starts.push_back(i);
      previous = key;
      previousWord = word;
    }
  });
  std::vector<size_t> out;
  for (const std::vector<size_t>& starts : perBlock) out.insert(out.end(), starts.begin(), starts.end());
  return out;
}

// The parts of a file's colours: each colour's key, in the order of its
// first facet, and the runs of each part, in file order.
struct PartRuns {
  std::vector<size_t> keys;
  std::vector<size_t> facetCount;  // per part
  std::vector<size_t> firstRun;    // per part, into runs; one more entry at the end
  std::vector<size_t> runs;        // indices into the run starts, part after part
};

// Linear in the runs; one table of every key.
template <class Facets>
PartRuns GroupRuns(const Facets& facets, const std::vector<size_t>& starts) {
  PartRuns out;
  std::vector<int32_t> partOf(kColorKeys, -1);
  std::vector<size_t> runsOf;
  for (size_t r = 0; r < starts.size(); ++r) {
    const size_t key = ColorKey(facets.Attribute(starts[r]));
    if (partOf[key] < 0) {
      partOf[key] = static_cast<int32_t>(out.keys.size());
      out.keys.push_back(key);
      out.facetCount.push_back(0);
      runsOf.push_back(0);
    }
    const size_t p = static_cast<size_t>(partOf[key]);
    out.facetCount[p] += (r + 1 < starts.size() ? starts[r + 1] : facets.Count()) - starts[r];
    ++runsOf[p];
  }
  out.firstRun.assign(out.keys.size() + 1, 0);
  for (size_t p = 0; p < runsOf.size(); ++p) out.firstRun[p + 1] = out.firstRun[p] + runsOf[p];
  // Runs placed part after part, each part's in file order.
  std::vector<size_t>& at = runsOf;
  std::copy(out.firstRun.begin(), out.firstRun.end() - 1, at.begin());
  out.runs.resize(starts.size());
  for (size_t r = 0; r < starts.size(); ++r) {
    const size_t p = static_cast<size_t>(partOf[ColorKey(facets.Attribute(starts[r]))]);
    out.runs[at[p]++] = r;
  }
  return out;
}

// A long loop's corners beyond the third, after those of its face.
void AddCorners(std::span<const Vec3d> more, int32_t normal, PointIndex<Vec3d>& vertices, Face& face) {
  for (const Vec3d& p : more) face.push_back(CornerIdx{vertices.FindOrAppend(p, kStlSearchLimit), normal, -1});
}

// One part per colour, in the order of its first facet, its faces in file
// order; vertices shared within a part as far as the bounded search finds
// them, and so are the facets' normals when shareNormals is set (else the
// corners get no normal). progress(done) is called now and then and after
// the last facet.
template <class Facets>
GonsA BuildParts(Facets& facets, bool shareNormals, const std::function<void(size_t)>& progress) {
  GonsA model;
  const size_t count = facets.Count();
  const std::vector<size_t> starts = RunStarts(facets);
  const PartRuns parts = GroupRuns(facets, starts);
  const bool longLoops = facets.HasLongLoops();
  size_t done = 0, nextProgress = kFacetBlock;
  for (size_t p = 0; p < parts.keys.size(); ++p) {
    PointIndex<Vec3d> vertices;
    PointIndex<Vec3d> normals;
    Gons part;
    vertices.Reserve(parts.facetCount[p]);
    if (shareNormals) normals.Reserve(parts.facetCount[p]);
    part.faces.reserve(parts.facetCount[p]);
    for (size_t i = parts.firstRun[p]; i < parts.firstRun[p + 1]; ++i) {
      const size_t run = parts.runs[i];
      const size_t begin = starts[run], end = run + 1 < starts.size() ? starts[run + 1] : count;
      if (longLoops) facets.Seek(begin);
      for (size_t f = begin; f < end; ++f) {
        const int32_t n = shareNormals ? normals.FindOrAppend(facets.Normal(f), kStlSearchLimit) : -1;
        Vec3d corners[3];
        facets.Corners(f, corners);
        const int32_t a = vertices.FindOrAppend(corners[0], kStlSearchLimit);
        const int32_t b = vertices.FindOrAppend(corners[1], kStlSearchLimit);
        const int32_t c = vertices.FindOrAppend(corners[2], kStlSearchLimit);
        part.faces.push_back(Face{{a, n, -1}, {b, n, -1}, {c, n, -1}});
        if (longLoops) AddCorners(facets.MoreCorners(f), n, vertices, part.faces.back());
        if (++done == nextProgress) {
          progress(done);
          nextProgress += kFacetBlock;
        }
      }
    }
    part.vertices = vertices.Release();
    part.normals = normals.Release();
    part.SetColor(KeyColor(parts.keys[p]));
    model.push_back(std::move(part));
  }
  progress(count);

  // A lone part of colour words that give black is drawn in the default colour.
  if (model.size() == 1 && model[0].GetColor() == 0) model[0].SetColor(kStlSinglePartColor);
  return model;
}

// Parts straight from the binary records; the caller computes the normals.
GonsA BinaryToGonsA(const Bytes& bytes) {
  BinaryRecords records(bytes);
  const auto meter = MakeMeter("STL_Read_Binary ...", static_cast<uint32_t>(records.Count()));
  return BuildParts(records, false, [&](size_t done) {
    if (meter->SetCurrent(static_cast<uint32_t>(done)) && MessageBase::ProgressDue()) meter->Print();
  });
}

// Parts from facets read before, each stepping the meter.
GonsA SolidToGonsA(const StlSolid& solid, bool shareNormals) {
  const std::vector<StlFacet>& facets = solid.facets;
  const auto meter = MakeMeter("STL_ToGonsA ...", static_cast<uint32_t>(std::min<size_t>(facets.size(), UINT32_MAX)));
  size_t stepped = 0;
  SolidFacets solidFacets(solid);
  return BuildParts(solidFacets, shareNormals, [&](size_t done) {
    for (; stepped < done; ++stepped) meter->Step();
  });
}

// What became of ASCII loops that do not hold three vertices; empty when
// every loop held three. Only the loops left out with leftOutOnly: those
// drawn as polygons took nothing away.
Text LoopsLine(const StlSolid& solid, bool leftOutOnly = false) {
  const LeftOutCount counts[] = {
      {leftOutOnly ? 0 : solid.longLoops.size(), "facet of more than three vertices drawn as a polygon",
       "facets of more than three vertices drawn as polygons"},
      {solid.shortLoops, "facet of fewer than three vertices left out", "facets of fewer than three vertices left out"},
  };
  return SayCounts(counts);
}

}  // namespace

unsigned DetectTextEncoding(const Text& text) { return GetDeclaredEncoding(TextList{text}); }

StlSolid STL_ParseBinary(const Bytes& bytes) {
  StlSolid solid;
  const BinaryRecords records(bytes);
  if (bytes.size() < kMinBinarySize || bytes.size() >= kMaxBinarySize) return solid;
  // The header's text ends at its first zero byte.
  Bytes header(kHeaderSize + 100, 0);
  std::copy_n(bytes.begin(), kHeaderSize, header.begin());
  solid.SetValue(DecodeText(header));

  const size_t n = records.Count();
  solid.facets.resize(n);
  const auto meter = MakeMeter("STL_Read_Binary ...", BinaryRecords::HeaderCount(bytes));
  for (size_t i = 0; i < n; ++i) {
    StlFacet& f = solid.facets[i];
    f.normal = records.Normal(i);
    Vec3d corners[3];
    records.Corners(i, corners);
    f.corner1 = corners[0];
    f.corner2 = corners[1];
    f.corner3 = corners[2];
    f.attribute = records.Attribute(i);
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
  size_t corners = 0;
  size_t loopFirst = 0;  // where the loop's corners beyond the third begin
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
          if (tok.count >= 5 && tok.t[1] == "normal") facet.normal = tok.Vec(2, DecimalForms::kDigits);
        } else if (first == "endsolid") {
          level = Level::kOuter;
        }
        break;
      case Level::kFacet:
        if (first == "outer" && tok.count >= 2 && tok.t[1] == "loop") {
          level = Level::kLoop;
          corners = 0;
          loopFirst = solid.moreCorners.size();
        } else if (first == "endfacet") {
          level = Level::kSolid;
        }
        break;
      case Level::kLoop:
        if (first == "vertex" && tok.count >= 4) {
          ++corners;
          if (corners == 1) facet.corner1 = tok.Vec(1, DecimalForms::kCoordinate);
          if (corners == 2) facet.corner2 = tok.Vec(1, DecimalForms::kCoordinate);
          if (corners == 3) facet.corner3 = tok.Vec(1, DecimalForms::kCoordinate);
          if (corners > 3) solid.moreCorners.push_back(tok.Vec(1, DecimalForms::kCoordinate));
        } else if (first == "endloop") {
          if (corners < 3) {
            // No triangle to a corner the file never gave.
            ++solid.shortLoops;
          } else {
            if (corners > 3) solid.longLoops.push_back(StlLongLoop{solid.facets.size(), loopFirst, corners - 3});
            solid.facets.push_back(facet);
          }
          facet = FreshAsciiFacet();
          level = Level::kFacet;
        }
        break;
    }
  }
  // A loop the text never closed adds no facet, nor corners.
  if (level == Level::kLoop) solid.moreCorners.resize(loopFirst);
  return solid;
}

StlSolid ReadSTL(ModelSource& source) {
  StlContent content = ReadContent(source);
  return SolidOf(content);
}

int32_t StlAttrColor(uint16_t attribute) {
  if (!(attribute & 0x8000)) return 0;
  const int32_t red = ((attribute >> 10) & 31) * 8;
  const int32_t green = ((attribute >> 5) & 31) * 8;
  const int32_t blue = (attribute & 31) * 8;
  return red + green * 256 + blue * 65536;
}

GonsA STL_ToGonsA(const StlSolid& solid) { return SolidToGonsA(solid, true); }

GonsA STL_FileToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  StlContent content = ReadContent(source);
  // A binary header that declares more records than the file holds (a file
  // cut short, or shorter than one record) is said; what is there is read.
  DeclaredCounts counts;
  if (content.binary && content.binary->size() >= kRecordsStart)
    counts.Add("triangles", BinaryRecords::HeaderCount(*content.binary),
               (content.binary->size() - kRecordsStart) / kRecordSize);
  counts.Tell(source.Path());
  GonsA model;
  if (context.Options().normalsRedone && content.binary) {
    // The normals would be replaced: binary records go straight into the
    // parts, and the facets' normals are left out.
    model = BinaryToGonsA(*content.binary);
    if (!model.empty()) source.Release();
  } else {
    const StlSolid solid = SolidOf(content);
    // Facets make a model, so the file is not asked for again: its memory goes back.
    if (!solid.facets.empty()) source.Release();
    model = SolidToGonsA(solid, !context.Options().normalsRedone);
    TellLeftOut(LoopsLine(solid), LoopsLine(solid, true), context, !model.empty());
  }
  NameAfterPath(model, source.Path());
  return model;
}
