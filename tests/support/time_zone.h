// Sets the local time zone (TZ) for the life of a scope and tells the C
// library at both ends, so later local-time calls see the change.
//
//   testsupport::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
#pragma once
#include <ctime>
#include <memory>

#include "tests/support/env_var.h"

namespace testsupport {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) : var_(std::make_unique<EnvVar>("TZ", tz)) { tzset(); }
  ~ScopedTimeZone() {
    var_.reset();
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::unique_ptr<EnvVar> var_;
};

}  // namespace testsupport
