#include "meshpage/readers_text/brace_tree.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "lib/parse/chars.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/text_file.h"

namespace {

constexpr size_t kNone = std::string_view::npos;
// Offsets are 32-bit: a longer text is read up to here.
constexpr size_t kMaxText = std::numeric_limits<uint32_t>::max();

char CloserOf(char opener) {
  switch (opener) {
    case '{': return '}';
    case '[': return ']';
    case '(': return ')';
    case '<': return '>';
    default: return opener;
  }
}

// Where the marker starts outside double-quoted strings, or kNone; `quoted`
// carries the string state from one line into the next.
size_t CommentStart(std::string_view line, std::string_view marker, bool& quoted) {
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
    } else if (c == marker[0] && line.substr(i, marker.size()) == marker) {
      return i;
    } else if (c == '"') {
      quoted = true;
    }
  }
  return kNone;
}

}  // namespace

std::string_view TypeWord(std::string_view head) {
  if (head.size() >= kLongHead) return head;
  const std::string_view trimmed = TrimCSpace(head);
  if (trimmed.empty()) return head;
  size_t word = trimmed.size();
  while (word > 0 && !kBlankSet.Has(trimmed[word - 1])) --word;
  return trimmed.substr(word);
}

bool IsNode(std::string_view head, std::string_view word) {
  if (head == word) return true;
  // A long head is its own type word, which differs from the word: the
  // lists of numbers are never searched.
  if (head.size() >= kLongHead) return false;
  return head.find(word) != kNone && TypeWord(head) == word;
}

bool BlockNode::IsEmpty() const { return GetName().empty() && ChildCount() == 0; }

std::string_view BlockNode::GetName() const {
  if (kind_ == Kind::kEmpty) return {};
  const BlockTree::Block& b = tree_->blocks_[block_];
  return kind_ == Kind::kLabel ? tree_->Span(b.labelBegin, b.labelEnd) : tree_->Span(b.bodyBegin, b.bodyEnd);
}

char BlockNode::Opener() const {
  if (kind_ != Kind::kLabel) return '\0';
  return tree_->text_[tree_->blocks_[block_].labelEnd];
}

int BlockNode::ChildCount() const {
  if (kind_ == Kind::kEmpty) return 0;
  return kind_ == Kind::kLabel ? 1 : static_cast<int>(tree_->blocks_[block_].children);
}

BlockNode BlockNode::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return BlockNode();
  auto it = Children().begin();
  for (int i = 0; i < index; ++i) ++it;
  return *it;
}

BlockChildren BlockNode::Children() const {
  if (kind_ == Kind::kEmpty) return BlockChildren{};
  if (kind_ == Kind::kLabel) return BlockChildren{BlockChildIterator(BlockNode(tree_, block_, Kind::kBody), 0), {}};
  const BlockTree::Block& b = tree_->blocks_[block_];
  if (b.children == 0) return BlockChildren{};
  return BlockChildren{BlockChildIterator(BlockNode(tree_, block_ + 1, Kind::kLabel), b.end), {}};
}

BlockChildIterator& BlockChildIterator::operator++() {
  using Kind = BlockNode::Kind;
  // A body is the only child of its label; a label's next sibling is the
  // block after its subtree.
  const uint32_t next = node_.kind_ == Kind::kLabel ? node_.tree_->blocks_[node_.block_].end : stop_;
  node_ = next < stop_ ? BlockNode(node_.tree_, next, Kind::kLabel) : BlockNode();
  return *this;
}

BlockNode BlockNode::Find(std::string_view word) const {
  if (kind_ == Kind::kEmpty) return BlockNode();
  if (kind_ == Kind::kLabel && IsNode(word)) return *this;
  const BlockNode body(tree_, block_, Kind::kBody);
  if (body.IsNode(word)) return body;
  // The blocks of the subtree follow in the order they open, which is the
  // pre-order: label, body, then the nested blocks.
  const uint32_t end = tree_->blocks_[block_].end;
  for (uint32_t k = block_ + 1; k < end; ++k) {
    const BlockNode label(tree_, k, Kind::kLabel);
    if (label.IsNode(word)) return label;
    const BlockNode inner(tree_, k, Kind::kBody);
    if (inner.IsNode(word)) return inner;
  }
  return BlockNode();
}

