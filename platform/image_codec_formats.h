// The codecs behind platform/image_codecs.h, one file per library
// (image_codec_png.cpp, _gif, _jpeg, _tiff), and the pixel budget they share
// (image_codecs.cpp, which also picks the codec). Only those files include
// this header; everyone else uses image_codecs.h.
//
// Every decoder refuses a picture beyond maxPixels, or beyond what the file's
// bytes could hold in its encoding, before it allocates its pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/codec_picture.h"

namespace plat::codecs {

// True when a w x h picture has pixels and at most maxPixels of them.
bool Within(uint64_t w, uint64_t h, uint64_t maxPixels);
// count pixels of fill into pixels; false when memory runs out.
bool Allocate(std::vector<uint32_t>& pixels, uint64_t count, uint32_t fill);
// a x b, or UINT64_MAX when that does not fit.
void SaturatedMul(uint64_t a, uint64_t b, uint64_t& out);
// The picture's depth as a bitmap in memory (CodecPicture::bitCount): 32 with
// alpha, 1, 4 or 8 for one indexed or grey channel of up to 8 bits, else 24.
int MemoryBitCount(bool alpha, bool oneChannel, uint32_t depth);

CodecStatus DecodePng(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why);
CodecStatus EncodePng(const CodecPicture& pic, bool withAlpha, std::vector<uint8_t>& out, std::string& why);
CodecStatus DecodeGif(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why);
CodecStatus EncodeGif(const CodecPicture& pic, std::vector<uint8_t>& out, std::string& why);
CodecStatus DecodeJpeg(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why);
CodecStatus EncodeJpeg(const CodecPicture& pic, std::vector<uint8_t>& out, std::string& why);
CodecStatus DecodeTiff(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why);
CodecStatus EncodeTiff(const CodecPicture& pic, bool withAlpha, std::vector<uint8_t>& out, std::string& why);

}  // namespace plat::codecs
