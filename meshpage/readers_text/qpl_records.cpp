#include "meshpage/readers_text/qpl_records.h"

#include <algorithm>

#include "lib/messages/message_base.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/text_file.h"

namespace {

constexpr std::string_view kFieldSeparators = ",;\r\n";

// The next field of rest, cut as the library's Tokenize cuts at
// kFieldSeparators: empty fields count, a field that starts with a quote runs
// to the closing quote (to the end when there is none) and on to the next
// separator, and a separator at the very end opens no further field.
bool NextField(std::string_view& rest, std::string_view& field) {
  if (rest.empty()) return false;
  size_t from = 0;
  if (rest[0] == '"' || rest[0] == '\'') {
    const size_t close = rest.find(rest[0], 1);
    from = close == std::string_view::npos ? rest.size() : close + 1;
  }
  const size_t separator = rest.find_first_of(kFieldSeparators, from);
  if (separator == std::string_view::npos) {
    field = rest;
    rest = std::string_view();
  } else {
    field = rest.substr(0, separator);
    rest = rest.substr(separator + 1);
  }
  return true;
}

const KnotVector& NoKnots() {
  static const KnotVector none;
  return none;
}

// ReadQplPoints and ReadPlfRecord over any list of lines: the file's
// lines as a QplLineWindow, or a QplLines.
template <class Lines>
std::vector<Vec4d> ReadPoints(Lines& lines, size_t& i, int64_t count) {
  std::vector<Vec4d> points;
  while (i < lines.size()) {
    const char kind = ClassifyQplText(lines[i]);
    if (kind == 'p') {
      points.push_back(ParseQplPoint(lines[i]));
      if (static_cast<int64_t>(points.size()) == count) break;
    } else if (kind != 'n' || count == -1) {
      break;  // a record line, or a blank or comment line ending a run
    }
    ++i;
  }
  return points;
}

template <class Lines>
PLF ReadPlf(Lines& lines, size_t& i, char kind) {
  PLF elements;
  while (i < lines.size()) {
    std::vector<Vec4d> run = ReadPoints(lines, i, -1);
    if (!run.empty()) elements.push_back({std::move(run), kind});
    if (i >= lines.size() || ClassifyQplText(lines[i]) != 'n') break;
    ++i;
  }
  return elements;
}

// The top level of qpl_To_BSP: the record being filled and the rows
// collected for its net; each record completed goes to take at once.
template <class Lines>
class RecordReader {
 public:
  RecordReader(Lines& lines, const QplRecordSink& take, DeclaredCounts* counts)
      : lines_(lines), take_(take), counts_(counts) {}

  void Read() {
    if (lines_.size() == 0) return;
    const auto meter = MakeMeter("qpl_To_BSP ...", static_cast<uint32_t>(std::min<size_t>(lines_.size(), UINT32_MAX)));
    while (i_ < lines_.size()) {
      const std::string_view line = lines_[i_++];
      meter->Step();
      const char kind = ClassifyQplText(line);
      switch (kind) {
        case 'p':
          PointLine(line);
          break;
        case 'P':
        case 'L':
        case 'F':
          PlfRecord(kind);
          break;
        case 'C': {
          const FirstTokens<3> f(line, NextField);
          CountBlock(f[1], f[2]);
          break;
        }
        case 'M':
          EmitRows();
          SetDegrees(line);
          break;
        case 'T':
          EmitRows();
          pending_.SetKnots(ParseQplKnots(line));
          break;
        default:
          break;  // comment or blank
      }
    }
    EmitRows();
  }

 private:
  // A record from the pending rows, when there are any; the record starts afresh.
  void EmitRows() {
    if (rows_.empty()) return;
    pending_.net = std::move(rows_);
    rows_ = PointGrid();
    take_(std::move(pending_));
    pending_.Clear();
  }

  void SetDegrees(std::string_view line) {
    const auto [u, v] = ParseQplDegrees(line);
    pending_.degreeU = u;
    pending_.degreeV = v;
  }

