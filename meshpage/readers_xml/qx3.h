// qx3 files, the tool set's XML form of a 3DS file, read into a GonsA.
//
//   GonsA model = QX3_FileToGonsA(context);   // no parts when nothing was read
//
// The root "q_xml_3DS" holds, at any depth, "_4D4D_MAIN3DS", and below it
// one element per chunk named "_" + four hexadecimal digits of the id + "_"
// + the chunk's name ("_3D3D_EDIT3DS", "_4000_OBJECT", ...), numbers written
// as text. The elements become the same Chunk3DS tree that a binary 3DS file
// gives and ThreeDS_ToGonsA turns it into the same model; nothing is turned
// or scaled. The file entry converts the editor's objects one at a time, so
// that the chunk tree of the whole file is never held beside the XML tree,
// and its parse leaves out objects that give no part.
//
// A chunk's id is its "qx3_id" attribute (hexadecimal), else the element
// name's digits; "qx3_len" (decimal) is only stored. Counts ("Count") are
// stored as the chunk's word and size nothing: the lists hold one entry per
// data element ("vPosition", "tPosition", "vIndex") or number there is; the
// file entry says a list that holds fewer than its count.
// Element names are compared exactly; numbers in texts are separated by
// blanks, tabs, CRs and LFs. Element readers follow the fixed shape of the
// format, a few levels deep; the parser bounds the depth of the tree itself.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"
#include "meshpage/io/declared_counts.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"
#include "meshpage/readers_bin/chunk_tree_3ds.h"

// QX3_TextToGonsA of the file's text, the model named after the path
// (modified flag set) and its texture names resolved beside the file; lists
// holding fewer entries than their "Count" are said once.
GonsA QX3_FileToGonsA(const ReadContext& context);
// QX3_ToGonsA of the parsed text; the parse leaves out the editor's small
// objects that give no part (the model is the same). The source given, whose
// text it is, is released once the text is parsed.
GonsA QX3_TextToGonsA(std::string_view text, ModelSource* release = nullptr, DeclaredCounts* counts = nullptr);
// ThreeDS_ToGonsA (ParseMainQX3 (root)) without the whole chunk tree: the
// editor's materials are read first, then its objects one at a time. With
// counts, the "Count" of each of its objects' lists against the entries the
// list holds goes there (ThreeDS_CountLists).
GonsA QX3_ToGonsA(const Xml_E& root, DeclaredCounts* counts = nullptr);

// The file's chunk tree; the empty chunk unless the root is "q_xml_3DS".
Chunk3DS ReadChunksQX3(ModelSource& source);

// The chunk tree below the first "_4D4D_MAIN3DS" (pre-order); the empty chunk
// unless the root is "q_xml_3DS" and holds one.
Chunk3DS ParseMainQX3(const Xml_E& root);
// Id and length from "qx3_id" (or the name after its first character) and "qx3_len".
Chunk3DS ChunkFromElementQX3(const Xml_E& element);

// One reader per element of the format; an element of another name gives its header alone.
Chunk3DS ParseEditQX3(const Xml_E& element);
Chunk3DS ParseMaterialQX3(const Xml_E& element);
Chunk3DS ParseDiffuseQX3(const Xml_E& element);
Chunk3DS ParseTexMapQX3(const Xml_E& element);
Chunk3DS ParseObjectQX3(const Xml_E& element);
Chunk3DS ParseTriMeshQX3(const Xml_E& element);
Chunk3DS ParseVertexListQX3(const Xml_E& element);
Chunk3DS ParseMapListQX3(const Xml_E& element);
Chunk3DS ParseFaceListQX3(const Xml_E& element);
Chunk3DS ParseMeshMatGroupQX3(const Xml_E& element);
Chunk3DS ParseKeyfQX3(const Xml_E& element);
Chunk3DS ParseObjDesQX3(const Xml_E& element);
Chunk3DS ParseHierarchyQX3(const Xml_E& element);
// Any other element: the header alone, its children not read.
Chunk3DS ParseOtherQX3(const Xml_E& element);

// The first three tokens as decimal integers (0 where not numeric); all
// three 0 when the text has fewer than three tokens.
std::array<int32_t, 3> ReadThreeIntsQX3(std::string_view text);