std::string_view BlockNode::Tail() const {
  if (kind_ != Kind::kBody || block_ != 0) return {};
  return tree_->Span(tree_->tailBegin_, tree_->tailEnd_);
}

BlockTree::BlockTree(Text text, std::string_view openers, char closer) {
  Parse(std::move(text), openers, closer);
}

void BlockTree::Parse(Text text, std::string_view openers, char closer) {
  text_ = std::move(text);
  Run(openers, closer);
}

void BlockTree::Parse(std::string_view text, std::string_view openers, char closer) {
  text_.assign(text);
  Run(openers, closer);
}

void BlockTree::Run(std::string_view openers, char closer) {
  const CharSet open(openers);
  // Every character that can end a level or open one; the rest is head text.
  CharSet special(openers);
  special.Add(closer);
  for (char c : openers) special.Add(CloserOf(c));

  blocks_.assign(1, Block{});
  levels_.assign(1, Level{0, closer, 0});
  cut_ = text_.size() >= kMaxText;
  const uint32_t n = static_cast<uint32_t>(std::min(text_.size(), kMaxText - 1));
  const char* s = text_.data();
  // Room for every block at once: a text of nothing but "{}" would otherwise
  // peak at three times its records while the list doubles.
  size_t opened = 0;
  for (char c : openers)
    for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, c, s + n - p))) != nullptr; ++p) ++opened;
  blocks_.reserve(opened + 1);
  bool rootClosed = false;
  uint32_t pos = 0;
  while (pos < n) {
    while (pos < n && !special.Has(s[pos])) ++pos;
    if (pos >= n) break;
    const char c = s[pos++];
    Level& top = levels_.back();
    if (c == top.closer) {
      Block& b = blocks_[top.block];
      b.bodyBegin = top.start;
      b.bodyEnd = pos - 1;
      b.end = static_cast<uint32_t>(blocks_.size());
      if (levels_.size() == 1) {  // the root level ends: the rest is not read
        rootClosed = true;
        break;
      }
      levels_.pop_back();
      levels_.back().start = pos;
    } else if (open.Has(c)) {
      if (levels_.size() > kMaxBlockDepth) {
        cut_ = true;
        --pos;  // the text is read up to this opener
        break;
      }
      ++blocks_[top.block].children;
      const uint32_t labelBegin = top.start;
      blocks_.push_back(Block{labelBegin, pos - 1, pos, pos, 0, 0});
      levels_.push_back(Level{static_cast<uint32_t>(blocks_.size() - 1), CloserOf(c), pos});
    }
  }
  const bool tail = !rootClosed && !cut_ && levels_.size() == 1;
  tailBegin_ = tail ? levels_[0].start : 0;
  tailEnd_ = tail ? n : 0;
  // Blocks still open end where the reading stopped, their body heads empty
  // there, so that a block's text runs from its opener to its body's end.
  const uint32_t stop = std::min(pos, n);
  for (const Level& level : levels_) {
    Block& b = blocks_[level.block];
    b.end = static_cast<uint32_t>(blocks_.size());
    if (level.block != 0) b.bodyBegin = b.bodyEnd = stop;
  }
  levels_.clear();
}

Text CutComments(std::string_view text, std::string_view marker) {
  Text out;
  // Room for lines of eight characters or more gaining a CR LF each; the
  // text grows past that when it must.
  out.reserve(text.size() + text.size() / 8 + 16);
  bool quoted = false;
  // The next quote and the next marker in the whole text: lines before both
  // are copied without a look at their characters.
  size_t nextQuote = 0, nextMarker = 0;
  std::string_view line;
  for (LineCursor lines(text); lines.Next(line);) {
    size_t cut = kNone;
    if (!marker.empty()) {
      const size_t begin = static_cast<size_t>(line.data() - text.data());
      if (nextQuote < begin) nextQuote = text.find('"', begin);
      if (nextMarker < begin) nextMarker = text.find(marker, begin);
      const size_t end = begin + line.size();
      if (quoted || nextQuote < end || nextMarker < end) cut = CommentStart(line, marker, quoted);
    }
    if (cut == 0) continue;
    out.append(line.substr(0, cut));
    out.append("\r\n");
  }
  return out;
}
