#include "meshpage/readers_xml/xml_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/files/file_io.h"
#include "lib/messages/message_base.h"
#include "lib/parse/chars.h"
#include "lib/parse/numbers.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "meshpage/io/left_out_nodes.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// The elements passed over for their depth on this thread (XmlTooDeepScope).
thread_local uint64_t g_tooDeep = 0;

// The characters that end a tag name after "<".
bool EndsTagName(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

// Library Unquote on a view: one pair of equal enclosing quotes removed.
std::string_view UnquoteOnce(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

// Calls token(view) for every token of a trimmed tag text, as SplitXmlTag cuts
// them. A token is one contiguous stretch of the text: quoted runs extend it.
template <class Token>
void ForEachTagToken(std::string_view t, Token token) {
  // The characters that end a token (white space, "/") or quote a run.
  static constexpr std::array<bool, 256> kBreaks = [] {
    std::array<bool, 256> breaks{};
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r', '/', '"', '\''}) breaks[static_cast<unsigned char>(c)] = true;
    return breaks;
  }();
  const size_t n = t.size();
  size_t k = 0;
  for (;;) {
    while (k < n && (IsCSpace(t[k]) || t[k] == '/')) ++k;
    if (k >= n) return;
    const size_t start = k;
    while (k < n) {
      const char c = t[k];
      if (!kBreaks[static_cast<unsigned char>(c)]) {
        ++k;
      } else if (c == '"' || c == '\'') {
        const size_t close = t.find(c, k + 1);
        k = close == npos ? n : close + 1;
      } else {
        break;
      }
    }
    token(t.substr(start, k - start));
  }
}

// Appends code point cp as code page 932 text; false for a number that names
// no character, which then stays as written.
bool AppendCodePoint(uint32_t cp, Text& out) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp > 0xFFFF) {
    out += '_';  // outside the basic plane: nothing in code page 932
  } else {
    const char16_t unit = static_cast<char16_t>(cp);
    out += Utf16ToCp932(std::u16string_view(&unit, 1));
  }
  return true;
}

