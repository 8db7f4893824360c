#include "meshpage/app/reader_selection.h"

#include <algorithm>

#include "lib/files/paths.h"
#include "meshpage/archive/unpack_budget.h"
#include "meshpage/io/content_tests.h"
#include "meshpage/io/referenced_files.h"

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

}  // namespace

const ReaderTable& Readers() { return Table(); }

ReaderTable SetReaders(ReaderTable table) {
  ReaderTable prev = std::move(Table());
  Table() = std::move(table);
  return prev;
}

GonsA ImportModel(const Text& path, const ReadOptions& options) {
  // The file the user chose and everything read for it share one budget for
  // the archives they unpack, nested ones included, and one listing of each
  // folder tree their references are looked up in.
  const UnpackBudgetScope unpackBudget(path);
  const ReferencedFilesScope lookups;
  return ImportModelAt(path, 0, options);
}

GonsA ImportModelAt(const Text& path, int depth, const ReadOptions& options) {
  const ReaderTable& table = Table();
  ModelSource source(path);
  const ReadContext context(source, &ImportModelAt, depth, options);
  auto call = [&](const ReaderRow* row) { return row && row->entry ? row->entry(context) : GonsA(); };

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