  void PointLine(std::string_view line) {
    const FirstTokens<3> f(line, NextField);
    if (f.count < 3) {
      // A count line reads as "C," followed by it: its fields are the counts.
      CountBlock(f[0], f[1]);
      return;
    }
    --i_;
    std::vector<Vec4d> run = ReadPoints(lines_, i_, -1);
    if (run.empty()) return;
    if (pending_.degreeU == 0 && pending_.degreeV == 0) {
      // No degrees: the points as a point set and as a polyline.
      pending_.elements.push_back({run, 'P'});
      pending_.elements.push_back({std::move(run), 'L'});
      take_(std::move(pending_));
      pending_.Clear();
      return;
    }
    rows_.push_back(std::move(run));
    if (pending_.degreeV != 0) return;  // a row of a surface
    // A curve: degrees and knots stay in force for the next run.
    BSP curve = pending_;
    curve.net = std::move(rows_);
    rows_ = PointGrid();
    take_(std::move(curve));
  }

  void PlfRecord(char kind) {
    PLF elements = ReadPlf(lines_, i_, kind);
    if (elements.empty()) return;
    pending_.elements = std::move(elements);
    take_(std::move(pending_));
    pending_.Clear();
    rows_.clear();  // rows of an unfinished surface are dropped
  }

  // A C line's block: one row of `rows` points when `points` is 0, else up
  // to `rows` rows of `points` points. A row that ends early at a record line
  // ends the block there, and so does a P, L, F or C line where a row would
  // begin: that line is read next as a record. M and T lines where a row
  // would begin set the degrees and knots of the net.
  // The points the block declares (as written, however many) against those
  // read go to the counts.
  void CountBlock(std::string_view rowsText, std::string_view pointsText) {
    const int32_t rows = ReadInt32(rowsText), points = ReadInt32(pointsText);
    const DeclaredCount declaredRows = ReadDeclaredCount(rowsText);
    EmitRows();
    if (rows == 0) return;
    if (points == 0) {
      std::vector<Vec4d> row = ReadPoints(lines_, i_, rows);
      Count(declaredRows, row.size());
      if (row.empty()) return;
      const bool complete = static_cast<int64_t>(row.size()) == rows;
      rows_.push_back(std::move(row));
      EmitRows();
      if (complete) ++i_;
      return;
    }
    uint64_t held = 0;
    for (int64_t read = 0; i_ < lines_.size() && read < rows;) {
      std::vector<Vec4d> row = ReadPoints(lines_, i_, points);
      if (!row.empty()) {
        const bool complete = static_cast<int64_t>(row.size()) == points;
        held += row.size();
        rows_.push_back(std::move(row));
        ++read;
        if (!complete) break;
        ++i_;
        continue;
      }
      if (i_ >= lines_.size()) break;
      const char kind = ClassifyQplText(lines_[i_]);
      if (kind == 'M') {
        SetDegrees(lines_[i_]);
      } else if (kind == 'T') {
        pending_.SetKnots(ParseQplKnots(lines_[i_]));
      } else {
        break;
      }
      ++i_;
    }
    Count(declaredRows * ReadDeclaredCount(pointsText), held);
    if (rows_.empty()) return;
    if (pending_.degreeU == 0 && pending_.degreeV == 0) pending_.degreeU = pending_.degreeV = 2;
    EmitRows();
  }

  // A block that declares `declared` points and holds `held`: short at the
  // end of the lines, or where a record line ends it.
  void Count(const DeclaredCount& declared, uint64_t held) {
    if (!counts_ || declared == DeclaredCount(0)) return;
    counts_->Add("control points", declared, held,
                 i_ >= lines_.size() ? DeclaredCounts::Where::kFileEnd : DeclaredCounts::Where::kInside);
  }

  Lines& lines_;
  const QplRecordSink& take_;
  DeclaredCounts* counts_;
  size_t i_ = 0;
  BSP pending_;
  PointGrid rows_;
};

}  // namespace

QplLineWindow::QplLineWindow(std::string_view text) : text_(text), cursor_(text) {
  std::string_view line;
  for (LineCursor count(text); count.Next(line);) ++size_;
}

