// The command line every model benchmark takes, [triangles] [folder]: about
// how many triangles to generate (a million by default) as a square grid of
// side x side quads, and the folder for the files ($TMPDIR or /tmp). The temp
// and documents folders are pointed into that folder, so the page's template
// and work files land there too.
//
//   const bench::ModelArgs args(argc, argv);
//   WriteGrid(args.Path("bench_x_input.x"), args.side);
#pragma once
#include <cmath>
#include <cstdlib>
#include <string>

namespace bench {

struct ModelArgs {
  ModelArgs(int argc, char** argv) {
    triangles = argc > 1 ? std::atof(argv[1]) : 1e6;
    const char* tmp = std::getenv("TMPDIR");
    folder = argc > 2 ? argv[2] : (tmp ? tmp : "/tmp");
    side = static_cast<int>(std::sqrt(triangles / 2) + 0.5);
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("TARNWELL_COMMON_DOCUMENTS", folder.c_str(), 1);
  }
  std::string Path(const std::string& name) const { return folder + "/" + name; }

  double triangles = 0;  // as asked
  std::string folder;
  int side = 0;
};

}  // namespace bench
