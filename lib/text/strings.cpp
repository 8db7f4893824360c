// Quoting, splitting and joining, trimming and case, character maps and text
// lists. In the narrow build every scan steps over code page 932 double-byte
// characters, whose trail byte may look like a separator ('\\', ']', a letter).
#include <algorithm>
#include <vector>

#include "lib/text/strings.h"

#include "lib/parse/chars.h"
#include "platform/text_codec.h"

namespace {

// Units of the character that starts at i: 2 for a code page 932 lead byte
// with a byte after it, else 1.
size_t CharLen(const Text& text, size_t i) {
#if TW_NARROW
  return plat::IsCp932Lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
#else
  (void)text;
  (void)i;
  return 1;
#endif
}

// First character at or after from (a character boundary) that is one of
// separators, or where the whole separator text starts; npos when none.
size_t FindSeparator(const Text& text, size_t from, const Text& separators, bool whole) {
  if (separators.empty()) return Text::npos;
#if TW_NARROW
  // Bytes below 0x40 are never part of a double-byte character, so such
  // separators can be searched for directly.
  const bool direct = std::all_of(separators.begin(), separators.end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x40; });
  if (!direct) {
    for (size_t i = from; i < text.size(); i += CharLen(text, i)) {
      if (whole ? text.compare(i, separators.size(), separators) == 0 : separators.find(text[i]) != Text::npos)
        return i;
    }
    return Text::npos;
  }
#endif
  return whole ? text.find(separators, from) : text.find_first_of(separators, from);
}

Char Partner(Char open) {
  switch (open) {
    case TX('('): return TX(')');
    case TX('<'): return TX('>');
    case TX('['): return TX(']');
    case TX('{'): return TX('}');
    default: return open;
  }
}

}  // namespace

// ---- Quoting and brackets ----

Text Quote(const Text& text, Char quote) { return quote + text + quote; }

bool IsQuoted(const Text& text) {
  if (text.size() < 2) return false;
  const Char first = text.front();
  return (first == TX('"') || first == TX('\'')) && LastChar(text) == first;
}

Text Unquote(const Text& text) { return IsQuoted(text) ? text.substr(1, text.size() - 2) : text; }

Text Bracket(const Text& text, Char open) { return open + text + Partner(open); }

Text BetweenBrackets(const Text& text, Char open) {
  const Char close = Partner(open);
  size_t start = Text::npos;
  int depth = 0;
  for (size_t i = 0; i < text.size(); i += CharLen(text, i)) {
    if (CharLen(text, i) != 1) continue;
    if (start == Text::npos) {
      if (text[i] == open) start = i + 1;
    } else if (text[i] == close) {
      if (depth == 0) return text.substr(start, i - start);
      --depth;
    } else if (text[i] == open) {
      ++depth;
    }
  }
  return Text();
}

bool IsBracketed(const Text& text) {
  if (text.size() < 2) return false;
  const Char first = text.front();
  if (first != TX('(') && first != TX('<') && first != TX('[') && first != TX('{')) return false;
  return LastChar(text) == Partner(first);
}

Text StripBracketPair(const Text& text) { return IsBracketed(text) ? text.substr(1, text.size() - 2) : text; }

Text StripBracketPairs(const Text& text) {
  // Only single units leave the front, so the character starts of the whole
  // text stay those of every inner range: one scan serves every step.
  std::vector<bool> starts(text.size(), false);
  for (size_t i = 0; i < text.size(); i += CharLen(text, i)) starts[i] = true;
  size_t begin = 0, end = text.size();
  while (end - begin >= 2) {
    const Char first = text[begin];
    if (first != TX('(') && first != TX('<') && first != TX('[') && first != TX('{')) break;
    // A double-byte character at the end is no closing bracket (LastChar gives its lead byte).
    if (!starts[end - 1] || text[end - 1] != Partner(first)) break;
    ++begin;
    --end;
  }
  return text.substr(begin, end - begin);
}

#if !TW_NARROW
Text QuoteIfNeeded(const Text& text) {
  return text.find_first_of(u", \t") != Text::npos ? Quote(text, u'"') : text;
}
#endif

// ---- Splitting and joining ----

// Tokens end at each separator; a token that starts with a quote (0x22 or ')
// runs at least to the matching quote, so separators inside stay. Empty
// tokens between separators are kept; an empty rest after the last separator
// is not; an unclosed quote makes the rest one token.
TextList Tokenize(const Text& text, bool wholeSeparator, const Text& separators) {
  TextList tokens;
  size_t pos = 0;
  for (;;) {
    size_t from = pos;
    if (pos < text.size() && (text[pos] == TX('"') || text[pos] == TX('\''))) {
      const size_t close = FindSeparator(text, pos + 1, Text(1, text[pos]), true);
      if (close == Text::npos) break;
      from = close + 1;
    }
    const size_t sep = FindSeparator(text, from, separators, wholeSeparator);
    if (sep == Text::npos) break;
    tokens.push_back(text.substr(pos, sep - pos));
    pos = sep + (wholeSeparator ? separators.size() : 1);
  }
  if (pos < text.size()) tokens.push_back(text.substr(pos));
  return tokens;
}

TextList Split(const Text& text, Char separator) { return Tokenize(text, false, Text(1, separator)); }

TextList Split(const Text& text, const Text& separators) { return Tokenize(text, false, separators); }

TextList SplitLines(const Text& text, bool wholeSeparator) {
  if (text.empty()) return {};
  return Tokenize(text, wholeSeparator, TX("\r\n"));
}