// The reference at s[at] == '&' appended decoded; its length, or 0 when it is
// none of the known forms.
size_t DecodeReference(std::string_view s, size_t at, Text& out) {
  const std::string_view rest = s.substr(at + 1);
  static constexpr struct {
    std::string_view name;
    char ch;
  } kNamed[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  for (const auto& e : kNamed) {
    if (rest.substr(0, e.name.size()) == e.name) {
      out += e.ch;
      return 1 + e.name.size();
    }
  }
  if (rest.empty() || rest[0] != '#') return 0;
  const bool hex = rest.size() > 1 && rest[1] == 'x';
  const size_t digitsFrom = hex ? 2 : 1;
  const IntegerScan digits = ScanDigits(rest.substr(digitsFrom), hex ? 16 : 10);
  const size_t k = digitsFrom + digits.end;
  if (digits.end == 0 || k >= rest.size() || rest[k] != ';') return 0;
  if (digits.overflow || digits.value > 0x10FFFF) return 0;  // no such character
  return AppendCodePoint(static_cast<uint32_t>(digits.value), out) ? 1 + k + 1 : 0;
}

// A forward search whose last answer is kept: the parse only moves forward,
// so a search from a later position up to the last hit needs no new scan, and
// every needle scans each stretch of the text at most once.
class ForwardFind {
 public:
  template <class Search>
  size_t Find(size_t from, Search search) {
    if (valid_ && from_ <= from && hit_ >= from) return hit_;
    hit_ = search(from);
    from_ = from;
    valid_ = true;
    return hit_;
  }

 private:
  bool valid_ = false;
  size_t from_ = 0;
  size_t hit_ = npos;
};

// Children gathered apart, so that they can be taken out again: for an
// unnamed element (whose children go to its parent) and a top-level
// "!DOCTYPE" (whose last child can be the result). Each child is marked when
// it is a comment or a processing instruction, which the root rule passes over.
struct LooseChildren {
  std::vector<Xml_E> elements;
  std::vector<bool> markup;

  void Add(Xml_E&& e, bool isMarkup) {
    elements.push_back(std::move(e));
    markup.push_back(isMarkup);
  }
  // The position of the last child that is an element, else of the last
  // child; npos when there are none.
  size_t Chosen() const {
    for (size_t k = elements.size(); k-- > 0;)
      if (!markup[k]) return k;
    return elements.empty() ? npos : elements.size() - 1;
  }
};

// A piece of an element's value: text as written (references to decode),
// or the content of a CDATA section (literal).
struct ValuePiece {
  std::string_view text;
  bool literal = false;
};

// The element being read and what its end tag is searched by.
struct Frame {
  Xml_E element;
  std::string_view rawName;  // the tag name as written
  bool loose = false;
  LooseChildren children;
};

// One top-level item read, with its children apart when it was loose;
// markup for a comment or a processing instruction.
struct TopItem {
  Xml_E element;
  bool markup = false;
  bool loose = false;
  LooseChildren children;
};

bool IsDoctype(const Xml_E& e) { return e.Name() == "!DOCTYPE"; }

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The attributes of a tag's tokens after its name, as name and value
// (quoted): a token holding "=" is one, and so are a name, "=" and a quoted
// value written with blanks between them ("x = '1'", "x ='1'", "x= '1'"),
// read as if written without the blanks. Any other token without "=" is
// passed over.
class TagAttributes {
 public:
  template <class Attribute>
  void Next(std::string_view token, Attribute& attribute) {
    const size_t eq = token.find('=');
    // Nearly every attribute is one token, written name="value".
    if (state_ == kNone && eq != npos && (eq + 1 < token.size() || eq == 0)) {
      attribute(token.substr(0, eq), token.substr(eq + 1));
      return;
    }
    Joined(token, eq, attribute);
  }
  // After the last token.
  template <class Attribute>
  void End(Attribute& attribute) {
    if (state_ == kNameEquals) attribute(fallback_, std::string_view());
    state_ = kNone;
  }

 private:
  template <class Attribute>
  void Joined(std::string_view token, size_t eq, Attribute& attribute) {
    if (state_ == kName) {
      state_ = kNone;
      if (token.size() > 1 && token[0] == '=' && IsQuote(token[1])) return attribute(held_, token.substr(1));
      if (token == "=") {
        state_ = kNameEquals;
        fallback_ = {};  // alone, the "=" is an attribute of no name and no value
        return;
      }
    } else if (state_ == kNameEquals) {
      state_ = kNone;
      if (IsQuote(token[0])) return attribute(held_, token);
      attribute(fallback_, std::string_view());
    }
    if (eq == npos) {
      state_ = kName;
      held_ = token;
    } else if (eq + 1 == token.size() && eq > 0) {
      // "x=" may be followed by its quoted value.
      state_ = kNameEquals;
      held_ = fallback_ = token.substr(0, eq);
    } else {
      attribute(token.substr(0, eq), token.substr(eq + 1));
    }
  }

  enum { kNone, kName, kNameEquals } state_ = kNone;
  std::string_view held_;      // the name waiting for its "=" or value
  std::string_view fallback_;  // the attribute's name when no value follows
};

// ParseXmlTag, with big attribute values left in the text when a table is given.
Xml_E ParseTag(std::string_view tag, XmlTextValues* values) {
  Xml_E e;
  const std::string_view t = TrimCSpace(tag);
  if (t.empty()) return e;
  if (t.size() >= 2 && t.front() == '?' && t.back() == '?') return e;
  if (t.size() >= 5 && t.substr(0, 3) == "!--" && t.substr(t.size() - 2) == "--") return e;
  const auto add = [&](std::string_view name, std::string_view written) {
    const std::string_view value = UnquoteOnce(written);
    e.AddAttribute(DecodeXmlReferences(name),
                   values && values->Keeps(value) ? values->StandIn(value) : DecodeXmlReferences(value));
  };
  bool first = true;
  TagAttributes attributes;
  ForEachTagToken(t, [&](std::string_view token) {
    if (first) {
      e.SetName(DecodeXmlReferences(token));
      first = false;
      return;
    }
    attributes.Next(token, add);
  });
  attributes.End(add);
  return e;
}

class XmlScanner {
 public:
  explicit XmlScanner(std::string_view text, XmlTaker* taker = nullptr, XmlTextValues* values = nullptr)
      : text_(text), taker_(taker), values_(values) {}

  // ImportXml: one top-level item from i.
  TopItem Import(size_t& i);
  // The elements passed over so far for lying deeper than kXmlMaxDepth.
  uint64_t TooDeep() const { return tooDeep_; }

 private:
  enum class Item { kNone, kMarkup, kText, kLeaf, kOpen };

  // One item at or after i: a comment or a processing instruction (kMarkup),
  // a CDATA section (kText, its content in text), an empty element (kLeaf;
  // these with i on the item's last character), or a start tag with its
  // value (kOpen, i on the "<" after the value). When that "<" begins a
  // comment, a processing instruction or a CDATA section the value goes on
  // after it: the element gets none yet, and text is its first piece (else
  // text has no data). kNone when nothing could be read. Without keep, the
  // item is only passed over: e stays empty.
  Item ReadItem(size_t& i, Xml_E& e, std::string_view& rawName, std::string_view& text, bool keep);
  // Whether the "<" at lt begins a comment, a processing instruction or a
  // CDATA section, which an element's value goes on past.
  bool ValueGoesOnAt(size_t lt) const;
  // The text after the item ending at i joins the frame's value; i moves to
  // the "<" after it.
  void ContinueValue(Frame& frame, size_t& i);
  // The frame's value from its pieces, trimmed as one text.
  void SetValue(Frame& frame);
  // The value as the element gets it: a stand-in, or decoded.
  Text ValueOf(std::string_view raw, bool literal);
  // The element's end: i moves past its end tag when one is found.
  void Close(std::string_view rawName, size_t& i);
  size_t FindEndTag(std::string_view rawName, size_t from);
  bool IsEndTagAt(size_t lt, std::string_view rawName) const;
  // ReadTagName as a view.
  std::string_view TagNameAt(size_t i);
  void Add(Frame& parent, Xml_E&& child, bool markup);
  void Progress(size_t i);

  size_t NextLt(size_t from) {
    return lt_.Find(from, [this](size_t f) { return text_.find('<', f); });
  }
  size_t NextGt(size_t from) {
    return gt_.Find(from, [this](size_t f) { return text_.find('>', f); });
  }
  size_t NameEnd(size_t from) {
    return nameEnd_.Find(from, [this](size_t f) {
      for (size_t k = f; k < text_.size(); ++k)
        if (EndsTagName(text_[k])) return k;
      return npos;
    });
  }
  size_t CommentEnd(size_t from) {
    return commentEnd_.Find(from, [this](size_t f) { return text_.find("-->", f); });
  }
  size_t PiEnd(size_t from) {
    return piEnd_.Find(from, [this](size_t f) { return text_.find("?>", f); });
  }
  size_t CdataEnd(size_t from) {
    return cdataEnd_.Find(from, [this](size_t f) { return text_.find("]]>", f); });
  }

  std::string_view text_;
  XmlTaker* taker_;
  XmlTextValues* values_;
  ForwardFind lt_, gt_, nameEnd_, commentEnd_, piEnd_, cdataEnd_;
  // Positions of the "/" of every end tag, by name; made on first need.
  std::unordered_map<std::string_view, std::vector<size_t>> endTags_;
  bool endTagsMade_ = false;
  std::vector<Frame> stack_;
  // While the innermost element's value goes on past a comment, a processing
  // instruction or a CDATA section: its pieces so far (a child element ends
  // it, so no other element's value is open then).
  std::vector<ValuePiece> value_;
  // The names of the open elements below kXmlMaxDepth, which are passed over.
  std::vector<std::string_view> deeper_;
  uint64_t tooDeep_ = 0;
  std::unique_ptr<MessageBase> meter_;
  static constexpr size_t kProgressBytes = size_t{1} << 20;
  uint32_t shown_ = 0;
  size_t askedAt_ = 0;  // where the clock was last asked
};

constexpr std::string_view kCdataStart = "<![CDATA[";

std::string_view XmlScanner::TagNameAt(size_t i) {
  const size_t lt = i < text_.size() && text_[i] == '<' ? i : NextLt(i);
  if (lt == npos) return {};
  const size_t end = NameEnd(lt + 1);
  return text_.substr(lt + 1, (end == npos ? text_.size() : end) - (lt + 1));
}

bool XmlScanner::ValueGoesOnAt(size_t lt) const {
  // Nearly always a tag: one look at the character after "<".
  if (lt + 1 >= text_.size() || (text_[lt + 1] != '!' && text_[lt + 1] != '?') || text_[lt] != '<') return false;
  const std::string_view at = text_.substr(lt);
  return at[1] == '?' || at.substr(0, 4) == "<!--" || at.substr(0, kCdataStart.size()) == kCdataStart;
}

XmlScanner::Item XmlScanner::ReadItem(size_t& i, Xml_E& e, std::string_view& rawName, std::string_view& text,
                                      bool keep) {
  if (i >= text_.size()) return Item::kNone;
  if (text_[i] != '<') {
    const size_t lt = NextLt(i);
    if (lt == npos) return Item::kNone;
    i = lt;
  }
  const std::string_view at = text_.substr(i);
  // Markup is rare beside tags: one look at the character after "<".
  const bool markup = at.size() > 1 && (at[1] == '!' || at[1] == '?');
  if (markup && at.substr(0, 4) == "<!--") {
    const size_t p = CommentEnd(i);
    if (p == npos) return Item::kNone;
    const size_t from = i + 4;
    if (keep) e.SetComment(Text(text_.substr(from, p > from ? p - from : 0)));
    i = p + 2;
    return Item::kMarkup;
  }
  if (markup && at[1] == '?') {
    const size_t p = PiEnd(i);
    if (p == npos) return Item::kNone;
    const size_t from = i + 2;
    if (keep) e = ParseXmlTag(text_.substr(from, p > from ? p - from : 0));
    i = p + 1;
    return Item::kMarkup;
  }
  if (markup && at.substr(0, kCdataStart.size()) == kCdataStart) {
    const size_t from = i + kCdataStart.size();
    const size_t p = CdataEnd(from);
    if (p == npos) return Item::kNone;
    text = text_.substr(from, p - from);
    i = p + 2;
    return Item::kText;
  }
  rawName = TagNameAt(i);
  const size_t q = NextGt(i);
  if (q == npos) return Item::kNone;
  const std::string_view tag = text_.substr(i + 1, q - i - 1);
  if (keep) e = ParseTag(tag, values_);
  i = q;
  const std::string_view trimmed = TrimCSpace(tag);
  if (!trimmed.empty() && trimmed.back() == '/') return Item::kLeaf;
  ++i;
  text = {};
  const size_t r = NextLt(i);
  if (r != npos) {
    const std::string_view value = text_.substr(i, r - i);
    if (ValueGoesOnAt(r)) {
      text = value;
    } else if (keep) {
      const std::string_view trimmed = TrimCSpace(value);
      if (!trimmed.empty()) e.SetValue(ValueOf(trimmed, false));
    }
    i = r;
  }
  return Item::kOpen;
}

Text XmlScanner::ValueOf(std::string_view raw, bool literal) {
  if (values_ && values_->Keeps(raw)) return values_->StandIn(raw);
  return literal ? Text(raw) : DecodeXmlReferences(raw);
}

void XmlScanner::ContinueValue(Frame& frame, size_t& i) {
  const size_t r = NextLt(i + 1);
  if (r != npos) {
    value_.push_back({text_.substr(i + 1, r - i - 1), false});
    i = r;
    if (ValueGoesOnAt(r)) return;
  }
  SetValue(frame);
}

void XmlScanner::SetValue(Frame& frame) {
  std::vector<ValuePiece>& pieces = value_;
  // Blanks at the ends go, whichever pieces hold them.
  size_t first = 0, last = pieces.size();
  for (; first < last; ++first) {
    pieces[first].text = TrimCSpaceLeft(pieces[first].text);
    if (!pieces[first].text.empty()) break;
  }
  for (; last > first; --last) {
    std::string_view& t = pieces[last - 1].text;
    while (!t.empty() && IsCSpace(t.back())) t.remove_suffix(1);
    if (!t.empty()) break;
  }
  if (last - first == 1) {
    frame.element.SetValue(ValueOf(pieces[first].text, pieces[first].literal));
  } else if (last > first) {
    Text value;
    for (size_t k = first; k < last; ++k)
      value += pieces[k].literal ? Text(pieces[k].text) : DecodeXmlReferences(pieces[k].text);
    frame.element.SetValue(value);
  }
  pieces.clear();
}

bool XmlScanner::IsEndTagAt(size_t lt, std::string_view rawName) const {
  const std::string_view at = text_.substr(lt);
  if (at.size() < 2 + rawName.size() || at[1] != '/' || at.substr(2, rawName.size()) != rawName) return false;
  return at.size() == 2 + rawName.size() || EndsTagName(at[2 + rawName.size()]);
}

size_t XmlScanner::FindEndTag(std::string_view rawName, size_t from) {
  // Where the content ended is nearly always the element's own end tag.
  const size_t lt = from < text_.size() && text_[from] == '<' ? from : NextLt(from);
  if (lt == npos) return npos;
  if (IsEndTagAt(lt, rawName)) return lt + 1;
  // Otherwise the next end tag of that name further on, through an index of
  // all end tags made once: searching the rest of the text for every
  // unclosed element would make many of them quadratic.
  if (!endTagsMade_) {
    endTagsMade_ = true;
    // A name ends at the latest at the "/" of the next end tag: the scans
    // never overlap.
    for (size_t p = text_.find("</"); p != npos; p = text_.find("</", p + 2)) {
      size_t end = p + 2;
      while (end < text_.size() && !EndsTagName(text_[end])) ++end;
      endTags_[text_.substr(p + 2, end - p - 2)].push_back(p + 1);
    }
  }
  const auto found = endTags_.find(rawName);
  if (found == endTags_.end()) return npos;
  const std::vector<size_t>& slashes = found->second;
  const auto next = std::lower_bound(slashes.begin(), slashes.end(), from);
  return next == slashes.end() ? npos : *next;
}

void XmlScanner::Close(std::string_view rawName, size_t& i) {
  const size_t c = FindEndTag(rawName, i);
  if (c == npos) return;
  i = c;
  const size_t gt = NextGt(c);
  if (gt != npos) i = gt;
}

void XmlScanner::Add(Frame& parent, Xml_E&& child, bool markup) {
  if (!parent.loose) {
    if (!taker_ || !taker_->Take(child, parent.element)) parent.element.AddChild(std::move(child));
  } else if (!child.Name().empty()) {
    parent.children.Add(std::move(child), markup);
  }
  // An unnamed leaf holds no children: nothing to add.
}

void XmlScanner::Progress(size_t i) {
  if (!meter_) return;
  meter_->SetCurrent(static_cast<uint32_t>(std::min<size_t>(i, UINT32_MAX)));
  // The clock is asked every 64 items, or after a long stretch of text (a
  // run a taker read at once); output comes at most every 100 ms anyway.
  if (++shown_ % 64 != 0 && i - askedAt_ < kProgressBytes) return;
  askedAt_ = i;
  if (MessageBase::ProgressDue()) meter_->Print();
}

TopItem XmlScanner::Import(size_t& i) {
  TopItem top;
  std::string_view rawName, text;
  const Item first = ReadItem(i, top.element, rawName, text, true);
  top.markup = first == Item::kMarkup;
  if (first != Item::kOpen) return top;

  // Only an element with content shows progress; the meter's positions are
  // positions in the whole text.
  meter_ = MakeMeter(TX("import xml ..."), static_cast<uint32_t>(std::min<size_t>(text_.size(), UINT32_MAX)));
  stack_.clear();
  deeper_.clear();
  const bool loose = IsDoctype(top.element) || top.element.Name().empty();
  stack_.push_back(Frame{std::move(top.element), rawName, loose, {}});
  value_.clear();
  if (text.data()) value_.push_back({text, false});
  for (;;) {
    Frame& frame = stack_.back();
    // Below the depth bound elements are read by the same rules and not kept.
    const bool passing = !deeper_.empty();
    const bool keep = !passing && stack_.size() < kXmlMaxDepth;
    bool ended = TagNameAt(i).empty();  // an end tag, or no tag left
    if (!ended && keep && taker_ && !frame.loose && stack_.size() + 2 < kXmlMaxDepth) {
      // The child and its own children stay within the depth limit.
      const size_t lt = text_[i] == '<' ? i : NextLt(i);
      const size_t last = lt == npos ? npos : taker_->TakeText(text_, lt, frame.element);
      if (last != npos) {
        i = last;
        Progress(i);
        continue;
      }
    }
    if (!ended) {
      Xml_E child;
      std::string_view childName, childText;
      const Item item = ReadItem(i, child, childName, childText, keep);
      if (item == Item::kOpen && !keep) {
        ++tooDeep_;
        deeper_.push_back(childName);
        continue;
      }
      if (item == Item::kOpen) {
        const bool childLoose = child.Name().empty();
        stack_.push_back(Frame{std::move(child), childName, childLoose, {}});
        if (childText.data()) value_.push_back({childText, false});
        continue;
      }
      if (item == Item::kLeaf) {
        Progress(i);
        if (keep) Add(frame, std::move(child), false);
        else ++tooDeep_;
        continue;
      }
      if (item == Item::kMarkup || item == Item::kText) {
        // The text a comment, a processing instruction or a CDATA section
        // stands in while no child came is part of the element's value;
        // after a child, text is passed over.
        if (!passing && !value_.empty()) {
          if (item == Item::kText) value_.push_back({childText, true});
          ContinueValue(frame, i);
        }
        if (item == Item::kMarkup && keep) {
          Progress(i);
          Add(frame, std::move(child), true);
        }
        continue;
      }
      // An item that cannot be read does not move the position: the
      // element's content ends here, with the children read so far.
    }
    if (passing) {
      Close(deeper_.back(), i);
      deeper_.pop_back();
      Progress(i);
      continue;
    }
    if (!value_.empty()) SetValue(frame);
    Close(frame.rawName, i);
    Frame done = std::move(stack_.back());
    stack_.pop_back();
    if (stack_.empty()) {
      top.element = std::move(done.element);
      top.loose = done.loose;
      top.children = std::move(done.children);
      break;
    }
    Progress(i);
    Frame& parent = stack_.back();
    if (done.loose) {
      // Only unnamed elements are loose below the top: their children go up.
      for (size_t k = 0; k < done.children.elements.size(); ++k)
        Add(parent, std::move(done.children.elements[k]), done.children.markup[k]);
    } else {
      Add(parent, std::move(done.element), false);
    }
  }
  meter_.reset();
  return top;
}

// The item with its loose children put back in.
Xml_E Joined(TopItem&& item) {
  Xml_E e = std::move(item.element);
  for (Xml_E& c : item.children.elements) e.AddChild(std::move(c));
  return e;
}

// A character of a plain name: none of the characters that end, split or
// quote a token, or that the parser decodes or stops at.
bool PlainNameChar(char c) {
  return !IsCSpace(c) && c != '/' && c != '>' && c != '<' && c != '=' && c != '"' && c != '\'' && c != '&';
}

size_t PlainNameEnd(std::string_view text, size_t k) {
  while (k < text.size() && PlainNameChar(text[k])) ++k;
  return k;
}

}  // namespace

