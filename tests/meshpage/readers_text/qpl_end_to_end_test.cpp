// A qpl model from meshpage's prompt to the files on disk: the ".qmo" with
// the tessellated surface, the curve and the point set, and the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/meshpage/prompt_session.h"

namespace {

namespace fs = std::filesystem;

class QplEndToEnd : public testsupport::PromptSession {
 protected:
  fs::path Output() const { return Work() / "20261214/123456"; }
};

TEST_F(QplEndToEnd, SurfaceCurveAndPointsFromThePrompt) {
  // A cubic 4 x 4 net on a saddle z = (x - 1.5)(y - 1.5): 7 x 7 points, every
  // quad off its plane, so 36 x 4 triangles; a cubic curve on top; a point set.
  std::string qpl = "# saddle, curve and points\nM,3,3\nT,0 0 0 0 1 1 1 1,0 0 0 0 1 1 1 1\nC,4,4\n";
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      qpl += std::to_string(c) + "," + std::to_string(r) + "," + std::to_string((c - 1.5) * (r - 1.5)) + "\n";
  qpl += "M,3,0\nT,0 0 0 0 1 1 1 1\n0,0,3\n1,3,3\n2,-3,3\n3,0,3\n";
  qpl += "P\n0,0,-4\n3,3,-4\n";
  scratch_.Write("saddle.qpl", qpl);
  Run(scratch_.Join("saddle.qpl") + "\n");

  ASSERT_TRUE(fs::exists(Output() / "saddle.qmo"));
  ASSERT_TRUE(fs::exists(Output() / "saddle.html"));
  std::ifstream qmo(Output() / "saddle.qmo", std::ios::binary);
  size_t faces = 0, lines = 0, triangles = 0;
  double lo[3], hi[3];
  std::fill(lo, lo + 3, std::numeric_limits<double>::max());
  std::fill(hi, hi + 3, std::numeric_limits<double>::lowest());
  for (std::string line; std::getline(qmo, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "f") {
      ++faces;
      size_t corners = 0;
      for (std::string corner; words >> corner;) ++corners;
      triangles += corners == 3;
    } else if (key == "l") {
      ++lines;
    } else if (key == "v") {
      double v[3];
      words >> v[0] >> v[1] >> v[2];
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], v[i]);
        hi[i] = std::max(hi[i], v[i]);
      }
    }
  }
  EXPECT_EQ(faces, 144u);
  EXPECT_EQ(triangles, 144u);
  EXPECT_EQ(lines, 3u);  // the curve and the two points
  // The model is written turned a quarter about X: (x, y, z) as (x, z, -y).
  const double expectedLo[3] = {0, -4, -3}, expectedHi[3] = {3, 3, 0.84375};  // curve: 9t(1-t)(1-2t) at t = 3/4
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(lo[i], expectedLo[i], 1e-9) << i;
    EXPECT_NEAR(hi[i], expectedHi[i], 1e-9) << i;
  }
  // The explorer was asked to show the output folder.
  std::ifstream opened(scratch_.Join("opened.txt"));
  std::string folder;
  std::getline(opened, folder);
  EXPECT_EQ(folder, Output().string());
}

}  // namespace
