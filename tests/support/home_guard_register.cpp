// The guard of home_guard.h as a global test environment: linked as an object
// into every test program, so it runs around every test.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/home_guard.h"

namespace {

namespace fs = std::filesystem;

std::string RealHome() {
  std::vector<char> buf(16384);
  passwd pw;
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir) return {};
  return found->pw_dir;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Points every isolated variable into root, as cmake/Tarnwell.cmake does.
void PointInto(const std::string& root) {
  const std::pair<const char*, const char*> layout[] = {
      {"HOME", "/home"},
      {"XDG_CONFIG_HOME", "/home/.config"},
      {"XDG_DATA_HOME", "/home/.local/share"},
      {"XDG_CACHE_HOME", "/home/.cache"},
      {"XDG_STATE_HOME", "/home/.local/state"},
      {"XDG_RUNTIME_DIR", "/run"},
      {"TMPDIR", "/tmp"},
      {"TARNWELL_COMMON_DOCUMENTS", "/docs"},
      {"TARNWELL_REGISTRY_FILE", "/registry.reg"},
      {"TARNWELL_OPENER", "/no-opener"},
  };
  for (const auto& [name, rel] : layout) setenv(name, (root + rel).c_str(), 1);
  setenv("TW_TEST_SCRATCH", root.c_str(), 1);
}

class HomeGuard : public ::testing::Environment {
 public:
  void SetUp() override {
    scratch_ = Env("TW_TEST_SCRATCH");
    if (scratch_.empty()) {
      // Started by hand: a private scratch folder for this run.
      std::string tmpl = "/tmp/tw-test-home-XXXXXX";
      ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << "cannot make a scratch folder";
      scratch_ = own_ = tmpl;
      PointInto(scratch_);
    }
    for (const char* const* name = testsupport::kIsolatedVariables; *name; ++name) {
      const std::string value = Env(*name);
      ASSERT_EQ(value.rfind(scratch_ + "/", 0), 0u) << *name << "=" << value << " is not below " << scratch_;
    }
    // The folders the variables name (the registry file and the opener are files).
    std::error_code ec;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR", "TMPDIR"}) {
      fs::create_directories(Env(name), ec);
      fs::permissions(Env(name), fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    home_ = RealHome();
    before_ = testsupport::TarnwellPathsUnder(home_);
  }

  void TearDown() override {
    for (const std::string& path : testsupport::Appeared(before_, testsupport::TarnwellPathsUnder(home_)))
      ADD_FAILURE() << "a test wrote into the real home folder: " << path;
    if (!own_.empty()) {
      std::error_code ec;
      fs::remove_all(own_, ec);
    }
  }

 private:
  std::string scratch_;
  std::string own_;
  std::string home_;
  std::set<std::string> before_;
};

[[maybe_unused]] ::testing::Environment* const g_guard = ::testing::AddGlobalTestEnvironment(new HomeGuard);

}  // namespace
