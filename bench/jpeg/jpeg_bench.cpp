// Figures for the own JPEG reader against libjpeg-turbo: a baseline 4:2:0
// picture of about 24 megapixels (6000 x 4000, quality 90, made by
// libjpeg-turbo from a generated picture with gradients, edges and fine
// noise) is decoded by both in the same run, each several times in turn;
// the best time of each is reported, and their ratio. libjpeg-turbo runs
// twice: as it decodes by default (chroma smoothed) and with chroma
// repeated, which is what the own reader does. Peak memory of each decoder
// is measured in a child process of its own that reads the file and decodes
// it once, against the decoded picture (4 bytes a pixel).
//
// Usage: bench_jpeg [megapixels] [folder for the file]
//        bench_jpeg --peak own|turbo <file>      (the child)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/bench_clock.h"
#include "lib/text/encoding.h"
#include "pagelift/image/image_archive.h"
#include "pagelift/image/image_jpg.h"
#include "platform/clock.h"
#include "tests/support/jpeg_reference.h"

namespace {

using bench::Now;
using bench::PeakMiB;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The own reader on the file's bytes, as a file in memory.
bool DecodeOwn(const std::vector<uint8_t>& file, int64_t& pixels) {
  ImageJPG img;
  ImageArchive ar;
  ar.OpenMemory(FromUtf8("bench.jpg"), Bytes(file.begin(), file.end()));
  const bool ok = img.Serialize(ar) == 1;
  pixels = img.GetBufferCount();
  return ok;
}

bool DecodeTurbo(const std::vector<uint8_t>& file, bool fancy, int64_t& pixels) {
  const jpegref::Decoded d = jpegref::Decode(file, fancy, true);
  pixels = static_cast<int64_t>(d.rgb.size() / 4);
  return d.ok;
}

int Peak(const std::string& which, const std::string& path) {
  const double before = PeakMiB();
  int64_t pixels = 0;
  bool ok;
  {
    const std::vector<uint8_t> file = ReadAll(path);
    ok = which == "own" ? DecodeOwn(file, pixels) : DecodeTurbo(file, true, pixels);
  }
  std::printf("%s %.1f %.1f %lld\n", ok ? "ok" : "failed", before, PeakMiB(), static_cast<long long>(pixels));
  return ok ? 0 : 1;
}

// The child's answer: peak MiB above the start, or -1.
double ChildPeak(const std::string& self, const std::string& which, const std::string& path, double& start) {
  const std::string out = path + "." + which + ".peak";
  const std::string command = "'" + self + "' --peak " + which + " '" + path + "' > '" + out + "'";
  if (std::system(command.c_str()) != 0) return -1;
  std::ifstream in(out);
  std::string status;
  double peak = -1;
  long long pixels = 0;
  in >> status >> start >> peak >> pixels;
  std::filesystem::remove(out);
  return status == "ok" ? peak : -1;
}

}  // namespace

int main(int argc, char** argv) {
  // Alerts would pause for real; the reader shows none on this file, but a
  // fake clock keeps a broken build from sleeping through the figures.
  plat::FakeClock clock;
  plat::ScopedClock fake(&clock);
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) return Peak(argv[2], argv[3]);

  const double megapixels = argc > 1 ? std::atof(argv[1]) : 24;
  const std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
  const int width = static_cast<int>(std::lround(std::sqrt(megapixels * 1e6 * 1.5)));
  const int height = static_cast<int>(std::lround(megapixels * 1e6 / width));
  const std::string path = folder + "/bench_jpeg_" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";

  double t = Now();
  std::vector<uint8_t> file;
  {
    jpegref::Options o;  // 4:2:0, quality 90
    file = jpegref::Encode(width, height, jpegref::Picture(width, height, 3), o);
  }
  if (file.empty()) {
    std::fprintf(stderr, "libjpeg-turbo could not make the file\n");
    return 1;
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  std::printf("file: %d x %d (%.1f MP), 4:2:0, quality 90, %.1f MB, made in %.2f s\n", width, height,
              width * double(height) / 1e6, file.size() / 1e6, Now() - t);

  const int rounds = 5;
  double own = 1e30, turbo = 1e30, turboRepeat = 1e30;
  int64_t pixels = 0;
  for (int i = 0; i < rounds; ++i) {
    t = Now();
    if (!DecodeOwn(file, pixels)) {
      std::fprintf(stderr, "the own reader failed\n");
      return 1;
    }
    own = std::min(own, Now() - t);
    t = Now();
    if (!DecodeTurbo(file, true, pixels)) return 1;
    turbo = std::min(turbo, Now() - t);
    t = Now();
    if (!DecodeTurbo(file, false, pixels)) return 1;
    turboRepeat = std::min(turboRepeat, Now() - t);
  }
  std::printf("decode, best of %d:\n", rounds);
  std::printf("  own reader                   %7.3f s  %6.1f MP/s\n", own, width * double(height) / 1e6 / own);
  std::printf("  libjpeg-turbo (default)      %7.3f s  %6.1f MP/s   own / turbo = %.2f\n", turbo,
              width * double(height) / 1e6 / turbo, own / turbo);
  std::printf("  libjpeg-turbo (chroma rep.)  %7.3f s  %6.1f MP/s   own / turbo = %.2f\n", turboRepeat,
              width * double(height) / 1e6 / turboRepeat, own / turboRepeat);

  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const double decodedMiB = width * double(height) * 4 / (1024.0 * 1024.0);
  double startOwn = 0, startTurbo = 0;
  const double peakOwn = ChildPeak(self, "own", path, startOwn);
  const double peakTurbo = ChildPeak(self, "turbo", path, startTurbo);
  std::printf("peak memory (decoded picture %.1f MiB):\n", decodedMiB);
  std::printf("  own reader     %7.1f MiB (%.2f x the picture; %.1f MiB before reading)\n", peakOwn,
              peakOwn / decodedMiB, startOwn);
  std::printf("  libjpeg-turbo  %7.1f MiB (%.2f x the picture; %.1f MiB before reading)\n", peakTurbo,
              peakTurbo / decodedMiB, startTurbo);
  std::filesystem::remove(path);
  return 0;
}
