// The frame of a text-format reader benchmark: the generated file is read by
// the reader's entry alone (timed, with the peak memory since the file was
// written), then read again and taken through the whole conversion (reading,
// PackAll, CalcNormals, PackAll, Export_OBJ, the page), timed stage by stage
// with the peak of the whole.
//
//   return bench::RunReaderBench("PLY", path, qmoPath, triangles,
//                                [](const Text& p) { return testsupport::ReadFile(PLY_ToGonsA, p); });
#pragma once
#include <cstdio>
#include <string>
#include <utility>

#include "bench/support/bench_clock.h"
#include "bench/support/conversion_stages.h"
#include "meshpage/io/model_source.h"

namespace bench {

template <class Read>
int RunReaderBench(const char* format, const std::string& path, const std::string& qmoPath, size_t triangles,
                   Read read) {
  {
    ModelSource probe(path);
    if (triangles == 0 || probe.Size() == 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s file of %zu triangles (%.1f MB)\n", format, triangles, probe.Size() / 1e6);
  }
  ResetPeak();
  double t = Now();
  {
    const GonsA alone = read(path);
    std::printf("reader alone: %.3f s, peak %.0f MiB, %zu parts\n", Now() - t, PeakMiB(), alone.size());
  }
  ResetPeak();
  const double start = Now();
  GonsA model = read(path);
  Stage("read", Now() - start);
  std::printf("    peak %.0f MiB\n", PeakMiB());
  if (model.empty()) {
    std::fprintf(stderr, "nothing read\n");
    return 1;
  }
  std::printf("    %zu parts, %zu vertices, %zu texture coordinates, %zu faces in the first after reading\n",
              model.size(), model[0].vertices.size(), model[0].texCoords.size(), model[0].faces.size());
  const bool ok = RunConversionStages(std::move(model), qmoPath, start);
  std::remove(path.c_str());
  return ok ? 0 : 1;
}

}  // namespace bench
