/*
 * Reads an OBJ model in three passes over shared state. First the decoded text is cut into line
 * blocks, which obj::ReadBlocks reads on several threads into reading_. Next the material library
 * is read from the blocks' first library name and their material lines. Last, the blocks' part
 * breaks are walked in file order: each stretch of faces and polylines between breaks is queued in
 * pending_, and a break that closes a part has Flush build it with builder_, name and colour it,
 * and keep it in model_.
 */
#include "meshpage/readers_text/obj.h"

#include <algorithm>
#include <unordered_map>

#include "lib/messages/message_base.h"
#include "lib/text/encoding.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/unit_color.h"
#include "meshpage/readers_text/obj_blocks.h"
#include "meshpage/readers_text/obj_materials.h"
#include "meshpage/readers_text/obj_parts.h"

namespace {

// Only this many leading bytes are decoded to look for the producer markers below; a marker
// further in is not seen.
constexpr size_t kHeadBytes = 16384;
// The text is read in blocks of lines of about this size, on several threads.
constexpr size_t kBlockBytes = size_t{1} << 18;
// Any one of these in the head keeps the model as it is; without one, the model is turned from Y
// up to Z up.
constexpr std::string_view kHeadMarkers[] = {
    "1.00.2012.",
    "Created with Kaydara FBX",
    "Created with Autodesk FBX SDK",
};

using obj::BlockResult;
using obj::BreakKind;
using obj::BreakLine;
using obj::ValueCounts;

class ObjReader {
 public:
  ObjReader(ModelSource& source, const ReadOptions& options, size_t blockBytes)
      : source_(source), path_(source.Path()), lean_(options.normalsRedone), blockBytes_(blockBytes) {}

  GonsA Read() {
    const Text head = DecodeText(source_.Head(kHeadBytes));
    bool turn = true;
    for (std::string_view marker : kHeadMarkers)
      if (head.find(marker) != Text::npos) turn = false;

    const auto meter = MakeMeter("Import OBJ ...", 10);
    const std::string_view text = source_.DecodedText();
    // Only the text is read from here on: the bytes' memory goes back.
    source_.KeepTextOnly();
    const std::vector<LineBlock> blocks = obj::CutBlocks(text, blockBytes_);
    if (blocks.empty()) return GonsA();
    // Blocks follow one another, so the last block's first line plus its lines is the file's line
    // count; the meter total is clamped to 32 bits and used only from 10 lines up.
    const size_t lineCount = blocks.back().firstLine + blocks.back().lines;
    const uint32_t total = static_cast<uint32_t>(std::min<size_t>(lineCount, UINT32_MAX));
    if (lineCount >= 10) meter->SetTotal(total);

    obj::ReadBlocks(text, blocks, reading_);
    ReadMaterials();
    if (materials_.size() >= 2) {
      current_ = materials_[0];
    } else {
      current_.Clear();
      current_.SetColor(ColorFromUnit(1.1, 1.1, 1.1));
    }

    // Breaks are handled in file order so each sees the names and material set before it: a block
    // with breaks after 4 and 9 of its 12 faces queues 0–4 and 4–9, each before its break is
    // handled, and leaves 9–12 pending for the next block.
    for (size_t b = 0; b < blocks.size(); ++b) {
      BlockResult& block = reading_.results[b];
      size_t faces = 0, lines = 0;
      for (const BreakLine& breakLine : block.breaks) {
        pending_.Add({&block.faces, faces, breakLine.faces, &block.lines, lines, breakLine.lines, false});
        faces = breakLine.faces;
        lines = breakLine.lines;
        Break(breakLine);
      }
      pending_.Add({&block.faces, faces, block.faces.Runs(), &block.lines, lines, block.lines.Runs(), true});
      const size_t done = blocks[b].firstLine + blocks[b].lines;
      if (lineCount >= 10) meter->Show(static_cast<uint32_t>(std::min<size_t>(done, total)));
    }
    // The last open part is closed as a material break would close it, with the whole file's value
    // counts and the line count as its line.
    if (!pending_.Empty()) {
      // The text is no longer needed, and the model has a part.
      source_.Release();
      Flush(BreakKind::Material, static_cast<int32_t>(lineCount), reading_.totals);
    }
    reading_.results.clear();
    reading_.lists = obj::ValueLists();

    NameAfterPath(model_, path_);
    if (turn) model_ = TurnYUpToZUp(std::move(model_));
    return std::move(model_);
  }

