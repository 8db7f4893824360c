#include "meshpage/app/reader_selection.h"

#include <algorithm>
#include <cerrno>

#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "meshpage/archive/unpack_budget.h"
#include "meshpage/io/content_tests.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/no_model_notes.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/readers_text/ply_lines.h"
#include "meshpage/readers_xml/xml_parser.h"

namespace {

ReaderTable& Table() {
  static ReaderTable table = BuiltinReaders();
  return table;
}

template <class Pred>
const ReaderRow* FindRow(const ReaderTable& table, Pred pred) {
  const auto it = std::find_if(table.begin(), table.end(), pred);
  return it == table.end() ? nullptr : &*it;
}

// Rows keyed by a text: an empty key matches no row.
const ReaderRow* RowBy(const ReaderTable& table, std::string_view ReaderRow::*field, std::string_view key) {
  if (key.empty()) return nullptr;
  return FindRow(table, [&](const ReaderRow& row) { return row.*field == key; });
}

// A file no reader took gave no model: what it is, when meshpage knows its
// format, in the user's words (NoteWhyNoModel). A file unpacked from an
// archive (depth > 0) is named, as the conversion's line names the archive.
// (Where a reader took the file, what it made of it is the reason; and the
// head the content tests read is still there to look at.)
void NoteUnreadFormat(ModelSource& source, int depth) {
  // Only a file is looked into: a folder an archive reader searched is none.
  if (!source.IsFile()) return;
  const Text name = GetFileName(source.Path());
  const Bytes head = source.Head(ModelSource::kKeptHead);
  const auto text = reinterpret_cast<const char*>(head.data());
  if (PLY_IsBinaryHeader(std::string_view(text, std::find(head.begin(), head.end(), 0) - head.begin()))) {
    NoteWhyNoModel(depth == 0 ? Text("binary PLY is not read, only ASCII PLY")
                              : name + " is a binary PLY, only ASCII PLY is read");
  } else if (depth > 0) {
    // The archives' candidates "dxf", "qpx", "mbl" and "mba" have no reader.
    NoteWhyNoModel(name + " is in a format that is not read");
  } else if (GetExtLower(source.Path()) == "qg3") {
    // The prompt offers ".qg3" files; under that name only a ZIP archive or
    // a text model of a format that is read gives a model.
    NoteWhyNoModel(".qg3 files are not read");
  }
}

// Reader selection on a source; the readers that take the file go into the
// report when there is one. `taken` tells whether a reader took it.
GonsA SelectAndRead(ModelSource& source, int depth, const ReadOptions& options, ImportReport* report, bool& taken) {
  const ReaderTable& table = Table();
  const Text& path = source.Path();
  const ReadContext context(source, &ImportModelAt, depth, options);
  auto call = [&](const ReaderRow* row) {
    if (!row || !row->entry) return GonsA();
    taken = true;
    if (report && std::find(report->readers.begin(), report->readers.end(), row->name) == report->readers.end()) {
      report->readers.push_back(row->name);
      report->archive = report->archive || row->archive;
    }
    // Elements the XML parser leaves out for their depth are said for
    // whichever reader parsed them.
    const XmlTooDeepScope tooDeep;
    GonsA model = row->entry(context);
    TellLeftOut(tooDeep.Line(), context, !model.empty());
    return model;
  };

  const Text ext = GetExtLower(path);
  const ReaderRow* byExtension = ext.empty() ? nullptr : FindRow(table, [&](const ReaderRow& row) {
    return std::find(row.extensions.begin(), row.extensions.end(), ext) != row.extensions.end();
  });
  GonsA model;
  if (byExtension) model = call(byExtension);
  else if (IsZipFile(source)) model = call(FindRow(table, [](const ReaderRow& row) { return row.zipSignature; }));

  // A model read is the answer whatever the text test says.
  if (!model.empty() || !IsTextFile(source)) return model;

  if (IsXmlFile(source)) model = call(RowBy(table, &ReaderRow::xmlRoot, XmlRootName(source)));
  else model = call(RowBy(table, &ReaderRow::sniffWord, SniffFormat(source)));
  if (model.empty()) model = call(RowBy(table, &ReaderRow::lastResort, ext));
  return model;
}

// A gzip-compressed file (VRML and X3D allow them, as ".wrz", ".x3dz" or
// under their plain extension) is refused before any reader sees its bytes,
// which no reader could make sense of: the note says what it is.
bool RefusedAsGzip(ModelSource& source, int depth) {
  if (!source.IsFile() || !IsGzipFile(source)) return false;
  NoteWhyNoModel(depth == 0 ? Text("gzip-compressed files are not read")
                            : GetFileName(source.Path()) + " is gzip-compressed and is not read");
  return true;
}

GonsA ImportFrom(ModelSource& source, int depth, const ReadOptions& options, ImportReport* report) {
  if (RefusedAsGzip(source, depth)) return GonsA();
  bool taken = false;
  GonsA model = SelectAndRead(source, depth, options, report, taken);
  if (model.empty() && !taken) NoteUnreadFormat(source, depth);
  return model;
}

// Why a file read by these readers gave no model: first what the path names,
// then whether a reader took it.
ImportFailure WhyNoModel(ModelSource& source, const ImportReport& report) {
  const F_Stat stat(source.Path());
  if (stat.HasError())
    return stat.Error() == ENOENT || stat.Error() == ENOTDIR ? ImportFailure::kNotFound : ImportFailure::kNotReadable;
  if (stat.IsFile()) {
    // Opens it, when no test or reader has, to see that it can be.
    (void)source.Head(1);
    if (!source.IsFile()) return ImportFailure::kNotReadable;
    if (source.TooLarge()) return ImportFailure::kTooLarge;
    if (source.Size() == 0) return ImportFailure::kEmptyFile;
  } else if (!report.archive) {
    // Only the archive readers search a folder.
    return ImportFailure::kNotAFile;
  }
  return report.readers.empty() ? ImportFailure::kNoReader : ImportFailure::kNothingRead;
}

}  // namespace

const ReaderTable& Readers() { return Table(); }

ReaderTable SetReaders(ReaderTable table) {
  ReaderTable prev = std::move(Table());
  Table() = std::move(table);
  return prev;
}

GonsA ImportModel(const Text& path, const ReadOptions& options, ImportReport* report) {
  // The file the user chose and everything read for it share one budget for
  // the archives they unpack, nested ones included, and one listing of each
  // folder tree their references are looked up in.
  const UnpackBudgetScope unpackBudget(path);
  const ReferencedFilesScope lookups;
  const NoModelNotesScope notes;
  ModelSource source(path);
  if (report) *report = ImportReport();
  GonsA model = ImportFrom(source, 0, options, report);
  if (report && model.empty()) {
    report->failure = WhyNoModel(source, *report);
    report->notes = NoModelNotes();
  }
  return model;
}

GonsA ImportModelAt(const Text& path, int depth, const ReadOptions& options) {
  ModelSource source(path);
  return ImportFrom(source, depth, options, nullptr);
}
