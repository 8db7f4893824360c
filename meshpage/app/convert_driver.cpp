#include "meshpage/app/convert_driver.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <new>
#include <set>
#include <system_error>
#include <utility>

#include "lib/files/file_io.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/folders/fresh_names.h"
#include "lib/log/tell_user.h"
#include "lib/log_sink/log_sink.h"
#include "lib/pixels/tga_decode.h"
#include "lib/shell/s_exec.h"
#include "lib/text/strings.h"
#include "meshpage/app/page_writer.h"
#include "meshpage/app/reader_selection.h"
#include "meshpage/io/left_out_nodes.h"
#include "meshpage/io/obj_writer.h"
#include "meshpage/io/model_source.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/texture_images.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/big_blocks.h"
#include "meshpage/model/face_fans.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/normals.h"
#include "platform/image_codecs.h"

namespace {

// The largest TGA texture written again as a PNG: 8192 x 8192 pixels (256 MiB
// of them); the file may hold no more bytes than such a picture could need.
constexpr uint64_t kTgaTexturePixels = uint64_t{1} << 26;
constexpr uint64_t kTgaTextureBytes = kTgaTexturePixels * 4 + (uint64_t{1} << 20);

// A 32-bit picture whose file says it has alpha bits and that is not wholly
// transparent keeps its alpha; many writers leave the alpha bytes at 0.
bool KeepsAlpha(const TgaPicture& picture) {
  if (picture.header.pixelDepth != 32 || (picture.header.descriptor & 0x0F) == 0) return false;
  return std::any_of(picture.pixels.begin(), picture.pixels.end(), [](uint32_t p) { return (p >> 24) != 0; });
}

// The TGA file as PNG bytes (browsers draw no TGA); false when it cannot be
// read as a TGA picture or encoded.
bool TgaAsPng(const Text& path, Bytes& png) {
  TgaPicture picture;
  if (DecodeTga(ReadFileBytes(path, kTgaTextureBytes), kTgaTexturePixels, TgaRows::kTopDown, picture) !=
      TgaStatus::kOk)
    return false;
  const bool alpha = KeepsAlpha(picture);
  const plat::CodecPicture codec{picture.width, picture.height, alpha ? 32 : 24, std::move(picture.pixels)};
  std::string why;
  return plat::EncodePicture(codec, alpha, "png", png, why) == plat::CodecStatus::kOk;
}

}  // namespace

FreshName NewOutputFolder() { return NewTimeFolder(GetDateFolder()); }