TextList SplitTokens(const Text& text, const Text& separators) {
  if (text.empty()) return {};
  return DropEmpty(Tokenize(text, false, separators));
}

Text Join(const TextList& list, const Text& separator) {
  size_t size = 0;
  for (const Text& entry : list) size += entry.size() + separator.size();
  Text out;
  out.reserve(size);
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += separator;
    out += list[i];
  }
  return out;
}

Text Join(const TextList& list, Char separator) { return Join(list, Text(1, separator)); }

Text JoinLines(const TextList& list) { return Join(list, TX("\r\n")) + TX("\r\n"); }

#if !TW_NARROW
bool SplitQuoted(const Text& text, const Text& separators, TextList& out) {
  out = Tokenize(text, false, separators);
  return true;
}

bool SplitAtText(const Text& text, TextList& out, const Text& separator) {
  size_t pos = 0;
  if (!separator.empty()) {
    for (size_t sep; (sep = text.find(separator, pos)) != Text::npos; pos = sep + separator.size())
      out.push_back(text.substr(pos, sep - pos));
  }
  if (pos < text.size()) out.push_back(text.substr(pos));
  return true;
}

void JoinTerminated(const TextList& list, Text& out, const Text& separator) {
  for (const Text& entry : list) {
    out += entry;
    if (!out.ends_with(separator)) out += separator;
  }
}
#endif

// ---- Trimming, case and search ----

bool IsSpace(Char c) {
  if (c == TX(' ') || (c >= TX('\t') && c <= TX('\r'))) return true;
#if TW_NARROW
  return false;
#else
  return IsUnicodeSpace(c);
#endif
}

Text TrimLeft(const Text& text, Char c) {
  size_t start = 0;
  while (start < text.size() && CharLen(text, start) == 1 && (c == 0 ? IsSpace(text[start]) : text[start] == c))
    ++start;
  return text.substr(start);
}

Text TrimRight(const Text& text, Char c) {
  // Walk forward so that a trail byte is never taken for the character.
  size_t keep = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t len = CharLen(text, i);
    if (len != 1 || !(c == 0 ? IsSpace(text[i]) : text[i] == c)) keep = i + len;
    i += len;
  }
  return text.substr(0, keep);
}

Text Trim(const Text& text, Char c) { return TrimRight(TrimLeft(text, c), c); }

// ASCII A-Z only. In the narrow build the bytes of a double-byte character
// are kept as they are, which is what the C runtime does under code page 932.
Text ToLower(const Text& text) {
  Text out = text;
  for (size_t i = 0; i < out.size(); i += CharLen(out, i)) {
    if (out[i] >= TX('A') && out[i] <= TX('Z')) out[i] = static_cast<Char>(out[i] - TX('A') + TX('a'));
  }
  return out;
}

bool EqualsNoCase(const Text& a, const Text& b) { return a == b || ToLower(a) == ToLower(b); }

#if !TW_NARROW
long FindNoCase(const Text& text, const Text& part, size_t start) {
  size_t pos = text.find(part, start);
  if (pos == Text::npos) pos = ToLower(text).find(ToLower(part), start);
  return pos == Text::npos ? -1 : static_cast<long>(pos);
}
#endif

Char LastChar(const Text& text) {
  if (text.empty()) return 0;
  size_t last = 0;
  for (size_t i = 0; i < text.size(); i += CharLen(text, i)) last = i;
  return text[last];
}

// ---- Character maps ----

Text ToSafeName(const Text& text) {
  Text out = text;
  for (Char& ch : out) {
    unsigned c = static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(ch)) & 0x7F;
    if (c < 0x20) c += 0x20;
    if (c == 0x7F) c = 0x7E;
    const bool keep = c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                      (c >= 'A' && c <= 'Z');
    if (c == ' ') c = '_';
    else if (!keep) c = "0123456789abcdef"[c & 0x0F];
    ch = static_cast<Char>(c);
  }
  return out;
}

Text ReplaceLineBreaks(const Text& text, const Text& pair) {
  const Text cr = pair.substr(0, 1);
  const Text lf = pair.empty() ? Text() : pair.substr(1);
  Text out;
  out.reserve(text.size());
  for (Char c : text) {
    if (c == TX('\r')) out += cr;
    else if (c == TX('\n')) out += lf;
    else out += c;
  }
  return out;
}

#if !TW_NARROW
Text ReplaceUnsafeChars(const Text& text) {
  Text out = text;
  for (Char& c : out) {
    switch (c) {
      case u'\t': case u'\n': case u'\r': case u'"': case u',': case u';': case u'|': c = u'.'; break;
      case u' ': case u'/': case u':': case u'?': case u'\\': c = u'_'; break;
      case u'#': case u'%': c = u'-'; break;
      case u'*': c = u'x'; break;
      case u'<': c = u'('; break;
      case u'>': c = u')'; break;
      default: break;
    }
  }
  return out;
}
#endif

// ---- Text lists ----

TextList DropEmpty(const TextList& list) {
  TextList out;
  out.reserve(list.size());
  for (const Text& entry : list)
    if (!entry.empty()) out.push_back(entry);
  return out;
}

TextList Sorted(const TextList& list) {
  TextList out = list;
  std::sort(out.begin(), out.end());
  return out;
}

TextList Reversed(const TextList& list) { return TextList(list.rbegin(), list.rend()); }

TextList SortUnique(const TextList& list) {
  TextList out = Sorted(list);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}
