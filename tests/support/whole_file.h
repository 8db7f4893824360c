// Reads a whole file as bytes; a file that cannot be read gives "".
//
//   EXPECT_EQ(testsupport::ReadWholeFile(written), testsupport::ReadWholeFile(golden));
#pragma once
#include <filesystem>
#include <string>

namespace testsupport {

std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace testsupport