size_t XmlTaker::TakeText(std::string_view, size_t, Xml_E&) { return npos; }

XmlTakenRuns::XmlTakenRuns() {
  std::random_device random;
  char mark[9] = {'\x01'};
  for (size_t k = 1; k < sizeof mark; ++k) mark[k] = static_cast<char>(random() & 0xFF);
  mark_.assign(mark, sizeof mark);
}

void XmlTakenRuns::Extend(Xml_E& parent, size_t size, size_t count) {
  if (count == 0) return;
  const size_t begin = size - count;
  // The parent's last child is the marker of the last run, which ends where
  // the list ended before these elements: the run grows.
  const std::vector<Xml_E>& children = parent.Children();
  if (!runs_.empty() && runs_.back().end == begin && !children.empty() && children.back().Name() == mark_ &&
      children.back().Value() == lastValue_) {
    runs_.back().end = size;
    return;
  }
  lastValue_ = std::to_string(runs_.size());
  Xml_E marker(mark_);
  marker.SetValue(lastValue_);
  runs_.push_back({begin, size});
  parent.AddChild(std::move(marker));
}

const XmlTakenRuns::Run* XmlTakenRuns::Of(const Xml_E& e) const {
  if (e.Name() != mark_) return nullptr;
  // The value is a number this list wrote; anything else is no marker.
  size_t run = 0;
  const Text& value = e.Value();
  if (value.empty() || value.size() > 19) return nullptr;
  for (char c : value) {
    if (c < '0' || c > '9') return nullptr;
    run = run * 10 + static_cast<size_t>(c - '0');
  }
  return run < runs_.size() ? &runs_[run] : nullptr;
}

