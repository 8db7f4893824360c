#include "meshpage/readers_text/brace_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A node as text: its head in quotes, then its children in braces.
std::string Render(BlockNode node) {
  std::string out = "\"" + std::string(node.GetName()) + "\"";
  if (node.ChildCount() == 0) return out;
  out += "{";
  bool first = true;
  for (BlockNode child : node.Children()) {
    out += first ? "" : ",";
    out += Render(child);
    first = false;
  }
  return out + "}";
}

std::string RenderParse(const std::string& text, const std::string& openers, char closer = '\0') {
  BlockTree tree(text, openers, closer);
  return Render(tree.Root());
}

// The parse as a nesting of calls, one per level, each node a value: the
// plain form the tree's single pass is checked against.
struct PlainNode {
  std::string head;
  std::vector<PlainNode> children;
};

char PlainCloser(char c) {
  return c == '{' ? '}' : c == '[' ? ']' : c == '(' ? ')' : c == '<' ? '>' : c;
}

PlainNode PlainParse(const std::string& text, char closer, const std::string& openers, size_t& pos) {
  PlainNode node;
  std::string buffer;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c == closer) {
      node.head = buffer;
      return node;
    }
    if (openers.find(c) != std::string::npos) {
      PlainNode label;
      label.head = buffer;
      buffer.clear();
      label.children.push_back(PlainParse(text, PlainCloser(c), openers, pos));
      node.children.push_back(label);
    } else {
      buffer += c;
    }
  }
  return node;  // the text ended first: the head stays empty
}

std::string RenderPlain(const PlainNode& node) {
  std::string out = "\"" + node.head + "\"";
  if (node.children.empty()) return out;
  out += "{";
  for (size_t i = 0; i < node.children.size(); ++i) out += (i ? "," : "") + RenderPlain(node.children[i]);
  return out + "}";
}

struct ParseCase {
  const char* text;
  const char* openers;
  const char* tree;
};

TEST(BraceTree, ParsesTextIntoLabelsAndBodies) {
  const ParseCase cases[] = {
      {"a { b } c [ 1 2 ] d", "{[", R"(""{"a "{" b "}," c "{" 1 2 "}})"},
      {"Shape {}", "{[", R"(""{"Shape "{""}})"},
      {"Shape { }", "{[", R"(""{"Shape "{" "}})"},
      // A stray closer is text; the text after the last block is dropped.
      {"a ] b", "{[", R"("")"},
      {"a { b ] c }", "{[", R"(""{"a "{" b ] c "}})"},
      // Unclosed: the body head stays empty, nested blocks stay.
      {"a { b", "{[", R"(""{"a "{""}})"},
      {"a { b { c", "{[", R"(""{"a "{""{" b "{""}}}})"},
      {"a { b { c } d }", "{[", R"(""{"a "{" d "{" b "{" c "}}}})"},
      {"x ( y < z > )", "{[", R"("")"},
      {"V(0 1 2) M(0)", "{[(<", R"(""{"V"{"0 1 2"}," M"{"0"}})"},
      {"a <b> [c]", "{[(<", R"(""{"a "{"b"}," "{"c"}})"},
      // Another opener closes with itself.
      {"a|b|c", "|", R"(""{"a"{"b"}})"},
      {"", "{[", R"("")"},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(RenderParse(c.text, c.openers), c.tree) << c.text;
}

TEST(BraceTree, RootLevelEndsAtItsCloser) {
  EXPECT_EQ(RenderParse("a { b } c ] d { e }", "{[", ']'), R"(" c "{"a "{" b "}})");
  // The closer checks before the openers.
  EXPECT_EQ(RenderParse("a { b", "{[", '{'), R"("a ")");
}

