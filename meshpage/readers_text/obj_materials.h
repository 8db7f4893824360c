// The OBJ reader's material library: where it is (the name after the first
// "mtllib" as it stands, then beside the OBJ file, else the OBJ file itself),
// what the user is told when it is not there, its "newmtl", "Kd" and
// "map_Kd" lines (other lines, the OBJ file's geometry among them, are passed
// over), and the colours of parts that name no material of it.
//
//   std::vector<GonsMtl> materials = obj::ReadMaterials(library, objPath, ownMaterialLines);
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/model/gons.h"

// One of 16 colours: 128 per channel, 255 where bit 3 and the channel's bit are set.
int32_t PaletteColor16(int32_t index);

namespace obj {

// The library named `library` (empty: none named) of the OBJ file at
// objPath; when that is the OBJ file itself, its material lines (as the
// block reading kept them) are read instead of the file. A library named and
// not found is said on the error stream once per conversion (TellOnce),
// by the name the model gives: "material library not found: <name>:
// <objPath>", or "material library not readable: <name>: <objPath>" when the
// name is a folder, a pipe or a device (never opened) or the file cannot be
// read; the OBJ file's own material lines then stand in for a library not
// found.
std::vector<GonsMtl> ReadMaterials(const Text& library, const Text& objPath,
                                   const std::vector<std::string_view>& ownLines);

// The file the named library is: the name as it stands, then beside the OBJ
// file (each also in another letter case; only a plain file); empty when
// neither is one or no name is given.
Text FindLibrary(const Text& library, const Text& objPath);
// The materials of a library file; none when it cannot be read, which
// `readable` (when given) then tells.
std::vector<GonsMtl> ReadMaterialFile(const Text& path, bool* readable = nullptr);

}  // namespace obj
