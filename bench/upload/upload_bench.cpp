// Figures for uploads to the local receiving script (web/receive_upload.js
// on 127.0.0.1, plain http): 1,000 files of 100 KB posted one request each
// over one client (UploadFiles, as the driver calls it), the same files
// through the whole driver (copies and index page included), and one 2 GiB
// file (sparse, so making it costs nothing) streamed in one request without
// the size limit. Reports files/s, MB/s and the process's peak memory; the
// stored files are checked by size. The curl program then sends the big file
// to the same script, for comparison.
//
// Usage: bench_upload [folder for the files] [size of the big file in MiB]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/bench_clock.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/text/encoding.h"
#include "pagelift/app/upload_driver.h"
#include "pagelift/app/upload_request.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using bench::Now;
using bench::PeakMiB;

constexpr int kFiles = 1000;
constexpr size_t kFileBytes = 100 * 1000;
const char* const kScript = "/up/send.php";

bool SameSizes(const fs::path& from, const fs::path& to) {
  for (const auto& e : fs::directory_iterator(from)) {
    std::error_code ec;
    if (fs::file_size(to / e.path().filename(), ec) != e.file_size()) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tw-bench-upload";
  const uint64_t bigMiB = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2048;
  fs::remove_all(base);
  const fs::path files = base / "files", served = base / "served", big = base / "big";
  for (const fs::path& p : {files, served, big, base / "tmp", base / "docs"}) fs::create_directories(p);
  setenv("TMPDIR", (base / "tmp").c_str(), 1);
  setenv("TARNWELL_COMMON_DOCUMENTS", (base / "docs").c_str(), 1);
  setenv("TARNWELL_REGISTRY_FILE", (base / "registry.reg").c_str(), 1);
  setenv("no_proxy", "*", 1);
  SetSavedArguments({GetModulePath()});

  testsupport::ChildProcess server({TW_NODE, std::string(TW_SOURCE_DIR) + "/web/receive_upload.js", "--root",
                                    served.string(), "--port", "0", "--script", kScript});
  const std::string line = server.ReadLine(20000);
  const size_t colon = line.rfind(':');
  if (colon == std::string::npos) {
    std::fprintf(stderr, "the receiving script did not start\n");
    return 1;
  }
  const std::string address = "127.0.0.1:" + std::to_string(std::atoi(line.c_str() + colon + 1));
  // The progress lines of every post go to a file, not the terminal.
  if (!std::freopen((base / "posts.txt").c_str(), "w", stdout)) return 1;

  std::string block(kFileBytes, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
  TextList paths;
  for (int i = 0; i < kFiles; ++i) {
    const fs::path p = files / ("f" + std::to_string(i) + ".bin");
    block[0] = static_cast<char>(i);
    std::ofstream(p, std::ios::binary).write(block.data(), static_cast<std::streamsize>(block.size()));
    paths.push_back(FromUtf8(p.string()));
  }

  double t0 = Now();
  const bool filesOk = UploadFiles(paths, u"http", FromUtf8(address), FromUtf8(kScript)).ok;
  double seconds = Now() - t0;
  std::fprintf(stderr, "UploadFiles, %d files of 100 KB: %s, %.2f s, %.0f files/s, %.0f MB/s, peak %.1f MiB\n",
               kFiles, filesOk && SameSizes(files, served) ? "stored" : "FAILED", seconds, kFiles / seconds,
               kFiles * kFileBytes / seconds / 1e6, PeakMiB());

  fs::remove_all(served);
  fs::create_directories(served);
  t0 = Now();
  const bool driverOk = UploadDriver(paths, u"bench.htm", u"http", FromUtf8(address), FromUtf8(kScript)).ok;
  seconds = Now() - t0;
  std::fprintf(stderr, "UploadDriver, the same files:  %s, %.2f s, %.0f files/s, %.0f MB/s, peak %.1f MiB\n",
               driverOk && SameSizes(files, served) ? "stored" : "FAILED", seconds, kFiles / seconds,
               kFiles * kFileBytes / seconds / 1e6, PeakMiB());

  const fs::path bigFile = big / "big.bin";
  std::ofstream(bigFile, std::ios::binary).put('x');
  fs::resize_file(bigFile, bigMiB << 20);
  {
    // Read once, so that both senders below find it in the page cache.
    std::ifstream in(bigFile, std::ios::binary);
    std::string buffer(1 << 20, '\0');
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
    }
  }
  plat::HttpClient client;
  t0 = Now();
  const bool bigOk = SendFile(client, u"http", FromUtf8(address), FromUtf8(kScript), FromUtf8(bigFile.string()),
                              bigMiB << 20)
                         .delivered();
  seconds = Now() - t0;
  std::fprintf(stderr, "SendFile, one file of %llu MiB: %s, %.2f s, %.0f MB/s, peak %.1f MiB\n",
               static_cast<unsigned long long>(bigMiB), bigOk && SameSizes(big, served) ? "stored" : "FAILED",
               seconds, static_cast<double>(bigMiB << 20) / seconds / 1e6, PeakMiB());

  // The same file by the curl program to the same script, as a measure of
  // what the script and this machine allow at the moment.
  fs::remove(served / "big.bin");
  t0 = Now();
  const int curl = testsupport::RunProgram({"curl", "-s", "-f", "-o", "/dev/null", "-H", "Expect:", "-F",
                                            "file_img=@" + bigFile.string(), "http://" + address + kScript});
  seconds = Now() - t0;
  if (curl == 0 && SameSizes(big, served))
    std::fprintf(stderr, "curl program, the same file:   %.2f s, %.0f MB/s\n", seconds,
                 static_cast<double>(bigMiB << 20) / seconds / 1e6);

  server.Stop();
  fs::remove_all(base);
  return filesOk && driverOk && bigOk ? 0 : 1;
}
