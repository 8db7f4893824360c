// JPEG through libjpeg-turbo; CMYK files come out as RGB.
#include "platform/image_codec_formats.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <new>

namespace plat::codecs {

namespace {

// Pixels each byte of a file can hold at most: at least one bit per 8 x 8
// block (the best case, so that no real file is refused).
constexpr uint64_t kJpegPixelsPerByte = 512;

// pub must stay the first member, because JpegFail casts the library's error pointer back to a
// JpegError.
struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Stands in for the library's exit. It keeps the formatted message, then jumps back to the setjmp
// of the step that is running, so it never returns.
void JpegFail(j_common_ptr c) {
  JpegError* e = reinterpret_cast<JpegError*>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}

// Drops warning and trace output.
void JpegQuiet(j_common_ptr) {}

// Errors jump back with the library's message kept; warnings say nothing.
jpeg_error_mgr* QuietErrors(JpegError& e) {
  jpeg_std_error(&e.pub);
  e.pub.error_exit = JpegFail;
  e.pub.output_message = JpegQuiet;
  e.message[0] = 0;
  return &e.pub;
}

// The library state and its error manager, allocated together by the callers.
struct JpegDecoder {
  jpeg_decompress_struct info;
  JpegError err;
};

// The setjmp frames hold no objects with destructors.
bool JpegReadHeader(JpegDecoder* d, const uint8_t* data, size_t size) {
  // A library error lands here with a nonzero value. The step then returns false, and err.message
  // holds the text.
  if (setjmp(d->err.jump)) return false;
  jpeg_create_decompress(&d->info);
  jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d->info, TRUE);
  const J_COLOR_SPACE space = d->info.jpeg_color_space;
  // CMYK and YCCK files come out as four CMYK bytes, which DecodeJpeg converts. Every other file
  // comes out as BGRA, which a little-endian uint32_t reads as 0xAARRGGBB.
  d->info.out_color_space = space == JCS_CMYK || space == JCS_YCCK ? JCS_CMYK : JCS_EXT_BGRA;
  return true;
}

// Decodes each scanline straight into its row of pixels, four bytes per pixel.
bool JpegReadPixels(JpegDecoder* d, uint32_t* pixels) {
  if (setjmp(d->err.jump)) return false;
  jpeg_start_decompress(&d->info);
  const JDIMENSION w = d->info.output_width;
  while (d->info.output_scanline < d->info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + static_cast<size_t>(d->info.output_scanline) * w);
    if (jpeg_read_scanlines(&d->info, &row, 1) != 1) break;
  }
  jpeg_finish_decompress(&d->info);
  return true;
}

// buffer and size are filled by jpeg_mem_dest; EncodeJpeg frees buffer with std::free.
struct JpegEncoder {
  jpeg_compress_struct info;
  JpegError err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// Reads each pixel as BGRX, so alpha is ignored, and writes at quality 75 one row at a time. The
// const_cast only satisfies the row type; the rows are only read.
bool JpegWrite(JpegEncoder* e, const CodecPicture* pic) {
  if (setjmp(e->err.jump)) return false;
  jpeg_create_compress(&e->info);
  jpeg_mem_dest(&e->info, &e->buffer, &e->size);
  e->info.image_width = pic->width;
  e->info.image_height = pic->height;
  e->info.input_components = 4;
  e->info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&e->info);
  jpeg_set_quality(&e->info, 75, TRUE);
  jpeg_start_compress(&e->info, TRUE);
  while (e->info.next_scanline < e->info.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        const_cast<uint32_t*>(pic->pixels.data() + static_cast<size_t>(e->info.next_scanline) * pic->width));
    jpeg_write_scanlines(&e->info, &row, 1);
  }
  jpeg_finish_compress(&e->info);
  return true;
}

}  // namespace

CodecStatus DecodeJpeg(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why) {
  JpegDecoder* d = new (std::nothrow) JpegDecoder();
  if (!d) return CodecStatus::kTooLarge;
  // The error manager has to be in place before JpegReadHeader creates the decompressor.
  d->info.err = QuietErrors(d->err);
  CodecStatus status = CodecStatus::kOk;
  if (!JpegReadHeader(d, data, size)) {
    why = d->err.message;
    status = CodecStatus::kBroken;
  } else {
    const uint64_t w = d->info.image_width, h = d->info.image_height;
    uint64_t held = 0;
    SaturatedMul(size, kJpegPixelsPerByte, held);
    // A 1000-byte file can hold at most 512,000 pixels.
    if (!Within(w, h, std::min(maxPixels, held))) {
      why = "picture too large for the pixel budget or the file";
      status = CodecStatus::kTooLarge;
    } else if (!Allocate(pic.pixels, w * h, 0xFF000000u)) {
      status = CodecStatus::kTooLarge;
    } else if (!JpegReadPixels(d, pic.pixels.data())) {
      why = d->err.message;
      status = CodecStatus::kBroken;
    } else {
      pic.width = static_cast<uint32_t>(w);
      pic.height = static_cast<uint32_t>(h);
      // JPEG has no alpha: 8 bits for one component, else 24.
      pic.bitCount = d->info.num_components == 1 ? 8 : 24;
      if (d->info.out_color_space == JCS_CMYK) {
        // Adobe files store inverted ink values.
        const bool inverted = d->info.saw_Adobe_marker;
        for (uint32_t& v : pic.pixels) {
          // An Adobe file with c 200 and k 128 gives r = (200*128 + 127) / 255 = 100. Other files
          // are inverted first.
          uint32_t c = v & 0xFF, m = v >> 8 & 0xFF, y = v >> 16 & 0xFF, k = v >> 24;
          if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
          const uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
          v = 0xFF000000u | r << 16 | g << 8 | b;
        }
      }
    }
  }
  jpeg_destroy_decompress(&d->info);
  delete d;
  // On failure no partly decoded pixels are left behind.
  if (status != CodecStatus::kOk) pic.pixels.clear();
  return status;
}

CodecStatus EncodeJpeg(const CodecPicture& pic, std::vector<uint8_t>& out, std::string& why) {
  JpegEncoder* e = new (std::nothrow) JpegEncoder();
  if (!e) return CodecStatus::kTooLarge;
  e->info.err = QuietErrors(e->err);
  CodecStatus status = CodecStatus::kOk;
  if (!JpegWrite(e, &pic)) {
    why = e->err.message;
    status = CodecStatus::kBroken;
  }
  // The compressor is destroyed first; its output buffer is copied afterwards, then freed on every
  // path.
  jpeg_destroy_compress(&e->info);
  if (status == CodecStatus::kOk) {
    try {
      out.assign(e->buffer, e->buffer + e->size);
    } catch (const std::bad_alloc&) {
      status = CodecStatus::kTooLarge;
    }
  }
  std::free(e->buffer);
  delete e;
  return status;
}

}  // namespace plat::codecs