namespace {

// The line for a file that gives no output: the reason, then the file as it
// was chosen, as the user can see it (VisibleName). Returns false, what the
// conversion then returns.
bool NothingWritten(const Text& path, const Text& reason) {
  TellUserUtf8("meshpage", UserText(reason) + ", nothing written: " + VisibleName(UserText(path)));
  return false;
}

// Why the file gave no model, in the user's words.
Text NoModelReason(const ImportReport& report) {
  switch (report.failure) {
    case ImportFailure::kNone: break;
    case ImportFailure::kNotFound: return "not found";
    case ImportFailure::kNotReadable: return "not readable";
    case ImportFailure::kNotAFile: return "not readable (not a file)";
    case ImportFailure::kTooLarge: return "not readable (4 GiB or larger)";
    case ImportFailure::kEmptyFile: return "nothing to draw (the file is empty)";
    case ImportFailure::kNoReader:
      if (!report.notes.empty()) break;
      return "no model read from it (its format is not read)";
    case ImportFailure::kNothingRead: {
      if (!report.notes.empty()) break;
      if (report.archive) return "no model read from it (nothing in the archive is read as a model)";
      // Readers cannot tell a file without faces from one whose faces they do not read.
      const TextList readers(report.readers.begin(), report.readers.end());
      return "no model read from it (no faces or lines that the " + Join(readers, " or ") + " reader reads)";
    }
  }
  // What the readers found out says more than the general reason.
  if (!report.notes.empty()) return "no model read from it (" + Join(report.notes, "; ") + ")";
  return "no model read from it";
}

// A face of fewer corners is never drawn: the model text writes it as a comment.
constexpr size_t kFaceCorners = 3;

// A face the model text writes as a face (three corners or more) or a line
// of two points or more.
bool HasFacesOrLines(const GonsA& model) {
  return std::any_of(model.begin(), model.end(), [](const Gons& part) {
    return std::any_of(part.faces.begin(), part.faces.end(), [](const Face& f) { return f.size() >= kFaceCorners; }) ||
           std::any_of(part.lines.begin(), part.lines.end(), [](const Polyline& l) { return l.size() >= 2; });
  });
}

// What a conversion has begun to write: its output folder, and the files in
// it (texture copies, the model text) from the moment each is begun.
struct MadeOutput {
  Text folder;
  TextList files;
  bool whole = false;  // the model text and the page are written
};

// What a conversion whose model could not be written leaves behind:
// nothing, so that the next file gets the disk back. The folder is this
// conversion's own (NewOutputFolder made it), so the files it began in it
// go, and then the folder itself when nothing else is in it.
void RemoveOutput(const MadeOutput& made) {
  for (const Text& file : made.files) {
    // A copy keeps its source's mode; a read-only one is ours all the same.
    (void)F_Attribute(file).ResetIfSet(kFileAttrReadOnly);
    (void)RemoveFile(file);
  }
  if (!made.folder.empty()) (void)RemoveFolder(made.folder);
}

// The faces and lines the conversion leaves out, one text per cause. A
// value that is not a finite number is NaN, an infinity, or a coordinate
// whose text holds no number (the readers read it as NaN).
TextList DroppedTexts(const NonFiniteDrops& dropped) {
  const auto faces = [](size_t n) { return SayCount({n, "face", "faces"}); };
  const auto lines = [](size_t n) { return SayCount({n, "line", "lines"}); };
  TextList said;
  if (dropped.faces || dropped.lines)
    said.push_back(faces(dropped.faces) + " and " + lines(dropped.lines) +
                   " with values that are not finite numbers left out");
  if (dropped.noVertex) said.push_back(faces(dropped.noVertex) + " with a corner that names no vertex left out");
  if (dropped.noVertexLines)
    said.push_back(lines(dropped.noVertexLines) + " with a point that names no vertex left out");
  if (dropped.fewCorners) said.push_back(faces(dropped.fewCorners) + " of fewer than three corners left out");
  return said;
}

// The texts, one line each, when something is drawn.
void SayDropped(const NonFiniteDrops& dropped, const Text& path) {
  for (const Text& text : DroppedTexts(dropped)) TellUser("meshpage", text + ": " + path);
}

// A refusal holds what the readers left out (HeldLeftOut), so that a file
// from which nothing is drawn gets that one line: "nothing to draw (all its
// vertices lie on one point; left out (...): 1 Box)".
Text WithLeftOut(const Text& reason) {
  const TextList held = HeldLeftOut();
  if (held.empty()) return reason;
  const Text said = Join(held, "; ");
  if (!reason.empty() && reason.back() == ')') return reason.substr(0, reason.size() - 1) + "; " + said + ")";
  return reason + " (" + said + ")";
}

bool RunStages(const Text& path, MadeOutput& made) {
  // Packing and the normals below replace what readers would make of their own.
  ImportReport report;
  GonsA model = ImportModel(path, ReadOptions{.normalsRedone = true}, &report);
  ForgetFolderListings();  // the lookups are over
  if (model.empty()) {
    // What a file unpacked from an archive left out says more than the general reason.
    const TextList held = HeldLeftOut();
    report.notes.insert(report.notes.end(), held.begin(), held.end());
    return NothingWritten(path, NoModelReason(report));
  }
  // A reader that read nothing drawable and left things out gave them as
  // the reason, as a reader whose model had no part does.
  if (!HasFacesOrLines(model)) {
    const TextList held = HeldLeftOut();
    return NothingWritten(path, held.empty() ? Text("nothing to draw (no faces or lines)")
                                             : "no model read from it (" + Join(held, "; ") + ")");
  }
  // Nothing that is not finite reaches the model text; what is left out is
  // said, and is the reason when nothing is left to draw (a file whose every
  // coordinate is "nan" is refused for that, not for its box).
  NonFiniteDrops dropped;
  model = DropNonFinite(std::move(model), dropped);
  const Text droppedText = Join(DroppedTexts(dropped), "; ");
  // "<why> (<what was left out>)", or "nothing to draw (<why>; <what was left
  // out>)": what was left out alone stands for no faces or lines.
  const auto refused = [&](const Text& why, bool nothingToDraw) {
    const Text all = why.empty() ? droppedText : droppedText.empty() ? why : why + "; " + droppedText;
    return NothingWritten(path, WithLeftOut(nothingToDraw ? "nothing to draw (" + all + ")"
                                                          : droppedText.empty() ? why : why + " (" + droppedText + ")"));
  };
  if (!HasFacesOrLines(model)) return refused(droppedText.empty() ? "no faces or lines" : "", true);
  const Box3d box = GetBox(model);
  const Vec3d extent = box.max - box.min;
  if (extent.x == 0.0 && extent.y == 0.0 && extent.z == 0.0) return refused("all its vertices lie on one point", true);
  // A box (or size) not finite even without the values that are not (the box
  // skips them): nothing to draw, and the page must never get such a number.
  if (!std::isfinite(extent.x) || !std::isfinite(extent.y) || !std::isfinite(extent.z))
    return refused("the model's box is not finite", false);
  // Something is drawn: what the readers left out is said on its own.
  TellHeldLeftOut();
  SayDropped(dropped, path);

  const FreshName out = NewOutputFolder();
  if (out.path.empty())
    return NothingWritten(path, out.error == EEXIST
                                    ? "every output folder name of this second is in use in " + GetDateFolder()
                                    : "no output folder can be made in " + GetDateFolder() + " (" +
                                          FreshNameReason(out.error) + ")");
  const Text& folder = out.path;
  made.folder = folder;
  const Text outputPath = folder + "/" + ToSafeName(GetFileTitle(path) + ".qmo");

  model = PackAll(std::move(model));
  model = CalcPackedNormals(std::move(model), 30);
  // The page draws each face as the fan from its first corner.
  model = CoverFacesByFans(std::move(model));
  model = CopyTextures(std::move(model), outputPath, &made.files);
  made.files.push_back(outputPath);
  // Each file takes its name only when written whole: a model that fails
  // leaves nothing under its name, and a page is made only for a whole model.
  if (!Export_OBJ(model, outputPath)) {
    TellUser("meshpage", "model not written: " + outputPath);
    RemoveOutput(made);
    return false;
  }
  if (!Export_HTML(outputPath, box, nullptr)) {
    TellUser("meshpage", "page not written: " + ChangeExt(outputPath, "html"));
    return false;
  }
  made.whole = true;
  OpenWithExplorer(folder);
  return true;
}

// The stages of one conversion. Memory that runs out on any of its threads,
// or a thread that cannot be started, ends the conversion where it is (the
// exception leaves the stages, whose lists go with it): the file is said to
// need more memory, what it began to write goes, and the next file gets
// the memory back. Past the page, only the opening of the folder is left.
bool ConvertStages(const Text& path) {
  MadeOutput made;
  try {
    return RunStages(path, made);
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error& e) {
    if (e.code() != std::errc::resource_unavailable_try_again) throw;
  }
  // The memory back first: the removals and the line below allocate.
  ReleaseBigBlocks();
  if (made.whole) {
    TellUserUtf8("meshpage", "the output folder could not be opened: " + VisibleName(UserText(made.folder)));
    return true;
  }
  RemoveOutput(made);
  return NothingWritten(path, "not enough memory to convert it");
}

}  // namespace

