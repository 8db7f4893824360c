#include "meshpage/io/texture_images.h"

#include <initializer_list>

#include "lib/bytes/byte_reader.h"
#include "lib/files/paths.h"
#include "lib/pixels/tga_decode.h"
#include "meshpage/io/model_source.h"

namespace {

// The bytes start with the signature; -1 in the signature matches any byte.
bool StartsWith(const Bytes& b, std::initializer_list<int> sig) {
  if (b.size() < sig.size()) return false;
  size_t i = 0;
  for (int v : sig) {
    if (v >= 0 && b[i] != v) return false;
    ++i;
  }
  return true;
}

bool PlausibleTga(const Bytes& head) {
  TgaHeader h;
  if (!ReadTgaHeader(head, h)) return false;
  const int type = h.imageType, depth = h.pixelDepth;
  const bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool depthOk = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  return (h.colourMapType == 0 || h.colourMapType == 1) && typeOk && depthOk && h.width > 0 && h.height > 0;
}

// An SGI image header: the magic 474 (01 DA), then, big-endian, the storage
// (0 verbatim, 1 run-length), the bytes a channel (1 or 2), the dimension (1
// to 3) and the sizes, each at least 1 where the dimension uses it.
bool SaneSgi(const Bytes& head) {
  const ByteReader r(head.data(), head.size());
  const int storage = r.U8At(2), channelBytes = r.U8At(3);
  const unsigned dimension = r.U16BEAt(4), x = r.U16BEAt(6), y = r.U16BEAt(8), z = r.U16BEAt(10);
  return head.size() >= 12 && r.U16BEAt(0) == 0x01DA && storage <= 1 && (channelBytes == 1 || channelBytes == 2) &&
         dimension >= 1 && dimension <= 3 && x >= 1 && (dimension < 2 || y >= 1) && (dimension < 3 || z >= 1);
}

}  // namespace

bool IsTextureImage(const Text& path) {
  const Bytes head = ReadHead(path, 32);
  if (StartsWith(head, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return true;
  if (StartsWith(head, {0xFF, 0xD8, 0xFF})) return true;
  if (StartsWith(head, {'G', 'I', 'F', '8'})) return true;
  if (StartsWith(head, {'B', 'M'}) && head.size() >= 18) return true;
  if (StartsWith(head, {'R', 'I', 'F', 'F', -1, -1, -1, -1, 'W', 'E', 'B', 'P'})) return true;
  return GetExtLower(path) == "tga" && PlausibleTga(head);
}

Text UnshownImageFormat(const Text& path) { return SaneSgi(ReadHead(path, 12)) ? Text("SGI image") : Text(); }
