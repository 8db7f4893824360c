#include "meshpage/readers_text/obj_materials.h"

#include <cerrno>

#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "meshpage/io/model_source.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/referenced_files.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/unit_color.h"
#include "meshpage/readers_text/obj_blocks.h"

namespace obj {

namespace {

// A line source over a list of lines, shaped like LineCursor.
class ListLines {
 public:
  explicit ListLines(const std::vector<std::string_view>& lines) : lines_(lines) {}
  bool Next(std::string_view& line) {
    if (i_ >= lines_.size()) return false;
    line = lines_[i_++];
    return true;
  }

 private:
  const std::vector<std::string_view>& lines_;
  size_t i_ = 0;
};

template <class Lines>
std::vector<GonsMtl> ParseMaterials(Lines lines) {
  std::vector<GonsMtl> out;
  GonsMtl m;
  std::string_view line;
  while (lines.Next(line)) {
    const std::string_view t = TrimCSpaceLeft(line);
    // Geometry lines of an OBJ file read as its own library are passed over.
    if (t.empty() || t[0] == '#' || t[0] == 'v' || t[0] == 'f' || t[0] == 'l') continue;
    std::string_view rest = t, key, next;
    if (!NextToken(rest, kBlankSet, key)) continue;
    if (key == "newmtl") {
      if (!m.name.empty()) {
        out.push_back(m);
        m.Clear();
      }
      m.SetName(NextToken(rest, kBlankSet, next) ? Text(next) : Text(" "));
    } else if (key == "Kd") {
      const Vec3d c = ParseVec3d(From(t, 3), kBlankSet);
      m.SetColor(ColorFromUnit(c.x, c.y, c.z));
    } else if (key == "map_Kd") {
      if (NextToken(rest, kBlankSet, next)) m.SetTexture(Text(TrimCSpace(From(t, 6))));
    }
  }
  if (!m.name.empty()) out.push_back(m);
  return out;
}

bool SameFile(const Text& a, const Text& b) { return a == b || NormalizeSeparators(a) == NormalizeSeparators(b); }

// Something is there under the name, though no file: a folder, a pipe, a
// device, or a name the system will not resolve (a loop of links, a folder
// that may not be searched). Looked at without opening it.
bool SomethingThere(const Text& path) {
  const F_Stat stat(path);
  return !stat.HasError() || (stat.Error() != ENOENT && stat.Error() != ENOTDIR);
}

// Once per conversion, by the name the model gives, with the model.
void SayLibrary(const char* why, const Text& library, const Text& objPath) {
  TellOnce(Text("material library ") + why + ": " + library, objPath);
}

}  // namespace

Text FindLibrary(const Text& library, const Text& objPath) {
  if (library.empty()) return Text();
  const Text found = FindExistingPath(library);
  return found.empty() ? FindExistingPath(ModelFolder(objPath) + library) : found;
}

std::vector<GonsMtl> ReadMaterialFile(const Text& path, bool* readable) {
  ModelSource lib(path);
  const std::string_view text = lib.DecodedText();
  if (readable) *readable = lib.IsFile() && !lib.TooLarge() && (lib.Size() == 0 || !lib.AllBytes().empty());
  return ParseMaterials(ContinuedLines(LineCursor(text)));
}

std::vector<GonsMtl> ReadMaterials(const Text& library, const Text& objPath,
                                   const std::vector<std::string_view>& ownLines) {
  if (library.empty()) return ParseMaterials(ListLines(ownLines));
  const Text found = FindLibrary(library, objPath);
  if (found.empty()) {
    // Nothing is opened: a pipe or device of the name would block or never end.
    const bool there = SomethingThere(library) || SomethingThere(ModelFolder(objPath) + library);
    SayLibrary(there ? "not readable" : "not found", library, objPath);
    return ParseMaterials(ListLines(ownLines));
  }
  if (SameFile(found, objPath)) return ParseMaterials(ListLines(ownLines));
  bool readable = true;
  std::vector<GonsMtl> materials = ReadMaterialFile(found, &readable);
  if (!readable) SayLibrary("not readable", library, objPath);
  return materials;
}

}  // namespace obj

int32_t PaletteColor16(int32_t index) {
  const int32_t bright = (index & 8) ? index : 0;
  const int32_t red = (bright & 1) ? 255 : 128;
  const int32_t green = (bright & 2) ? 255 : 128;
  const int32_t blue = (bright & 4) ? 255 : 128;
  return red + 256 * green + 65536 * blue;
}
