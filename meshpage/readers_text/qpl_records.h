// qpl files read into records (BSP), one per curve, surface, point run or
// P, L or F record, in file order. Tessellation is not done here (qpl.h).
//
//   std::vector<BSP> records = qpl_To_BSP(path);   // empty for a missing or empty file
//
// A qpl file is lines; a line's class is its first non-blank character:
//   digit, "+", "-"   point line: x, y, z, w (defaults 0, 0, 0, 1); with fewer
//                     than three fields a count line, read as "C," + the line
//   P, L, F           point sets, polylines, polygons: the runs of point lines
//                     that follow, separated by blank or comment lines
//   C,rows[,points]   a control net of rows x points, or one row of rows points
//   M,du,dv           the degrees of the spline that follows (dv 0: curves)
//   T,"knots","knots" its knot vectors (numbers separated by blanks)
//   anything else     comment; record letters are upper case only
// Fields are cut at ",", ";", CR and LF (blanks and tabs are not separators);
// a field that starts with a quote runs to the closing quote; empty fields
// count. After M and T, each run of point lines is a curve (dv 0) or a row
// of a surface that lasts until the next C, M or T line. A C block that ends
// early at a record line leaves that line to be read as a record.
//
// Nothing is reported as an error: unreadable numbers read as 0, lines of no
// class are comments. Counts never size anything before the points are read.
// The work is linear in the file: records that share a T line share its knots.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/io/model_source.h"
#include "meshpage/io/text_file.h"
#include "meshpage/readers_text/bspline.h"

// One point set ('P'), polyline ('L') or polygon ('F').
struct PlfElement {
  std::vector<Vec4d> points;
  char kind = 'L';
};
// The elements of one P, L or F record, or of one tessellated spline.
using PLF = std::vector<PlfElement>;

// A knot vector from a T line. It stays in force for every curve after it,
// so the records share it: copying a record never copies its knots.
class SharedKnots {
 public:
  SharedKnots() = default;
  SharedKnots(KnotVector values)  // NOLINT: a knot vector is a SharedKnots
      : values_(std::make_shared<const KnotVector>(std::move(values))) {}
  const KnotVector& Values() const;
  bool empty() const { return !values_ || values_->empty(); }
  size_t size() const { return values_ ? values_->size() : 0; }

 private:
  std::shared_ptr<const KnotVector> values_;
};

// One record of a qpl file: a spline (degrees, knots and a control net of
// one row for a curve, more for a surface) or the elements of a P, L or F
// record or of a point run read before any degrees. Every record read from a
// file has either a net or elements.
class BSP {
 public:
  int32_t degreeU = 0;  // along the points of a row
  int32_t degreeV = 0;  // across the rows
  SharedKnots knotsU;
  SharedKnots knotsV;
  PointGrid net;
  PLF elements;

  // Degrees 0, no knots, no net, no elements.
  void Clear();
  // knotsU from the first entry, knotsV from the second; a vector without an entry stays.
  void SetKnots(std::vector<KnotVector> knots);
  // The orders (degreeU + 1, degreeV + 1).
  std::pair<int64_t, int64_t> GetOrders() const;
};

// The lines of a qpl text, as views into it.
using QplLines = std::vector<std::string_view>;

// The same lines by index without a list of them all (which would cost a
// file of two-byte lines eight times its size): a line is cut when first
// asked for, and the last two cut are kept, so the record reader, which moves
// forward and looks at most one line back, cuts each line once. A look
// further back starts the cut over from the top.
class QplLineWindow {
 public:
  explicit QplLineWindow(std::string_view text);
  size_t size() const { return size_; }
  // Line i, for i below size().
  std::string_view operator[](size_t i);

 private:
  std::string_view text_;
  LineCursor cursor_;
  size_t size_ = 0;
  size_t cut_ = 0;  // lines cut so far: last_ is line cut_ - 1, before_ line cut_ - 2
  std::string_view last_, before_;
};

// 'p' for a digit, "+" or "-"; the letter for P, L, F, C, M, T; ' ' for white
// space (blank, tab, LF, VT, FF, CR); 'n' for anything else.
char ClassifyQplLine(char c);
// The class of the line's first character that is not white space; 'n' for a blank line.
char ClassifyQplText(std::string_view line);
// x, y, z, w from the first four fields; (0, 0, 0, 1) for what is missing.
Vec4d ParseQplPoint(std::string_view line);

// Points from the point lines at i. count -1: one run, ended by any other
// line (i left on it). Another count: blank and comment lines are skipped and
// reading ends after count points (i left on the last point line) or at a
// record line (i left on it) or at the end.
std::vector<Vec4d> ReadQplPoints(const QplLines& lines, size_t& i, int64_t count);
// The runs of point lines from i on, one element of the kind per run, up to
// the next record line (i left on it) or the end.
PLF ReadPlfRecord(const QplLines& lines, size_t& i, char kind);
// (second field, third field) of an M line as integers; (0, 0) for any other line.
std::pair<int32_t, int32_t> ParseQplDegrees(std::string_view line);
// The non-empty knot lists of a T line's second and third fields (quotes
// stripped, numbers separated by blanks, tabs, CR or LF), U first.
std::vector<KnotVector> ParseQplKnots(std::string_view line);

// Takes each record as it is completed.
using QplRecordSink = std::function<void(BSP&&)>;

// The records of a qpl file, in the order they were completed; the source's
// bytes are given back once decoded.
std::vector<BSP> qpl_To_BSP(ModelSource& source);
// The same on text already decoded.
std::vector<BSP> ReadQplRecords(std::string_view text);
// The records one at a time, in the same order, none kept after take returns:
// a file of many records holds one at a time. With counts, the points each C
// line (or count line) declares against those its block holds go there
// ("control points"; short at the end of the file, or where a record line
// ends the block).
void ForEachQplRecord(std::string_view text, const QplRecordSink& take, DeclaredCounts* counts = nullptr);
void ForEachQplRecord(ModelSource& source, const QplRecordSink& take, DeclaredCounts* counts = nullptr);
