// A scratch folder with the library INI's place in it, and the settings
// state of the process reset around each test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "lib/settings/ini.h"
#include "platform/text_codec.h"
#include "tests/support/scratch.h"
#include "tests/support/utf16le.h"
#if !TW_NARROW
#include "lib/registry/product_key.h"
#include "platform/registry.h"
#include "lib/settings/profile.h"
#endif

class SettingsTest : public ::testing::Test {
 protected:
  testsupport::Scratch scratch;
  // Relative to the scratch folder.
  const std::string iniRel = "docs/Temp/Tarnwell/_Setting/Tarnwell.ini";

  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    ResetPreferenceChoiceForTest();
#if !TW_NARROW
    ResetCommonSettingsForTest();
    ResetProfileCacheForTest();
    ResetRegKeyBaseForTest();
    SetProfileApp(nullptr);
#endif
  }
  // UTF-8 file contents whatever the build's literal encoding.
  static std::string U8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }
  static std::string Utf16Le(const std::string& utf8, bool bom = true) { return testsupport::Utf16LeBytes(utf8, bom); }
  // A settings file as UTF-8: UTF-16LE after FF FE, else as it is.
  static std::string FromUtf16Le(const std::string& bytes) {
    if (bytes.compare(0, 2, "\xFF\xFE") != 0) return bytes;
    return testsupport::Utf8FromUtf16LeBytes(bytes);
  }
};
