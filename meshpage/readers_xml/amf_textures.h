// The textures of an AMF file: each "texture" element under the root holds one
// 8-bit channel of an image as Base64 text, and a triangle's "texmap" names a
// red, green, blue and alpha channel by id. WriteAmfTextures joins the
// channels a part names into one 32-bit BMP file in a fresh folder of the
// convert area (both removed when the program exits), for the OBJ text to
// point to.
//
//   std::vector<AmfTexture> textures;
//   textures.push_back(ReadAmfTexture(element));              // a "texture" element
//   Text bmp = WriteAmfTextures(textures, "R=1 G=2 B=3 a= ");  // empty: no bitmap
//
// A channel's bytes run row after row, the first row first; the first row
// becomes the top of the picture. The red channel gives the size; a channel
// with fewer bytes than that (the red one too) reads as 255 where it ends. A
// bitmap is written only within kMaxAmfBitmapPixels and what is left of the
// file's kMaxAmfFilePixels.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"

struct AmfTexture {
  Text id;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 1;  // never read from the file: volume textures give their first layer
  std::vector<uint8_t> bytes;
};

// The largest bitmap written for one part (8192 x 8192).
inline constexpr int64_t kMaxAmfBitmapPixels = int64_t{64} << 20;
// The most pixels written for the parts of one file together: a few bytes
// of "volume" each must not turn one big texture into gigabytes on disk, nor
// a few bytes of channel named with a big size.
inline constexpr int64_t kMaxAmfFilePixels = int64_t{256} << 20;

// The "id", "width" and "height" attributes and the decoded text; a default
// texture unless the element is named "texture". Characters outside the
// Base64 alphabet are passed over with one debug line for the texture.
AmfTexture ReadAmfTexture(const Xml_E& element);

// The ids of an id text as AmfTriangle's ToText writes it ("R=1 G=2 B=3 a=4 "):
// red, green, blue, alpha; "non" for a token that is missing.
struct AmfTextureIds {
  Text red, green, blue, alpha;
};
AmfTextureIds SplitAmfTextureIds(const Text& idText);

// The file name for an id text: every character but ASCII letters and digits
// becomes "_", then ".bmp" ("R=1 G=2 B=3 a= " gives "R_1_G_2_B_3_a__.bmp").
Text AmfBitmapName(const Text& idText);

// The textures of one file, each id looked up once (a file may hold many
// textures and many parts).
class AmfTextureSet {
 public:
  explicit AmfTextureSet(std::vector<AmfTexture> textures);
  const std::vector<AmfTexture>& List() const { return list_; }
  // The last texture of that id, or null.
  const AmfTexture* Find(const Text& id) const;

 private:
  std::vector<AmfTexture> list_;
  std::unordered_map<Text, size_t> lastById_;
};

// What the bitmaps of one file may still take.
struct AmfBitmapBudget {
  int64_t pixels = kMaxAmfFilePixels;
  bool folders = true;  // false once no convert folder could be made: the rest get no bitmap
};

// Writes the bitmap for a part's id text of the model at modelPath into a new
// convert folder (GetConvertFolder); its path, or empty when the list is
// empty or no bitmap was written (size out of bounds, budget spent, no
// folder, a failed write). A bitmap written is taken off the budget, when one
// is given.
Text WriteAmfTextures(const AmfTextureSet& textures, const Text& idText, const Text& modelPath,
                      AmfBitmapBudget* budget = nullptr);
Text WriteAmfTextures(const std::vector<AmfTexture>& textures, const Text& idText, const Text& modelPath,
                      AmfBitmapBudget* budget = nullptr);
