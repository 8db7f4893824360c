// Makes another folder the current one for the life of a scope and goes back
// afterwards, also when an assertion ends the test early.
//
//   testsupport::InFolder cwd(scratch.Join("here"));
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class InFolder {
 public:
  // Throws (and so fails the test) when the folder cannot be entered.
  explicit InFolder(const std::string& path) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~InFolder() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    if (ec) ADD_FAILURE() << "cannot go back to " << old_ << ": " << ec.message();
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace testsupport