bool ConvertFile(const Text& path) {
  // The lookups keep, up to the copies beside the output, which reference
  // gave each texture found, and say each name once.
  const ReferencedFilesScope lookups;
  // The readers' left-out lines wait until the stages know whether anything is drawn.
  const HeldLeftOutScope leftOut(path);
  const bool written = ConvertStages(path);
  // The big lists' memory serves the stages of one conversion, not the next.
  ReleaseBigBlocks();
  // Its folders are filled or removed by now: no other run's tidying takes them.
  ReleaseTakenFolders();
  return written;
}

GonsA DropNonFinite(GonsA model, NonFiniteDrops& dropped) {
  const auto point = [](const Vec3d& p) { return p.IsFinite(); };
  const auto texCoord = [](const Vec2d& t) { return t.IsFiniteAsFloat(); };
  const auto all = [](const auto& list, auto finite) { return std::all_of(list.begin(), list.end(), finite); };
  for (Gons& part : model) {
    const bool verticesFinite = all(part.vertices, point), texCoordsFinite = all(part.texCoords, texCoord),
               normalsFinite = all(part.normals, point);
    if (verticesFinite && texCoordsFinite && normalsFinite && CornersNameTheirEntries(part, kFaceCorners)) continue;
    // Whether the index names a value that is not finite: a list of finite
    // values is not looked into, and an index outside its list names no value
    // (Pack would read it as zero).
    const auto bad = [](const auto& list, bool listFinite, int32_t i, auto finite) {
      return !listFinite && NamesEntry(i, list.size()) && !finite(list[static_cast<size_t>(i)]);
    };
    const auto badVertex = [&](int32_t i) { return bad(part.vertices, verticesFinite, i, point); };
    const size_t vertexCount = part.vertices.size();

    // One pass over the corners of each face: it is left out for a corner
    // that names no vertex, else for fewer than three corners, else for a
    // value that is not finite; a corner it keeps forgets a normal that is
    // not finite and the indices that name no entry.
    size_t noVertex = 0, fewCorners = 0, notFinite = 0, kept = 0;
    for (Face& face : part.faces) {
      bool named = true, finite = true;
      for (CornerIdx& c : face) {
        if (!NamesEntry(c.vertex, vertexCount)) {
          named = false;
          break;
        }
        finite = finite && !badVertex(c.vertex) && !bad(part.texCoords, texCoordsFinite, c.texCoord, texCoord);
        if (c.normal >= 0 &&
            (!NamesEntry(c.normal, part.normals.size()) || bad(part.normals, normalsFinite, c.normal, point)))
          c.normal = -1;
        if (c.texCoord >= 0 && !NamesEntry(c.texCoord, part.texCoords.size())) c.texCoord = -1;
      }
      if (!named) {
        ++noVertex;
      } else if (face.size() < kFaceCorners) {
        ++fewCorners;
      } else if (!finite) {
        ++notFinite;
      } else {
        if (&face != &part.faces[kept]) part.faces[kept] = std::move(face);
        ++kept;
      }
    }
    part.faces.erase(part.faces.begin() + static_cast<std::ptrdiff_t>(kept), part.faces.end());

    size_t noVertexLines = 0;
    const size_t lines = part.lines.size();
    std::erase_if(part.lines, [&](const Polyline& line) {
      bool finite = true;
      for (int32_t i : line) {
        if (!NamesEntry(i, vertexCount)) {
          ++noVertexLines;
          return true;
        }
        finite = finite && !badVertex(i);
      }
      return !finite;
    });
    dropped.noVertex += noVertex;
    dropped.fewCorners += fewCorners;
    dropped.faces += notFinite;
    dropped.noVertexLines += noVertexLines;
    dropped.lines += lines - part.lines.size() - noVertexLines;
  }
  return model;
}

