// Puts the whole C library under a locale for the life of a scope, as a user
// whose settings write numbers with a decimal comma would run the programs,
// and back afterwards.
//
//   testsupport::ScopedLocale german;   // de_DE.UTF-8
//   ASSERT_TRUE(german.ok()) << german.missing();
#pragma once
#include <clocale>
#include <string>

namespace testsupport {

// The locale with a decimal comma that scripts/setup.sh generates.
constexpr const char* kCommaLocale = "de_DE.UTF-8";

class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name = kCommaLocale) : name_(name) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    saved_ = old ? old : "C";
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  bool ok() const { return ok_; }
  std::string missing() const { return "no locale " + name_ + " (scripts/setup.sh generates it)"; }

 private:
  std::string name_;
  std::string saved_;
  bool ok_ = false;
};

}  // namespace testsupport