size_t SkipXmlBlanks(std::string_view text, size_t at) {
  while (at < text.size() && IsCSpace(text[at])) ++at;
  return at;
}

size_t ReadPlainTag(std::string_view text, size_t at, XmlPlainTag& tag) {
  const size_t n = text.size();
  if (at >= n || text[at] != '<') return npos;
  size_t k = at + 1;
  // "<?", "<!" and end tags are never plain.
  if (k >= n || text[k] == '?' || text[k] == '!') return npos;
  const size_t nameEnd = PlainNameEnd(text, k);
  // The parser ends the name it searches end tags by at fewer blanks.
  if (nameEnd == k || (nameEnd < n && (text[nameEnd] == '\v' || text[nameEnd] == '\f'))) return npos;
  tag.name = text.substr(k, nameEnd - k);
  tag.attributeCount = 0;
  tag.empty = false;
  k = nameEnd;
  for (;;) {
    const size_t blanksEnd = SkipXmlBlanks(text, k);
    if (blanksEnd >= n) return npos;
    const char c = text[blanksEnd];
    if (c == '>') return blanksEnd;
    if (c == '/') {
      const size_t gt = SkipXmlBlanks(text, blanksEnd + 1);
      if (gt >= n || text[gt] != '>') return npos;
      tag.empty = true;
      return gt;
    }
    // An attribute starts after at least one blank.
    if (blanksEnd == k || tag.attributeCount == XmlPlainTag::kMaxAttributes) return npos;
    const size_t attributeEnd = PlainNameEnd(text, blanksEnd);
    if (attributeEnd == blanksEnd || attributeEnd + 1 >= n || text[attributeEnd] != '=') return npos;
    const char quote = text[attributeEnd + 1];
    if (quote != '"' && quote != '\'') return npos;
    size_t close = attributeEnd + 2;
    while (close < n && text[close] != quote && text[close] != '&' && text[close] != '<' && text[close] != '>') ++close;
    if (close >= n || text[close] != quote) return npos;
    tag.attributeNames[tag.attributeCount] = text.substr(blanksEnd, attributeEnd - blanksEnd);
    tag.attributeValues[tag.attributeCount] = text.substr(attributeEnd + 2, close - attributeEnd - 2);
    ++tag.attributeCount;
    k = close + 1;
  }
}

