// The readers of meshpage, one row per format, in the order reader
// selection tries the extensions. A new reader is one row here (and its
// module linked into meshpage_app); a row without an entry keeps its files
// from reaching other readers until its reader lands.
#include "meshpage/app/reader_selection.h"
#include "meshpage/archive/archive_readers.h"
#include "meshpage/readers_bin/reader_3ds.h"
#include "meshpage/readers_text/ac3d.h"
#include "meshpage/readers_text/mqo.h"
#include "meshpage/readers_text/obj.h"
#include "meshpage/readers_text/ply.h"
#include "meshpage/readers_text/qpl.h"
#include "meshpage/readers_text/stl.h"
#include "meshpage/readers_text/vrml.h"
#include "meshpage/readers_xml/amf.h"
#include "meshpage/readers_xml/collada_model.h"
#include "meshpage/readers_xml/nxr.h"
#include "meshpage/readers_xml/qx3.h"
#include "meshpage/readers_xml/threemf.h"
#include "meshpage/readers_xml/x3d.h"

ReaderTable BuiltinReaders() {
  return {
      {.name = "OBJ", .extensions = {"obj", "qmo"}, .sniffWord = "obj", .entry = OBJ_ToGonsA},
      {.name = "X3D", .extensions = {"x3d"}, .xmlRoot = "X3D", .entry = X3D_FileToGonsA},
      {.name = "VRML", .extensions = {"wrl", "x3dv"}, .sniffWord = "wrl", .entry = WRL_ToGonsA},
      {.name = "AC3D", .extensions = {"ac"}, .sniffWord = "ac3", .entry = AC3D_ToGonsA},
      {.name = "NXR", .extensions = {"nxr"}, .xmlRoot = "nxr", .entry = NXR_ToGonsA},
      {.name = "AMF", .extensions = {"amf"}, .xmlRoot = "amf", .entry = AMF_FileToGonsA},
      {.name = "3MF", .extensions = {"3mf", "model"}, .xmlRoot = "model", .entry = ThreeMF_ToGonsA},
      {.name = "3DS", .extensions = {"3ds"}, .entry = ThreeDS_FileToGonsA},
      {.name = "qx3", .extensions = {"qx3"}, .xmlRoot = "q_xml_3DS", .entry = QX3_FileToGonsA},
      {.name = "COLLADA", .extensions = {"dae"}, .xmlRoot = "COLLADA", .entry = DAE_FileToGonsA},
      {.name = "ZAE", .extensions = {"zae"}, .archive = true, .entry = ZAE_FileToGonsA},
      {.name = "STL", .extensions = {"stl"}, .sniffWord = "stl", .entry = STL_FileToGonsA},
      {.name = "qpl", .extensions = {"qpl"}, .entry = QPL_FileToGonsA},
      {.name = "ZIP", .zipSignature = true, .archive = true, .entry = ZIP_FileToGonsA},
      {.name = "PLY", .sniffWord = "ply", .entry = PLY_ToGonsA},
      {.name = "MQO", .sniffWord = "mqo", .lastResort = "mqo", .entry = MQO_ToGonsA},
  };
}
