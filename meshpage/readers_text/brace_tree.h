// Brace-block tree: a text cut at its brackets into a tree of text pieces.
//
// It knows no file format. The VRML reader parses with the openers "{[", the
// MQO reader with "{[(<"; both find their nodes by the last word before a
// bracket (TypeWord). Every bracketed block gives two nodes:
//   - a label node: its head is the text before the opening bracket, back to
//     the previous bracket at the same level (" geometry IndexedFaceSet "),
//     and its one child is the block's body node;
//   - the body node: its head is the text after the block's last nested block
//     up to the closing bracket (all of it without nested blocks: the numbers
//     of a list), its children the label nodes of the blocks nested in it.
// The root is a body without label; the text after the last top-level block
// is in no head (Tail gives it). So "a { b } c [ 1 2 ] d" gives the root with
// the labels "a " (body " b ") and " c " (body " 1 2 "), and the tail " d". A
// closer that does not match the open block is plain text; a block still
// open at the end of the text keeps its nested blocks and gets an empty body
// head where the reading stopped (its body's head ends where its block does).
//
//   BlockTree tree(std::move(text), "{[");
//   BlockNode coord = tree.Root().Find("Coordinate");
//   std::string_view numbers = coord.Find("point").GetChild(0).GetName();
//
// The tree owns its text and records each block once (24 bytes), in the
// order the blocks open, so a subtree is one run of records: Find is a loop
// and nothing here recurses. One tree can parse line after line without
// allocating again (tree.Parse(line, "{[(<")). A node is a small handle into the tree, valid while the tree
// lives and until it parses again; heads are views of the text. Blocks nested
// deeper than kMaxBlockDepth end the parse as the end of the text would,
// keeping everything before (Cut() tells), so that the readers' walks, which
// descend one level per node, stay shallow.
//
// CutComments removes comments before the parse (the VRML reader's "#").
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "lib/text/text.h"

// No real model file nests blocks this deep.
constexpr size_t kMaxBlockDepth = 1000;
// TypeWord takes a head this long or longer as it is (a list of numbers).
constexpr size_t kLongHead = 1000;

// The last blank-separated word of a trimmed head: "Shape" of " DEF Wheel
// Shape ". A head of kLongHead characters or more, and a head of blanks only,
// is its own type word.
std::string_view TypeWord(std::string_view head);
// The head equals the word, or the word occurs in it and is its type word
// (exact, case-sensitive): "Shape" is " Shape " and "DEF Box Shape ", not
// "Shapes" or "Shape Box".
bool IsNode(std::string_view head, std::string_view word);

class BlockTree;
struct BlockChildren;

class BlockNode {
 public:
  // The empty node: empty head, no children.
  BlockNode() = default;

  // Empty head and no children.
  bool IsEmpty() const;
  // A label node (the text before a bracket: a node's field and type), not
  // a body or the empty node.
  bool IsLabel() const { return kind_ == Kind::kLabel; }
  // The bracket that opened a label's block ('{' of "Shape {", '[' of
  // "point ["); '\0' for a body or the empty node.
  char Opener() const;
  std::string_view GetName() const;
  int ChildCount() const;
  // The child at the index; the empty node when the index is negative or not
  // below the count. Steps over index siblings: walk with Children() instead.
  BlockNode GetChild(int index) const;
  std::string_view TypeWord() const { return ::TypeWord(GetName()); }
  bool IsNode(std::string_view word) const { return ::IsNode(GetName(), word); }
  // The first node of this subtree, in pre-order (this node first), that
  // IsNode(word); the empty node when there is none.
  BlockNode Find(std::string_view word) const;
  // For the root, the text after its last block, which no head holds, when
  // the parse ran to the end of the text with every block closed; empty for
  // any other node.
  std::string_view Tail() const;

  // The children in text order: for (BlockNode child : node.Children()) ...
  BlockChildren Children() const;

