// The font that stands in for a dialog's font: the template's face when it is
// installed, else the font fontconfig ranks first for Japanese text among
// those of the same pitch ("ＭＳ ゴシック" is fixed-pitch, "ＭＳ Ｐゴシック"
// proportional).
//
//   bool japanese = false;
//   std::string family = plat::ChooseFontFamily("ＭＳ ゴシック", &japanese);   // "IPAGothic"
#pragma once
#include <string>

namespace plat {

// The family name, and whether its font holds Japanese text.
std::string ChooseFontFamily(const std::string& face, bool* japanese = nullptr);

}  // namespace plat
