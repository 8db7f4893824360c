// The state every index page test starts from: a scratch folder with the
// settings reset, local time UTC, the clock fixed, no upload settings or
// thumbnail maker installed.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/text/encoding.h"
#include "lib/web/web_roots.h"
#include "pagelift/app/index_page.h"
#include "pagelift/app/thumb_links.h"
#include "platform/clock.h"
#include "tests/lib/settings/settings_fixture.h"
#include "tests/support/time_zone.h"

// 2023-12-05 09:41:07 UTC
constexpr int64_t kIndexNow = 1701769267;

class IndexTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    ResetHtmOutRootForTest();
    // The page's header names the program: this test.
    SetSavedArguments({GetModulePath()});
    saved_settings_ = SetIndexPageSettings(IndexPageSettings());
    saved_maker_ = SetThumbnailMaker(nullptr);
  }
  void TearDown() override {
    SetThumbnailMaker(saved_maker_);
    SetIndexPageSettings(saved_settings_);
    ResetHtmOutRootForTest();
    SettingsTest::TearDown();
  }
  // The library INI's [Preference] section with these lines (CR LF each).
  void SetPreferences(const std::string& lines) {
    scratch.Write(iniRel, "[Preference]\r\n" + lines);
    ResetAll();
  }
  // A path in the scratch folder as library text.
  Text At(const std::string& relative) const { return FromUtf8(scratch.Join(relative)); }

  testsupport::ScopedTimeZone utc_{"UTC"};
  plat::FakeClock clock_{kIndexNow};
  plat::ScopedClock use_clock_{&clock_};

 private:
  IndexPageSettings saved_settings_;
  ThumbnailMaker saved_maker_ = nullptr;
};