size_t ReadPlainValue(std::string_view text, size_t at, std::string_view& value) {
  const size_t lt = text.find('<', at);
  if (lt == npos) return npos;
  value = TrimCSpace(text.substr(at, lt - at));
  return value.find('&') == npos ? lt : npos;
}

size_t ReadPlainEndTag(std::string_view text, size_t at, std::string_view name) {
  const size_t lt = SkipXmlBlanks(text, at);
  const size_t gt = lt + 2 + name.size();
  if (gt >= text.size() || text[lt] != '<' || text[lt + 1] != '/' || text.substr(lt + 2, name.size()) != name ||
      text[gt] != '>')
    return npos;
  return gt;
}

std::string_view XmlTextView(const Bytes& bytes, Text& held) {
  std::string_view text;
  if (DecodedInPlace(bytes, text)) return text;
  held = DecodeText(bytes);
  return held;
}

Xml_E LoadXml(const Text& path) { return ParseXml(ReadTextFile(path)); }

Xml_E ParseXml(std::string_view text, XmlTaker* taker, XmlTextValues* values) {
  XmlScanner scanner(text, taker, values);
  // Only the count and the chosen top-level item decide the result: the last
  // element, or the last item while no element came (comments and processing
  // instructions after the root, which exporters write, pass over).
  size_t count = 0;
  TopItem chosen;
  auto offer = [&chosen](TopItem&& item) {
    if (!item.markup || chosen.markup || chosen.element.Name().empty()) chosen = std::move(item);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') continue;
    TopItem item = scanner.Import(i);
    if (!item.element.Name().empty()) {
      ++count;
      offer(std::move(item));
    } else if (!item.children.elements.empty()) {
      // An unnamed item stands for its children (it is loose: they are apart).
      count += item.children.elements.size();
      const size_t k = item.children.Chosen();
      offer(TopItem{std::move(item.children.elements[k]), item.children.markup[k], false, {}});
    }
  }
  g_tooDeep += scanner.TooDeep();
  if (count == 0) return Xml_E(TX("root"));
  if (count > 1 && IsDoctype(chosen.element)) {
    const size_t k = chosen.children.Chosen();
    if (k != npos) return std::move(chosen.children.elements[k]);
    // A "!DOCTYPE" that came as the child of an unnamed item keeps its
    // children inside (malformed input only): the last one is copied.
    const std::vector<Xml_E>& inside = chosen.element.Children();
    return inside.empty() ? Xml_E() : inside.back();
  }
  return Joined(std::move(chosen));
}