std::string_view QplLineWindow::operator[](size_t i) {
  if (cut_ > i + 2) {
    cursor_ = LineCursor(text_);
    cut_ = 0;
  }
  for (; cut_ <= i; ++cut_) {
    before_ = last_;
    cursor_.Next(last_);
  }
  return i + 1 == cut_ ? last_ : before_;
}

const KnotVector& SharedKnots::Values() const { return values_ ? *values_ : NoKnots(); }

void BSP::Clear() {
  degreeU = degreeV = 0;
  knotsU = SharedKnots();
  knotsV = SharedKnots();
  net.clear();
  elements.clear();
}

void BSP::SetKnots(std::vector<KnotVector> knots) {
  if (knots.size() >= 1) knotsU = SharedKnots(std::move(knots[0]));
  if (knots.size() >= 2) knotsV = SharedKnots(std::move(knots[1]));
}

std::pair<int64_t, int64_t> BSP::GetOrders() const { return {int64_t{degreeU} + 1, int64_t{degreeV} + 1}; }

char ClassifyQplLine(char c) {
  if ((c >= '0' && c <= '9') || c == '+' || c == '-') return 'p';
  switch (c) {
    case 'P':
    case 'L':
    case 'F':
    case 'C':
    case 'M':
    case 'T':
      return c;
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
      return ' ';
    default:
      return 'n';
  }
}

char ClassifyQplText(std::string_view line) {
  for (char c : line) {
    const char kind = ClassifyQplLine(c);
    if (kind != ' ') return kind;
  }
  return 'n';
}

Vec4d ParseQplPoint(std::string_view line) {
  const FirstTokens<4> f(line, NextField);
  Vec4d p(0, 0, 0, 1);
  // x y z are coordinates (a field that holds no number is NaN), w a weight.
  for (size_t c = 0; c < f.count; ++c)
    p[static_cast<int>(c)] = ReadDecimal(f.at[c], c < 3 ? DecimalForms::kCoordinate : DecimalForms::kDigits);
  return p;
}

std::vector<Vec4d> ReadQplPoints(const QplLines& lines, size_t& i, int64_t count) {
  return ReadPoints(lines, i, count);
}

PLF ReadPlfRecord(const QplLines& lines, size_t& i, char kind) { return ReadPlf(lines, i, kind); }

std::pair<int32_t, int32_t> ParseQplDegrees(std::string_view line) {
  if (ClassifyQplText(line) != 'M') return {0, 0};
  const FirstTokens<3> f(line, NextField);
  return {ReadInt32(f[1]), ReadInt32(f[2])};
}

std::vector<KnotVector> ParseQplKnots(std::string_view line) {
  std::vector<KnotVector> knots;
  if (ClassifyQplText(line) != 'T') return knots;
  const FirstTokens<3> f(line, NextField);
  for (size_t n = 1; n < f.count; ++n) {
    KnotVector list = ParseDoubleList(StripQuotes(Text(f.at[n])), kBlankSeparators);
    if (!list.empty()) knots.push_back(std::move(list));
  }
  return knots;
}

void ForEachQplRecord(std::string_view text, const QplRecordSink& take, DeclaredCounts* counts) {
  QplLineWindow lines(text);
  RecordReader<QplLineWindow>(lines, take, counts).Read();
}

void ForEachQplRecord(ModelSource& source, const QplRecordSink& take, DeclaredCounts* counts) {
  const std::string_view text = source.DecodedText();
  // Only the text is read from here on: the bytes' memory goes back.
  source.KeepTextOnly();
  ForEachQplRecord(text, take, counts);
}

std::vector<BSP> ReadQplRecords(std::string_view text) {
  std::vector<BSP> records;
  ForEachQplRecord(text, [&](BSP&& record) { records.push_back(std::move(record)); });
  return records;
}

std::vector<BSP> qpl_To_BSP(ModelSource& source) {
  std::vector<BSP> records;
  ForEachQplRecord(source, [&](BSP&& record) { records.push_back(std::move(record)); });
  return records;
}
