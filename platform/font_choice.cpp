#include "platform/font_choice.h"

#include <fontconfig/fontconfig.h>

namespace plat {

namespace {

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The Japanese system faces of fixed pitch ("ＭＳ ゴシック", "ＭＳ 明朝"); their
// proportional relatives carry a "Ｐ" or "P", the interface font "UI".
bool IsFixedPitchFace(const std::string& face) {
  const bool family = Contains(face, "ゴシック") || Contains(face, "明朝") || Contains(face, "Gothic") ||
                      Contains(face, "Mincho");
  return family && !Contains(face, "Ｐ") && !Contains(face, " P") && !Contains(face, "UI");
}

struct FontFacts {
  std::string family;
  bool japanese = false;
  bool fixedPitch = false;
};

FontFacts FactsOf(FcPattern* font) {
  FontFacts f;
  FcChar8* name = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch) f.family = reinterpret_cast<char*>(name);
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch)
    f.japanese = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
  f.fixedPitch = spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
  return f;
}

FcPattern* Prepared(const std::string& pattern) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) return nullptr;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  return pat;
}

// The font fontconfig picks for a pattern.
FontFacts MatchFont(const std::string& pattern) {
  FontFacts facts;
  FcPattern* pat = Prepared(pattern);
  if (!pat) return facts;
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
    facts = FactsOf(match);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return facts;
}

// Of the fonts in fontconfig's order for the pattern, the first for Japanese
// of the wanted pitch, else the first for Japanese, else the best match.
FontFacts PickFont(const std::string& pattern, bool fixedPitch) {
  FontFacts best = MatchFont(pattern), japanese;
  FcPattern* pat = Prepared(pattern);
  if (!pat) return best;
  FcResult result;
  FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
  FcPatternDestroy(pat);
  if (!set) return best;
  for (int i = 0; i < set->nfont; ++i) {
    const FontFacts f = FactsOf(set->fonts[i]);
    if (!f.japanese || f.family.empty()) continue;
    if (f.fixedPitch == fixedPitch) {
      best = f;
      japanese = FontFacts();
      break;
    }
    if (japanese.family.empty()) japanese = f;
  }
  FcFontSetDestroy(set);
  return japanese.family.empty() ? best : japanese;
}

// Font name patterns treat these as syntax.
std::string EscapeFontName(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '-' || c == ':' || c == ',' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string ChooseFontFamily(const std::string& face, bool* japanese) {
  FontFacts font;
  if (!face.empty()) {
    font = MatchFont(EscapeFontName(face));
    if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(font.family.c_str()),
                           reinterpret_cast<const FcChar8*>(face.c_str())) != 0)
      font = FontFacts();  // not installed: fontconfig offered another
  }
  if (font.family.empty()) {
    const bool fixed = IsFixedPitchFace(face);
    font = PickFont(fixed ? "monospace:lang=ja" : "sans-serif:lang=ja", fixed);
  }
  if (japanese) *japanese = font.japanese;
  return font.family.empty() ? std::string("sans") : font.family;
}

}  // namespace plat