TextList GetTextures(const GonsA& model) {
  TextList out;
  std::set<Text> seen;
  for (const Gons& part : model) {
    const Text& texture = part.texture;
    if (texture.empty() || seen.count(texture)) continue;
    // A name kept for a texture not found is not looked for again.
    if (!IsFullPath(texture) || !FileExists(texture, false)) continue;
    seen.insert(texture);
    out.push_back(texture);
  }
  return out;
}

GonsA RenameTextures(GonsA model, const TextList& oldPaths, const TextList& newPaths) {
  std::map<Text, Text> renamed;  // emplace keeps the first entry of a path
  for (size_t i = 0; i < oldPaths.size() && i < newPaths.size(); ++i) renamed.emplace(oldPaths[i], newPaths[i]);
  if (renamed.empty()) return model;
  for (Gons& part : model) {
    const auto hit = renamed.find(part.texture);
    if (hit != renamed.end()) part.SetTexture(hit->second);
  }
  return model;
}

namespace {

// The file a texture is taken from: a TGA's PNG, JPEG or BMP beside it, when
// there is one (browsers draw no TGA); else the texture itself.
Text TextureFileFor(const Text& source) {
  if (GetExtLower(source) != "tga") return source;
  for (const char* ext : {"png", "jpg", "bmp"}) {
    const Text candidate = ChangeExt(source, ext);
    if (FileExists(candidate, false)) return candidate;
  }
  return source;
}

// A name kept for a texture that is not used, when the page would load it
// from the output folder itself ("wood.png", "./wood.png"): no copy may take
// it, or the page would draw that part with another texture.
void ReserveKeptName(Text kept, std::set<Text>& taken) {
  while (kept.size() > 2 && kept[0] == '.' && IsSeparator(kept[1])) kept.erase(0, 2);
  if (!kept.empty() && GetFileName(kept).size() == kept.size()) taken.insert(ToLower(kept));
}

}  // namespace

