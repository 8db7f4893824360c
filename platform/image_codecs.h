// Image codecs: PNG, GIF, JPEG and TIFF decoded and encoded through the system
// libraries (libpng, giflib, libjpeg-turbo, libtiff), behind plain pixel
// buffers (one file per library: image_codec_png.cpp, _gif, _jpeg, _tiff).
// The image library's bridge (Image::LoadWithGdiPlus and SaveWithGdiPlus) is
// the only user; it reads and writes the files itself.
//
//   plat::CodecPicture pic;
//   std::string why;
//   if (plat::DecodePicture(bytes.data(), bytes.size(), kPixelBudget, pic, why) != plat::CodecStatus::kOk) ...
//   std::vector<uint8_t> png;
//   plat::EncodePicture(pic, true, "png", png, why);
//
// Decoding refuses a picture whose header promises more pixels than the
// budget, or more than the file's bytes could hold in its encoding, before
// anything is allocated for its pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codec_picture.h"

namespace plat {

// The HRESULT-style number shown for a status (0 for kOk).
uint32_t CodecStatusCode(CodecStatus status);

// The first picture of the bytes (the first frame of a GIF, the first page of
// a TIFF). The format is told by the content. On failure why says what the
// library reported and picture is empty.
CodecStatus DecodePicture(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& picture,
                          std::string& why);

// The picture in the format the lower-case extension names ("png", "gif",
// "jpg", "jpeg", "jpe", "jfif", "tif", "tiff"); withAlpha keeps the alpha
// channel where the format has one (PNG, TIFF), else the pixels are opaque.
// GIF pictures of more than 256 colours are reduced to a 6 x 7 x 6 colour cube.
CodecStatus EncodePicture(const CodecPicture& picture, bool withAlpha, std::string_view ext,
                          std::vector<uint8_t>& out, std::string& why);

}  // namespace plat
