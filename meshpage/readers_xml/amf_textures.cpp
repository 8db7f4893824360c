/*
 * Reads AMF "texture" elements into one-channel byte lists and joins the red, green and blue
 * channels a part names into one BMP. ReadAmfTexture decodes each element, and AmfTextureSet
 * indexes the list by id so each part's lookup needs no scan. WriteAmfTextures picks the channels,
 * takes the size from red, and checks it against the per-bitmap limit and the budget. It then
 * writes the file into a convert folder and charges the budget. The budget is the only state
 * shared between calls, so one budget should serve every part of a file.
 */
#include "meshpage/readers_xml/amf_textures.h"

#include <string>

#include "lib/bitmap/dib.h"
#include "lib/bytes/base64.h"
#include "lib/filelists/filelists.h"
#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/strings.h"
#include "meshpage/archive/convert_folder.h"
#include "meshpage/io/parse_helpers.h"

namespace {

// Keeps each side within 0..20000, so a negative size gives no pixels and the product cannot
// overflow before the limit checks.
int32_t Clamped(int32_t size) { return size < 0 ? 0 : size > 20000 ? 20000 : size; }

// Bytes past a channel's end read as 255, so a short or empty channel still fills the whole
// bitmap.
uint8_t ByteAt(const AmfTexture& t, size_t i) { return i < t.bytes.size() ? t.bytes[i] : 255; }

}  // namespace

AmfTexture ReadAmfTexture(const Xml_E& element) {
  AmfTexture texture;
  if (element.Name() != "texture") return texture;
  if (const Text* id = element.FindAttributeValue("id")) texture.id = *id;
  texture.width = ReadInt32(element.AttributeView("width"));
  texture.height = ReadInt32(element.AttributeView("height"));
  Base64Result decoded = Base64Decode(element.Value());
  texture.bytes = std::move(decoded.bytes);
  if (decoded.skipped > 0)
    DumpLine("ReadAmfTexture   " + std::to_string(decoded.skipped) + " characters outside Base64 passed over   id=" +
             texture.id);
  return texture;
}

AmfTextureIds SplitAmfTextureIds(const Text& idText) {
  const TextList tokens = SplitTokens(idText, " \t\r\n");
  auto id = [&](size_t k) -> Text {
    // Each token loses its first two characters ("R=1" gives "1", "a=" gives an empty id); a
    // missing token gives "non".
    if (k >= tokens.size()) return "non";
    return tokens[k].size() < 2 ? Text() : tokens[k].substr(2);
  };
  return {id(0), id(1), id(2), id(3)};
}

Text AmfBitmapName(const Text& idText) {
  Text name = idText;
  for (char& c : name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!keep) c = '_';
  }
  return name + ".bmp";
}

AmfTextureSet::AmfTextureSet(std::vector<AmfTexture> textures) : list_(std::move(textures)) {
  // A later texture with the same id overwrites the index entry, which is why Find returns the
  // last one.
  for (size_t i = 0; i < list_.size(); ++i) lastById_[list_[i].id] = i;
}

const AmfTexture* AmfTextureSet::Find(const Text& id) const {
  const auto found = lastById_.find(id);
  return found == lastById_.end() ? nullptr : &list_[found->second];
}

Text WriteAmfTextures(const std::vector<AmfTexture>& textures, const Text& idText, const Text& modelPath,
                      AmfBitmapBudget* budget) {
  return WriteAmfTextures(AmfTextureSet(textures), idText, modelPath, budget);
}

Text WriteAmfTextures(const AmfTextureSet& textures, const Text& idText, const Text& modelPath,
                      AmfBitmapBudget* budget) {
  if (textures.List().empty()) return Text();
  const AmfTextureIds ids = SplitAmfTextureIds(idText);
  const AmfTexture* red = textures.Find(ids.red);
  const AmfTexture* green = textures.Find(ids.green);
  const AmfTexture* blue = textures.Find(ids.blue);
  // Fallbacks run in this order. With only blue found, red stays null because green is still null,
  // green takes blue, and red then falls to the first texture.
  if (!red) red = green;
  if (!green) green = blue;
  if (!blue) blue = red;
  const AmfTexture* first = &textures.List().front();
  if (!red) red = first;
  if (!green) green = first;
  if (!blue) blue = first;

  // A channel shorter than the size is filled (ByteAt); the bounds below keep
  // a few bytes from naming a huge bitmap.
  const int32_t width = Clamped(red->width), height = Clamped(red->height);
  const int64_t pixels = int64_t{width} * height;
  auto refuse = [&](const char* why) {
    DumpLine("WriteAmfTextures   " + Text(why) + "   " + std::to_string(width) + " x " + std::to_string(height) +
             "   " + idText);
    return Text();
  };
  if (pixels == 0) return refuse("no pixels");
  if (pixels > kMaxAmfBitmapPixels) return refuse("bitmap too large");
  if (budget && pixels > budget->pixels) return refuse("the file's bitmaps too large together");
  // Once a folder could not be made, later parts return empty without another debug line.
  if (budget && !budget->folders) return Text();

  const Text folder = GetConvertFolder(".amf", modelPath);
  if (folder.empty()) {
    if (budget) budget->folders = false;
    return refuse("no convert folder");
  }
  const Text path = AddSeparator(folder) + AmfBitmapName(idText);
  q_DIB dib;
  dib.Create(width, height);
  // Create may leave fewer pixels than asked for; writing the rows would then run past the buffer.
  if (dib.Pixels().size() < static_cast<size_t>(pixels)) return refuse("no memory");
  // The bitmap keeps its rows bottom-up: texture row y is bitmap row height - 1 - y.
  std::vector<uint32_t>& out = dib.Pixels();
  for (int32_t y = 0; y < height; ++y) {
    // With height 4, texture row 0 lands in bitmap row 3, the top of the picture.
    uint32_t* row = out.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
    const size_t first = static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      const size_t i = first + static_cast<size_t>(x);
      // Alpha is always opaque; the alpha channel's id is not used here.
      row[x] = 0xFF000000u | uint32_t{ByteAt(*red, i)} << 16 | uint32_t{ByteAt(*green, i)} << 8 | ByteAt(*blue, i);
    }
  }
  const bool saved = SaveBMP(dib, path);
  // Queued even when saving fails, so a partly written file and its folder are still cleaned up.
  QueueForCleanup(path);
  QueueForCleanup(folder);
  if (!saved) return refuse("cannot write");
  // Only a bitmap that was saved is taken off the budget.
  if (budget) budget->pixels -= pixels;
  return path;
}