GonsA CopyTextures(GonsA model, const Text& outputPath, TextList* begun) {
  const Text target = AddSeparator(GetFolder(outputPath));
  TextList from, to;     // each found texture and what the model names instead
  std::set<Text> taken;  // lower-cased copy names in use
  for (const Gons& part : model)
    if (!part.texture.empty() && !IsFullPath(part.texture)) ReserveKeptName(part.texture, taken);
  // A found texture that is not used is said, once, by each name the model
  // gives it (the lookups kept them), and keeps the first, as a texture not
  // found does: no folder of this machine goes to the page, which draws the
  // part in its colour.
  const auto unused = [&](const Text& source, const Text& why, const Text& note) {
    std::vector<FileReference> references = ReferencesTo(source);
    if (references.empty()) references.push_back({source, model.name});
    for (const FileReference& r : references) TellOnce(why + ": " + r.reference + note, r.modelPath);
    from.push_back(source);
    to.push_back(KeptTextureName(references.front().reference));
    ReserveKeptName(to.back(), taken);
  };
  // What is no image is known before any copy takes a name.
  std::vector<std::pair<Text, Text>> images;  // each source and the file taken for it
  for (const Text& source : GetTextures(model)) {
    Text chosen = TextureFileFor(source);
    if (IsTextureImage(chosen)) {
      images.emplace_back(source, std::move(chosen));
      continue;
    }
    // An image of a format the page cannot show is said as such, not as no image.
    const Text format = UnshownImageFormat(chosen);
    const Text why = format.empty() ? Text("texture not an image")
                                    : "texture in a format the page cannot show (" + format + ")";
    unused(source, why, chosen == source ? Text() : " (" + GetFileName(chosen) + " beside it)");
  }
  for (const auto& [source, chosen] : images) {
    // A TGA with nothing a browser draws beside it goes as a PNG; one that
    // cannot be read so is copied as it is.
    Bytes png;
    const bool asPng = GetExtLower(chosen) == "tga" && TgaAsPng(chosen, png);
    if (GetExtLower(chosen) == "tga" && !asPng) DumpLine("TGA texture not read, copied as it is: " + chosen);
    const Text safe = ToSafeName(GetFileName(asPng ? ChangeExt(chosen, "png") : chosen));
    const Text copy = target + TakeDistinctName(safe, taken);
    if (begun) begun->push_back(copy);
    if (asPng ? !WriteFileBytes(copy, png) : !CopyFileTo(chosen, copy, false)) {
      unused(source, "texture not copied", Text());
      continue;
    }
    from.push_back(source);
    to.push_back(copy);
  }
  // A found texture that is gone since it was found is not found.
  const std::set<Text> handled(from.begin(), from.end());
  std::set<Text> gone;
  for (const Gons& part : model)
    if (IsFullPath(part.texture) && !handled.count(part.texture) && gone.insert(part.texture).second)
      unused(part.texture, "texture not found", Text());
  return RenameTextures(std::move(model), from, to);
}

void OpenWithExplorer(const Text& folder) { OpenFolderOrSayWhere(folder, "meshpage", "the output folder"); }