// The root's text after its last block, in no head: only when the parse ran
// to the end with every block closed.
TEST(BraceTree, TailAfterTheLastBlock) {
  const struct {
    const char* text;
    char closer;
    const char* tail;
  } cases[] = {
      {"a { b } c [ 1 ] USE Chair\n", '\0', " USE Chair\n"},
      {"a ] b", '\0', "a ] b"},
      {"a { b }", '\0', ""},
      {"a { b } c { d", '\0', ""},
      {"a { b } c ] d", ']', ""},
      {"", '\0', ""},
  };
  for (const auto& c : cases) {
    BlockTree tree(c.text, "{[", c.closer);
    EXPECT_EQ(tree.Root().Tail(), c.tail) << c.text;
    EXPECT_EQ(tree.Root().GetChild(0).Tail(), "") << c.text;
  }
  BlockTree deep(std::string(kMaxBlockDepth + 1, '{') + "} USE A", "{");
  ASSERT_TRUE(deep.Cut());
  EXPECT_EQ(deep.Root().Tail(), "");
  EXPECT_EQ(BlockNode().Tail(), "");
}

TEST(BraceTree, SinglePassMatchesTheNestedParse) {
  std::mt19937 random(19);
  const std::string alphabet = "{}[]()<>ab \n";
  for (int round = 0; round < 4000; ++round) {
    std::string text(random() % 60, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    for (const std::string openers : {"{[", "{[(<", "{"}) {
      for (char closer : {'\0', ']'}) {
        size_t pos = 0;
        const PlainNode plain = PlainParse(text, closer, openers, pos);
        ASSERT_EQ(RenderParse(text, openers, closer), RenderPlain(plain)) << text << " / " << openers;
      }
    }
  }
}

TEST(BraceTree, EmptyNodes) {
  BlockTree tree("Shape {} Shape { }", "{[");
  const BlockNode root = tree.Root();
  EXPECT_TRUE(root.GetChild(0).GetChild(0).IsEmpty());
  EXPECT_FALSE(root.GetChild(1).GetChild(0).IsEmpty());
  EXPECT_FALSE(root.GetChild(0).IsEmpty());
  for (int index : {-1, 2, 1000}) {
    EXPECT_TRUE(root.GetChild(index).IsEmpty()) << index;
    EXPECT_EQ(root.GetChild(index).ChildCount(), 0);
  }
  EXPECT_TRUE(root.GetChild(0).GetChild(1).IsEmpty());
  EXPECT_TRUE(BlockNode().IsEmpty());
  EXPECT_TRUE(BlockNode().Find("").IsEmpty());
  EXPECT_TRUE(BlockTree().Root().IsEmpty());
}

TEST(BraceTree, ChildrenByIndexAndInOrder) {
  BlockTree tree("a{1{x}} b{2} c{3{y}{z}}", "{");
  const BlockNode root = tree.Root();
  ASSERT_EQ(root.ChildCount(), 3);
  std::vector<std::string> heads;
  for (BlockNode child : root.Children()) heads.emplace_back(child.GetName());
  EXPECT_EQ(heads, (std::vector<std::string>{"a", " b", " c"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(root.GetChild(i).GetName(), heads[i]);
  const BlockNode body = root.GetChild(2).GetChild(0);
  EXPECT_EQ(body.GetName(), "");
  ASSERT_EQ(body.ChildCount(), 2);
  EXPECT_EQ(body.GetChild(1).GetName(), "");
  EXPECT_EQ(body.GetChild(1).GetChild(0).GetName(), "z");
}

// A label knows the bracket that opened its block, also one left open; a
// body and the empty node have none.
TEST(BraceTree, OpenerOfALabel) {
  BlockTree tree("a { b [ 1 ] c (x) } d < e [", "{[(<");
  const BlockNode a = tree.Root().GetChild(0);
  EXPECT_EQ(a.Opener(), '{');
  EXPECT_EQ(a.GetChild(0).GetChild(0).Opener(), '[');
  EXPECT_EQ(a.GetChild(0).GetChild(1).Opener(), '(');
  const BlockNode d = tree.Root().GetChild(1);
  EXPECT_EQ(d.Opener(), '<');
  EXPECT_EQ(d.GetChild(0).GetChild(0).Opener(), '[');
  EXPECT_EQ(a.GetChild(0).Opener(), '\0');
  EXPECT_EQ(tree.Root().Opener(), '\0');
  EXPECT_EQ(BlockNode().Opener(), '\0');
}

TEST(BraceTree, TypeWord) {
  const std::string longHead = std::string(kLongHead - 6, 'x') + " Shape";
  const std::string shortHead = std::string(kLongHead - 7, 'x') + " Shape";
  const struct {
    std::string head;
    std::string word;
  } cases[] = {
      {" geometry IndexedFaceSet ", "IndexedFaceSet"},
      {"   ", "   "},
      {"", ""},
      {"Shape", "Shape"},
      {"a\tb\r\nc\n", "c"},
      {"\v Shape \f", "Shape"},
      {shortHead, "Shape"},
      {longHead, longHead},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeWord(c.head), c.word) << c.head;
}

TEST(BraceTree, IsNode) {
  const struct {
    const char* head;
    bool shape;
  } cases[] = {
      {"Shape", true},         {" Shape ", true},  {"DEF Box Shape ", true}, {"Shapes", false},
      {"Shape Box", false},    {"shape", false},   {"", false},              {"\nchildren [ Shape", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNode(c.head, "Shape"), c.shape) << c.head;
  // A list of a thousand characters or more is never taken for a node,
  // whatever words it holds.
  EXPECT_FALSE(IsNode(std::string(kLongHead, ' ') + "Shape", "Shape"));
  EXPECT_TRUE(IsNode(std::string(kLongHead - 6, ' ') + "Shape", "Shape"));
}

TEST(BraceTree, FindTakesTheFirstMatchInPreOrder) {
  BlockTree tree(
      "A { inner Shape { x } } B { Shape { y } }"
      " C { point [ 1 2 3 ] }",
      "{[");
  const BlockNode root = tree.Root();
  const BlockNode first = root.Find("Shape");
  EXPECT_EQ(first.GetName(), " inner Shape ");
  EXPECT_EQ(first.GetChild(0).GetName(), " x ");
  // From a node the search starts with the node itself.
  EXPECT_EQ(first.Find("Shape"), first);
  EXPECT_EQ(root.GetChild(1).Find("Shape").GetChild(0).GetName(), " y ");
  // A body's own text is a node too.
  EXPECT_EQ(root.Find("x").GetName(), " x ");
  EXPECT_EQ(root.Find("point").GetChild(0).GetName(), " 1 2 3 ");
  EXPECT_TRUE(root.Find("Missing").IsEmpty());
  // Not below A: B's shape is not in A's subtree.
  EXPECT_TRUE(root.GetChild(0).Find("y").IsEmpty());
}

TEST(BraceTree, NestingBeyondTheLimitEndsTheParse) {
  for (const char open : {'{', '['}) {
    const std::string text = "first { 1 } " + std::string(1000000, open) + " tail } }";
    BlockTree tree(text, "{[");
    EXPECT_TRUE(tree.Cut());
    const BlockNode root = tree.Root();
    ASSERT_EQ(root.ChildCount(), 2);
    EXPECT_EQ(root.GetChild(0).GetChild(0).GetName(), " 1 ");
    // The deep chain holds kMaxBlockDepth blocks, all without body text.
    size_t depth = 0;
    for (BlockNode n = root.GetChild(1); !n.IsEmpty(); n = n.GetChild(0).GetChild(0)) {
      ++depth;
      EXPECT_EQ(n.GetChild(0).GetName(), "");
    }
    EXPECT_EQ(depth, kMaxBlockDepth);
  }
  const std::string atLimit = std::string(kMaxBlockDepth, '{') + "x" + std::string(kMaxBlockDepth, '}');
  BlockTree tree(atLimit, "{[");
  EXPECT_FALSE(tree.Cut());
  BlockNode n = tree.Root();
  for (size_t i = 0; i < kMaxBlockDepth; ++i) n = n.GetChild(0).GetChild(0);
  EXPECT_EQ(n.GetName(), "x");
}

// A block's text runs from its opener to where its body's head ends: its
// closer, or where the reading stopped for a block left open (the end of the
// text, or the opener too deep to be read).
TEST(BraceTree, BlocksEndWhereTheirBodiesEnd) {
  auto span = [](BlockNode label) {
    const std::string_view head = label.GetName(), body = label.GetChild(0).GetName();
    return std::string_view(head.data() + head.size(), body.data() + body.size());
  };
  const struct {
    const char* text;
    const char* outer;
    const char* inner;
  } cases[] = {
      {"a { b [ 1 ] c } d", "{ b [ 1 ] c ", "[ 1 "},
      {"a { b [ 1 ] c", "{ b [ 1 ] c", "[ 1 "},
      {"a { b [ 1 c", "{ b [ 1 c", "[ 1 c"},
  };
  for (const auto& c : cases) {
    BlockTree tree(c.text, "{[");
    const BlockNode outer = tree.Root().GetChild(0);
    EXPECT_EQ(span(outer), c.outer) << c.text;
    EXPECT_EQ(span(outer.GetChild(0).GetChild(0)), c.inner) << c.text;
  }
  BlockTree deep(std::string(kMaxBlockDepth + 1, '{') + " x }", "{[");
  ASSERT_TRUE(deep.Cut());
  size_t blocks = 0;
  for (BlockNode label = deep.Root().GetChild(0); !label.IsEmpty(); label = label.GetChild(0).GetChild(0)) {
    ++blocks;
    EXPECT_EQ(span(label).data() + span(label).size(), deep.GetText().data() + kMaxBlockDepth);
  }
  EXPECT_EQ(blocks, kMaxBlockDepth);
}

TEST(BraceTree, ParsesAgainInTheSameTree) {
  BlockTree tree("a { b }", "{[");
  tree.Parse(std::string_view("V(1 2) UV(3 4)"), "{[(<");
  EXPECT_EQ(Render(tree.Root()), R"(""{"V"{"1 2"}," UV"{"3 4"}})");
  tree.Parse("plain", "{");
  EXPECT_EQ(Render(tree.Root()), R"("")");
  EXPECT_FALSE(tree.Cut());
}

TEST(BraceTree, CutComments) {
  // Lines are cut as the text files cut them: at CR LF, LF or a lone CR.
  const struct {
    const char* text;
    const char* marker;
    const char* cut;
  } cases[] = {
      {"a\r\n\r\nb\r\n", "#", "a\r\n\r\nb\r\n"},
      {"# header\r\nShape {\r\n", "#", "Shape {\r\n"},
      {"point [ 1 2 3 ] # corner\r\nx\r\n", "#", "point [ 1 2 3 ] \r\nx\r\n"},
      {"  # only\r\nx\r\n", "#", "  \r\nx\r\n"},
      // Inside a string "#" is a character of the string.
      {"url \"tex#1.png\" # texture\r\nx\r\n", "#", "url \"tex#1.png\" \r\nx\r\n"},
      {"url \"a\\\"#b\" # c\r\nx\r\n", "#", "url \"a\\\"#b\" \r\nx\r\n"},
      {"info \"two\r\nlines # here\" # gone\r\nx\r\n", "#", "info \"two\r\nlines # here\" \r\nx\r\n"},
      // Quotes in a comment do not open a string.
      {"a # \"b\r\nc # d\r\n", "#", "a \r\nc \r\n"},
      // LF-only text comes back with CR LF.
      {"a\nb # c\n", "#", "a\r\nb \r\n"},
      {"a # x\nb\r\nc # y\rd\r\n", "#", "a \r\nb\r\nc \r\nd\r\n"},
      {"a // b\r\nc\r\n", "//", "a \r\nc\r\n"},
      {"a # b\r\nx\r\n", "", "a # b\r\nx\r\n"},
      {"", "#", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CutComments(c.text, c.marker), c.cut) << c.text;
}

}  // namespace