  bool operator==(const BlockNode& other) const = default;

 private:
  friend class BlockTree;
  friend class BlockChildIterator;
  enum class Kind : uint8_t { kEmpty, kLabel, kBody };
  BlockNode(const BlockTree* tree, uint32_t block, Kind kind) : tree_(tree), block_(block), kind_(kind) {}

  const BlockTree* tree_ = nullptr;
  uint32_t block_ = 0;
  Kind kind_ = Kind::kEmpty;
};

class BlockChildIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = BlockNode;
  using difference_type = std::ptrdiff_t;
  using pointer = const BlockNode*;
  using reference = const BlockNode&;
  BlockChildIterator() = default;
  BlockChildIterator(BlockNode node, uint32_t stop) : node_(node), stop_(stop) {}
  const BlockNode& operator*() const { return node_; }
  const BlockNode* operator->() const { return &node_; }
  BlockChildIterator& operator++();
  BlockChildIterator operator++(int) {
    BlockChildIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const BlockChildIterator& other) const { return node_ == other.node_; }

 private:
  BlockNode node_;    // the empty node past the last child
  uint32_t stop_ = 0;  // the first block after the parent's subtree
};

struct BlockChildren {
  BlockChildIterator first, last;
  BlockChildIterator begin() const { return first; }
  BlockChildIterator end() const { return last; }
};

class BlockTree {
 public:
  // A root without head or children.
  BlockTree() = default;
  // Parses the text: see Parse.
  BlockTree(Text text, std::string_view openers, char closer = '\0');
  // Nodes point into the tree, so it stays where it was made.
  BlockTree(const BlockTree&) = delete;
  BlockTree& operator=(const BlockTree&) = delete;

  // Parses a text anew (the memory of the last parse is reused). The openers
  // are bracket characters: "{", "[", "(" and "<" close with their partner,
  // any other opener with itself. The root level ends at `closer` (its head
  // is then the text before it, and the rest is not read); with '\0' it runs
  // to the end of the text.
  void Parse(Text text, std::string_view openers, char closer = '\0');
  void Parse(std::string_view text, std::string_view openers, char closer = '\0');
  void Parse(const char* text, std::string_view openers, char closer = '\0') {
    Parse(std::string_view(text), openers, closer);
  }

  BlockNode Root() const { return BlockNode(this, 0, BlockNode::Kind::kBody); }
  // The parse stopped before the end: blocks nested deeper than
  // kMaxBlockDepth, or a text of 4 GiB or more.
  bool Cut() const { return cut_; }
  const Text& GetText() const { return text_; }

 private:
  friend class BlockNode;
  friend class BlockChildIterator;
  // One bracketed block; the root is block 0. Offsets into text_.
  struct Block {
    uint32_t labelBegin = 0, labelEnd = 0;
    uint32_t bodyBegin = 0, bodyEnd = 0;
    uint32_t end = 0;       // one past the last block of its subtree
    uint32_t children = 0;  // blocks directly inside
  };
  struct Level {
    uint32_t block;
    char closer;
    uint32_t start;  // where the head text gathered at this level begins
  };
  void Run(std::string_view openers, char closer);
  std::string_view Span(uint32_t begin, uint32_t end) const {
    return std::string_view(text_).substr(begin, end - begin);
  }

  Text text_;
  std::vector<Block> blocks_ = {Block{}};
  std::vector<Level> levels_;
  bool cut_ = false;
  uint32_t tailBegin_ = 0, tailEnd_ = 0;
};

// The text's lines (cut as LineCursor cuts them), each cut before the first
// occurrence of the marker that lies outside double-quoted strings, joined
// with CR LF after each line. A line that the cut leaves empty is dropped; a
// line without the marker stays as it is, an empty one too. Strings may run
// over line ends and take backslash escapes ("a\"#b" is one string). An
// empty marker cuts nothing.
Text CutComments(std::string_view text, std::string_view marker);