 private:
  // The library named by the first "mtllib" line, with the material lines
  // of the file itself in case it is its own library.
  void ReadMaterials() {
    Text library;
    bool named = false;
    std::vector<std::string_view> materialLines;
    for (const BlockResult& r : reading_.results) {
      if (r.hasLibrary && !named) {
        library = Text(r.library);
        named = true;
      }
      materialLines.insert(materialLines.end(), r.materialLines.begin(), r.materialLines.end());
    }
    materials_ = obj::ReadMaterials(library, path_, materialLines);
    // try_emplace keeps the first material of a repeated name, so a usemtl of that name always
    // picks the first one.
    for (size_t k = 0; k < materials_.size(); ++k) materialIndex_.try_emplace(materials_[k].name, k);
  }

  // A part break line, as the reading of the lines in order meets it.
  void Break(const BreakLine& line) {
    const auto i = static_cast<int32_t>(line.line);
    switch (line.kind) {
      case BreakKind::Object:
        if (!pending_.Empty()) Flush(BreakKind::Object, i, line.counts);
        objectName_ = Text(line.name);
        break;
      case BreakKind::Group:
        // A group line repeating the current group name goes on with the part instead of closing
        // it; object and material lines close any nonempty part.
        if (line.name != groupName_ && !pending_.Empty()) Flush(BreakKind::Group, i, line.counts);
        groupName_ = Text(line.name);
        break;
      case BreakKind::Material: {
        if (!pending_.Empty()) Flush(BreakKind::Material, i, line.counts);
        // An unknown material name keeps the current material but gives it a palette colour chosen
        // by the usemtl line's number.
        const auto found = materialIndex_.find(Text(line.name));
        if (found != materialIndex_.end())
          current_.Assign(materials_[found->second]);
        else
          current_.SetColor(PaletteColor16(i));
        break;
      }
    }
  }

  void Flush(BreakKind kind, int32_t i, const ValueCounts& counts) {
    const obj::ValueLists& lists = reading_.lists;
    Gons part = builder_.Build(lists.vertices, lists.normals, lists.texCoords, counts, pending_,
                               groupName_.empty() ? objectName_ : groupName_, lean_);
    // A part closed by a material break, or built while a named material is current, takes that
    // material's name and colour; otherwise an object break colours it by its line and a group
    // break by the count of parts so far.
    if (kind == BreakKind::Material || !current_.name.empty()) {
      part.SetName(current_.name);
      part.SetColor(current_.color);
    } else {
      part.SetColor(PaletteColor16(kind == BreakKind::Object ? i : static_cast<int32_t>(model_.size())));
    }
    if (!current_.texture.empty()) part.SetTexture(TexturePath(current_.texture));
    KeepPart(model_, std::move(part));
    pending_.Clear();
  }

  // Each reference is looked up once per file.
  const Text& TexturePath(const Text& reference) {
    auto it = textures_.find(reference);
    // The first lookup of a name searches beside the model's path and caches the result, found or
    // not, for later parts.
    if (it == textures_.end()) it = textures_.emplace(reference, FindReferencedFile(path_, reference)).first;
    return it->second;
  }

  ModelSource& source_;
  Text path_;
  bool lean_;
  size_t blockBytes_;
  obj::BlockReading reading_;
  obj::Pending pending_;
  std::vector<GonsMtl> materials_;
  std::unordered_map<Text, size_t> materialIndex_;
  std::unordered_map<Text, Text> textures_;
  GonsMtl current_;
  Text objectName_;
  Text groupName_;
  obj::PartBuilder builder_;
  GonsA model_;
};

}  // namespace

GonsA OBJ_ToGonsA(const ReadContext& context) { return OBJ_ToGonsA(context, kBlockBytes); }

GonsA OBJ_ToGonsA(const ReadContext& context, size_t blockBytes) {
  return ObjReader(context.Source(), context.Options(), blockBytes).Read();
}