Xml_E ImportXml(std::string_view text, size_t& position) {
  XmlScanner scanner(text);
  Xml_E item = Joined(scanner.Import(position));
  g_tooDeep += scanner.TooDeep();
  return item;
}

XmlTooDeepScope::XmlTooDeepScope() : outer_(std::exchange(g_tooDeep, 0)) {}

XmlTooDeepScope::~XmlTooDeepScope() { g_tooDeep = outer_; }

uint64_t XmlTooDeepScope::Count() const { return g_tooDeep; }

Text XmlTooDeepScope::Line() const {
  const LeftOutCount count{g_tooDeep, "element", "elements"};
  return LeftOutLine("elements nested deeper than " + ToRadixDigits(kXmlMaxDepth, 10) + " levels are not read",
                     std::span(&count, 1));
}

Xml_E ParseXmlTag(std::string_view tag) { return ParseTag(tag, nullptr); }

XmlTextValues::XmlTextValues(size_t minBytes) : minBytes_(minBytes) {
  std::random_device random;
  key_ = "\x01";
  for (int k = 0; k < 4; ++k) key_ += ToRadixDigits(random(), 16) + "\x02";
}

bool XmlTextValues::Keeps(std::string_view raw) const { return raw.size() >= minBytes_ && raw.find('&') == npos; }

