// Reader selection: which reader turns a model file into a GonsA.
//
//   GonsA model = ImportModel(path);   // no parts when nothing could read it
//   ImportReport report;                // why not, for the user
//   GonsA model = ImportModel(path, {}, &report);
//
// The readers stand in one ordered table, a row per format (reader_table.cpp).
// For a file, in this order:
//   0. a gzip-compressed file goes to no reader (the report's note says so);
//   1. the first row listing its lower-case extension is called; when no row
//      lists it and the file is a ZIP archive, the row that takes ZIP
//      archives of any other extension;
//   2. a model with parts, or a file that is no text file, ends the search;
//   3. an XML file goes to the row of its root element's name, any other
//      text file to the row of SniffFormat's word (the same reader may be
//      called a second time here);
//   4. still no parts: the row that takes the extension as its last resort.
// A row without an entry (its reader is not in this build) gives no model
// but still takes its files. Every call reads the file once: the content
// tests and the chosen readers share one ModelSource.
#pragma once
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"

// Why the chosen file gave no model.
enum class ImportFailure {
  kNone,         // it gave a model with parts
  kNotFound,     // the path names nothing
  kNotReadable,  // it cannot be looked at or opened
  kNotAFile,     // a folder, device or pipe, and no archive reader searched it
  kTooLarge,     // kModelFileLimit bytes or more: never read whole
  kEmptyFile,    // a file of no bytes
  kNoReader,     // no reader of this build takes its format
  kNothingRead,  // readers took it and gave no part
};
struct ImportReport {
  ImportFailure failure = ImportFailure::kNone;
  // The readers that took it (a row with an entry was called), each once, in
  // the order they were called.
  std::vector<std::string_view> readers;
  // One of them is an archive reader.
  bool archive = false;
  // What the readers noted of why it gave no model (NoteWhyNoModel), in the
  // order they noted it; reader selection notes what a file no reader took
  // is, where it knows: a gzip-compressed file, a binary PLY, a ".qg3" file,
  // a file unpacked from an archive (by its name).
  TextList notes;
};

// The report, when given, is filled in anew.
GonsA ImportModel(const Text& path, const ReadOptions& options = {}, ImportReport* report = nullptr);
// The same for a file unpacked from an archive `depth` levels down (0: the
// file the user chose); the archive readers reach it through ReadContext::Import.
GonsA ImportModelAt(const Text& path, int depth, const ReadOptions& options = {});

// One format. Empty texts match nothing.
struct ReaderRow {
  std::string_view name = {};
  // Lower case, without the dot; the first row listing an extension takes it.
  std::vector<std::string_view> extensions = {};
  // The root element's name of XML text files it takes.
  std::string_view xmlRoot = {};
  // The SniffFormat word of other text files it takes.
  std::string_view sniffWord = {};
  // Takes ZIP archives whose extension no row lists.
  bool zipSignature = false;
  // An extension it takes last, for a text file that gave no model otherwise.
  std::string_view lastResort = {};
  // An archive reader: it reads no model itself but hands the files it
  // unpacks back to reader selection.
  bool archive = false;
  // nullptr: the reader is not part of this build.
  ReaderEntry entry = nullptr;
};
using ReaderTable = std::vector<ReaderRow>;

// The readers of this build, in selection order.
ReaderTable BuiltinReaders();
// The table in use.
const ReaderTable& Readers();
// Installs a table (tests); returns the previous one.
ReaderTable SetReaders(ReaderTable table);
