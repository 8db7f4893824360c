// JPEG files made and read by libjpeg-turbo, the reference for the image
// library's own JPEG reader in its tests and benchmark. Header-only: a
// program that includes it links libjpeg (JPEG::JPEG).
//
//   jpegref::Options o;                   // colour, 4:2:0, quality 90
//   o.h = {1, 1, 1}; o.v = {1, 1, 1};     // 4:4:4
//   o.restartInterval = 3;
//   std::vector<uint8_t> file = jpegref::Encode(37, 29, jpegref::Picture(37, 29, 3), o);
//   jpegref::Decoded ref = jpegref::Decode(file);   // RGB, chroma repeated (no smoothing)
#pragma once
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace jpegref {

struct Options {
  int components = 3;  // 1 (grey) or 3 (YCbCr from RGB)
  std::array<int, 3> h = {2, 1, 1};
  std::array<int, 3> v = {2, 1, 1};
  int quality = 90;
  int restartInterval = 0;  // in MCUs; 0 none
  bool optimize = false;    // Huffman tables made for the picture
  bool progressive = false;
};

struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // top-down rows, 3 bytes a pixel (RGB) or 4 (BGRA)
};

namespace detail {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

inline void Fail(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
inline void Quiet(j_common_ptr, int) {}

}  // namespace detail

// A picture with gradients, edges and fine texture in every channel, so that
// every coefficient and every colour term is exercised: components bytes a
// pixel, top-down.
inline std::vector<uint8_t> Picture(int width, int height, int components, uint32_t seed = 1) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * components);
  uint32_t noise = seed * 2654435761u + 12345u;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) {
        noise = noise * 1664525u + 1013904223u;
        const double wave = 60 * std::sin((x * (c + 1)) * 0.07 + y * 0.05) + 40 * std::cos(y * 0.11 * (c + 1));
        const double ramp = (x * 255.0 / (width > 1 ? width - 1 : 1) + y * 97.0 / (height > 1 ? height : 1));
        const int edge = ((x / 11 + y / 7 + c) % 3 == 0) ? 70 : 0;
        const int v = static_cast<int>(ramp * 0.5 + wave + edge + static_cast<int>(noise >> 28));
        out[(static_cast<size_t>(y) * width + x) * components + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  return out;
}

namespace detail {

// The libjpeg calls; everything they change lives outside this frame, so a
// long jump out of libjpeg leaves nothing half-made behind.
struct EncodeState {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

inline bool EncodeInto(int width, int height, const std::vector<uint8_t>* pixels, const Options* o,
                       EncodeState* state, jpeg_compress_struct* info, ErrorManager* err) {
  info->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = Fail;
  err->pub.emit_message = Quiet;
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(info);
  jpeg_mem_dest(info, &state->buffer, &state->size);
  info->image_width = static_cast<JDIMENSION>(width);
  info->image_height = static_cast<JDIMENSION>(height);
  info->input_components = o->components;
  info->in_color_space = o->components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, o->quality, TRUE);
  for (int c = 0; c < info->num_components && c < 3; ++c) {
    info->comp_info[c].h_samp_factor = o->h[static_cast<size_t>(c)];
    info->comp_info[c].v_samp_factor = o->v[static_cast<size_t>(c)];
  }
  info->restart_interval = static_cast<unsigned>(o->restartInterval);
  info->optimize_coding = o->optimize ? TRUE : FALSE;
  if (o->progressive) jpeg_simple_progression(info);
  jpeg_start_compress(info, TRUE);
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(o->components);
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&(*pixels)[info->next_scanline * stride]);
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

inline bool DecodeInto(const std::vector<uint8_t>* file, bool fancy, bool bgra, Decoded* out,
                       jpeg_decompress_struct* info, ErrorManager* err) {
  info->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = Fail;
  err->pub.emit_message = Quiet;
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, file->data(), static_cast<unsigned long>(file->size()));
  jpeg_read_header(info, TRUE);
  info->out_color_space = bgra ? JCS_EXT_BGRA : JCS_RGB;
  info->dct_method = JDCT_ISLOW;
  info->do_fancy_upsampling = fancy ? TRUE : FALSE;
  jpeg_start_decompress(info);
  out->width = static_cast<int>(info->output_width);
  out->height = static_cast<int>(info->output_height);
  const size_t bytes = bgra ? 4 : 3;
  out->rgb.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height) * bytes);
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = &out->rgb[static_cast<size_t>(info->output_scanline) * static_cast<size_t>(out->width) * bytes];
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace detail

// The picture (components bytes a pixel, top-down) as a JPEG file; empty when
// libjpeg refuses the options.
inline std::vector<uint8_t> Encode(int width, int height, const std::vector<uint8_t>& pixels, const Options& o) {
  jpeg_compress_struct info{};
  detail::ErrorManager err{};
  detail::EncodeState state;
  const bool ok = detail::EncodeInto(width, height, &pixels, &o, &state, &info, &err);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> file;
  if (ok) file.assign(state.buffer, state.buffer + state.size);
  std::free(state.buffer);
  return file;
}

// The file's pixels as libjpeg-turbo gives them: RGB (or BGRA), the integer
// inverse DCT; chroma repeated as in the file (fancy = false) or smoothed.
inline Decoded Decode(const std::vector<uint8_t>& file, bool fancy = false, bool bgra = false) {
  Decoded out;
  jpeg_decompress_struct info{};
  detail::ErrorManager err{};
  out.ok = detail::DecodeInto(&file, fancy, bgra, &out, &info, &err);
  jpeg_destroy_decompress(&info);
  return out;
}

}  // namespace jpegref