Text XmlTextValues::StandIn(std::string_view raw) {
  views_.push_back(raw);
  return key_ + ToRadixDigits(views_.size() - 1, 10);
}

std::string_view XmlTextValues::Of(std::string_view value) const {
  if (value.size() <= key_.size() || value.substr(0, key_.size()) != key_) return value;
  size_t index = 0;
  for (const char c : value.substr(key_.size())) {
    if (c < '0' || c > '9' || index > views_.size()) return value;
    index = index * 10 + static_cast<size_t>(c - '0');
  }
  return index < views_.size() ? views_[index] : value;
}

TextList SplitXmlTag(std::string_view tag) {
  TextList tokens;
  ForEachTagToken(tag, [&](std::string_view token) { tokens.emplace_back(token); });
  return tokens;
}

Text ReadQuotedRun(std::string_view text, char quote, size_t& position) {
  if (position >= text.size() || text[position] != quote) return Text();
  const size_t from = position;
  const size_t close = text.find(quote, from + 1);
  position = close == npos ? text.size() : close;
  return Text(text.substr(from, close == npos ? npos : close - from + 1));
}

Text ReadTagName(std::string_view text, size_t position) {
  const size_t lt = position < text.size() && text[position] == '<' ? position : text.find('<', position);
  if (lt == npos) return Text();
  size_t end = lt + 1;
  while (end < text.size() && !EndsTagName(text[end])) ++end;
  return Text(text.substr(lt + 1, end - lt - 1));
}

bool FindCharFrom(std::string_view text, size_t& position, char c) {
  const size_t at = text.find(c, position);
  if (at == npos) return false;
  position = at;
  return true;
}

Text DecodeXmlReferences(std::string_view text) {
  size_t amp = text.find('&');
  if (amp == npos) return Text(text);
  Text out;
  out.reserve(text.size());
  size_t from = 0;
  while (amp != npos) {
    out.append(text.substr(from, amp - from));
    const size_t length = DecodeReference(text, amp, out);
    if (length == 0) {
      out += '&';
      from = amp + 1;
    } else {
      from = amp + length;
    }
    amp = text.find('&', from);
  }
  out.append(text.substr(from));
  return out;
}
