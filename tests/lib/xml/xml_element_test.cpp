/*
 * Checks Xml_E through its public calls: which elements count as empty, how comments are stored,
 * how unnamed elements act as groups that are flattened into a parent, deep copies on AddChild,
 * copy and assignment, and out-of-range access. It also covers attribute lookup and depth-first
 * search, both by value and by pointer. Trees are built with xmltest::Make and AddChild, then read
 * back through ChildNames. The search tests share one fixture tree, a(b(c), c, d(e)), and one test
 * reads what RecordingMeters logged during a single search. A million-level chain checks that
 * copying, searching, assignment and destruction do not need one call per level.
 */
#include "lib/xml/xml_element.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/messages/message_base.h"
#include "tests/lib/xml/tree_helpers.h"
#include "tests/support/recording_meters.h"

using xmltest::Make;

namespace {

// Names of the children, in order.
std::vector<Text> ChildNames(const Xml_E& e) {
  std::vector<Text> names;
  // Indexes run from 0 to GetChildCount() - 1, so each direct child is visited once in stored
  // order; grandchildren are not listed.
  for (int32_t i = 0; i < e.GetChildCount(); ++i) names.push_back(e.GetChildElement(i).GetName());
  return names;
}

}  // namespace

// Empty means no name, no value, no attributes and no children at once; an empty-string name
// counts as no name, as the second check shows.
TEST(XmlElement, EmptyOnlyWithoutNameValueAttributesAndChildren) {
  EXPECT_TRUE(Xml_E().IsEmptyElement());
  EXPECT_TRUE(Xml_E(TX("")).IsEmptyElement());

  Xml_E named(TX("a"));
  Xml_E valued;
  valued.SetValue(TX("v"));
  Xml_E attributed;
  // An attribute with an empty value is still an attribute, so the element is not empty.
  attributed.AddAttribute(TX("k"), TX(""));
  Xml_E parent;
  parent.SetName(TX("p"));
  parent.AddChild(Xml_E(TX("c")));
  // The name is set before the child is added and cleared only afterwards, so the element ends up
  // unnamed yet still holding a child, and that child alone keeps it from being empty.
  parent.SetName(TX(""));
  for (const Xml_E* e : {&named, &valued, &attributed, &parent}) EXPECT_FALSE(e->IsEmptyElement());
}

TEST(XmlElement, ClearEmptiesEverything) {
  Xml_E e = Make(TX("a"), TX("v"));
  e.AddAttribute(TX("k"), TX("x"));
  e.AddChild(Xml_E(TX("c")));
  // Clear reports success and removes the name, value, attribute and child together.
  EXPECT_TRUE(e.Clear());
  EXPECT_TRUE(e.IsEmptyElement());
}

// SetComment renames the element to "---" and stores the text between two tabs. Scanning left to
// right, each non-overlapping "--" pair becomes "-\t". For example, "---" becomes "-\t" plus the
// leftover "-", giving "\t-\t-\t". Single hyphens, as in "-a-", stay as they are.
TEST(XmlElement, SetCommentBreaksUpDoubleHyphens) {
  struct Case {
    Text text;
    Text value;
  } cases[] = {
      {TX("a--b"), TX("\ta-\tb\t")},
      {TX("---"), TX("\t-\t-\t")},
      {TX("----"), TX("\t-\t-\t\t")},
      {TX("--"), TX("\t-\t\t")},
      {TX("-a-"), TX("\t-a-\t")},
      {TX(""), TX("\t\t")},
      {TX("x - y"), TX("\tx - y\t")},
  };
  for (const Case& c : cases) {
    Xml_E e(TX("old"));
    EXPECT_TRUE(e.SetComment(c.text));
    EXPECT_EQ(e.GetName(), TX("---"));
    EXPECT_TRUE(e.IsComment());
    EXPECT_EQ(e.GetValue(), c.value);
  }
  // A name other than "---", such as "--", does not make an element a comment.
  EXPECT_FALSE(Xml_E(TX("--")).IsComment());
}

TEST(XmlElement, CommentKeepsDoubleByteText) {
  // 0x5C and 0x2D never appear as the second byte of a double-byte character
  // that could be mistaken for a hyphen pair.
  Xml_E e;
  e.SetComment(TX("表示--日本語"));
  // Only the hyphen pair is split; the Japanese text on each side is copied unchanged.
  EXPECT_EQ(e.GetValue(), TX("\t表示-\t日本語\t"));
}

// Adding an unnamed element adds its children in its place, and its value and attribute are
// dropped, so root gains p and q but no value or attributes.
TEST(XmlElement, UnnamedElementIsAGroupOfItsChildren) {
  Xml_E group;
  group.SetValue(TX("dropped"));
  group.AddAttribute(TX("dropped"), TX("too"));
  group.AddChild(Xml_E(TX("p")));
  group.AddChild(Xml_E(TX("q")));
  EXPECT_EQ(ChildNames(group), (std::vector<Text>{TX("p"), TX("q")}));

  Xml_E parent(TX("root"));
  parent.AddChild(group);
  EXPECT_EQ(ChildNames(parent), (std::vector<Text>{TX("p"), TX("q")}));
  EXPECT_EQ(parent.GetValue(), TX(""));
  EXPECT_EQ(parent.GetAttributeCount(), 0);

  // An unnamed element without children adds nothing, so the count stays at 2.
  parent.AddChild(Xml_E());
  EXPECT_EQ(parent.GetChildCount(), 2);
}

// Groups inside groups are flattened recursively in order. A named child inside a group, such as
// x, is added whole with its own children.
TEST(XmlElement, NestedGroupsAreFlattenedInOrder) {
  Xml_E inner;
  inner.AddChild(Xml_E(TX("b")));
  inner.AddChild(Xml_E(TX("c")));
  Xml_E named(TX("x"));
  named.AddChild(Xml_E(TX("y")));
  Xml_E outer;
  outer.AddChild(Xml_E(TX("a")));
  outer.AddChild(inner);
  outer.AddChild(named);
  outer.AddChild(Xml_E(TX("d")));

  Xml_E copied(TX("p"));
  copied.AddChild(outer);
  EXPECT_EQ(ChildNames(copied), (std::vector<Text>{TX("a"), TX("b"), TX("c"), TX("x"), TX("d")}));
  EXPECT_EQ(ChildNames(copied.GetChildElement(3)), (std::vector<Text>{TX("y")}));

  // Taking the group over gives the same children.
  Xml_E moved(TX("p"));
  // Passing a temporary gives the same result as passing a named group.
  moved.AddChild(Xml_E(outer));
  EXPECT_EQ(ChildNames(moved), ChildNames(copied));
  EXPECT_EQ(ChildNames(moved.GetChildElement(3)), (std::vector<Text>{TX("y")}));
}

TEST(XmlElement, AddChildStoresADeepCopy) {
  Xml_E child(TX("c"));
  child.AddChild(Make(TX("g"), TX("1")));
  Xml_E parent(TX("p"));
  parent.AddChild(child);
  child.SetValue(TX("changed"));
  child.Clear();
  // The stored child kept the value it had when it was added, which was empty, not the later
  // "changed".
  EXPECT_EQ(parent.GetChildElement(0).GetValue(), TX(""));
  EXPECT_EQ(parent.GetChildElement(0).GetChildElement(0).GetValue(), TX("1"));

  // Adding an element to itself adds a copy of what it was.
  parent.AddChild(parent);
  EXPECT_EQ(ChildNames(parent), (std::vector<Text>{TX("c"), TX("p")}));
  EXPECT_EQ(ChildNames(parent.GetChildElement(1)), (std::vector<Text>{TX("c")}));

  // An unnamed element added to itself adds copies of its own children once.
  Xml_E group;
  group.AddChild(Xml_E(TX("a")));
  group.AddChild(Xml_E(TX("b")));
  group.AddChild(group);
  // The group's children are copied once, giving a b a b rather than a loop that keeps growing.
  EXPECT_EQ(ChildNames(group), (std::vector<Text>{TX("a"), TX("b"), TX("a"), TX("b")}));
}

TEST(XmlElement, OutOfRangeIndexesGiveEmptyCopies) {
  Xml_E e(TX("e"));
  e.AddAttribute(TX("k"), TX("v"));
  e.AddChild(Xml_E(TX("c")));
  // One past the last index, a negative index and a far-off index all give empty results for both
  // children and attributes.
  for (int32_t index : {-1, 1, 1000}) {
    EXPECT_TRUE(e.GetChildElement(index).IsEmptyElement()) << index;
    EXPECT_EQ(e.GetAttributeAt(index).GetName(), TX("")) << index;
    EXPECT_EQ(e.GetAttributeAt(index).GetValue(), TX("")) << index;
  }
  EXPECT_EQ(e.GetAttributeAt(0).GetName(), TX("k"));
  EXPECT_EQ(e.GetChildElement(0).GetName(), TX("c"));
}

// Names are compared exactly and case-sensitively. Duplicate names are all kept (the count is 3),
// the first one wins, and a prefix such as "i" does not match.
TEST(XmlElement, AttributeLookupTakesTheFirstExactName) {
  Xml_E e(TX("e"));
  e.AddAttribute(TX("id"), TX("first"));
  e.AddAttribute(TX("ID"), TX("upper"));
  e.AddAttribute(TX("id"), TX("second"));
  EXPECT_EQ(e.GetAttributeCount(), 3);
  EXPECT_EQ(e.GetAttributeValue(TX("id")), TX("first"));
  EXPECT_EQ(e.GetAttributeValue(TX("ID")), TX("upper"));
  EXPECT_EQ(e.GetAttributeValue(TX("Id")), TX(""));
  EXPECT_EQ(e.GetAttributeValue(TX("i")), TX(""));
}

TEST(XmlElement, AttributeAndStyleSetters) {
  Xml_Attribute a(TX("n"), TX("v"));
  // Set replaces both the name and the value of the attribute.
  EXPECT_TRUE(a.Set(TX("m"), TX("w")));
  EXPECT_EQ(a.GetName(), TX("m"));
  EXPECT_EQ(a.GetValue(), TX("w"));

  v_Xml_Style styles;
  EXPECT_EQ(styles.GetCount(), 0);
  styles.Add(TX("color"), TX("red"));
  EXPECT_EQ(styles.GetCount(), 1);
  EXPECT_EQ(styles.GetAt(0).GetValue(), TX("red"));
  // Out-of-range style indexes give an empty style, the same way as for attributes.
  EXPECT_EQ(styles.GetAt(1).GetName(), TX(""));
  EXPECT_EQ(styles.GetAt(-1).GetValue(), TX(""));
}

class XmlSearch : public ::testing::Test {
 protected:
  // a(b(c="under b"), c="second", d(e))
  void SetUp() override {
    Xml_E b(TX("b"));
    b.AddChild(Make(TX("c"), TX("under b")));
    tree_.AddChild(b);
    tree_.AddChild(Make(TX("c"), TX("second")));
    Xml_E d(TX("d"));
    d.AddChild(Make(TX("e"), TX("deep")));
    tree_.AddChild(d);
  }
  // The root is named "a". SetUp adds its children before each test, so every test starts from the
  // same tree.
  Xml_E tree_{TX("a")};
};

TEST_F(XmlSearch, DepthFirstInDocumentOrder) {
  // Depth-first order finds the c under b before the direct child c, because b comes first.
  EXPECT_EQ(tree_.GetElement(TX("c")).GetValue(), TX("under b"));
  EXPECT_EQ(tree_.GetElement(TX("e")).GetValue(), TX("deep"));
  EXPECT_EQ(ChildNames(tree_.GetElement(TX("d"))), (std::vector<Text>{TX("e")}));
  EXPECT_EQ(ChildNames(tree_.FindElement(TX("b"))), (std::vector<Text>{TX("c")}));
}

// FindElement can match the element it is called on, while GetElement only searches below it. On
// tree_, "a" is therefore a miss for GetElement, but in nested the inner child named "a" is found.
TEST_F(XmlSearch, OwnNameFindsSelfOnlyThroughFindElement) {
  Xml_E self = tree_.FindElement(TX("a"));
  EXPECT_EQ(self.GetName(), TX("a"));
  EXPECT_EQ(self.GetChildCount(), 3);
  EXPECT_TRUE(tree_.GetElement(TX("a")).IsEmptyElement());

  Xml_E nested(TX("a"));
  nested.AddChild(Make(TX("a"), TX("inner")));
  EXPECT_EQ(nested.GetElement(TX("a")).GetValue(), TX("inner"));
}

TEST_F(XmlSearch, MissesGiveAnEmptyUnnamedElement) {
  // Names are compared exactly: a different case, an empty name and a trailing space all miss.
  for (const Text& name : {Text(TX("x")), Text(TX("C")), Text(TX("A")), Text(TX("")), Text(TX("c "))}) {
    Xml_E hit = tree_.GetElement(name);
    EXPECT_TRUE(hit.IsEmptyElement());
    EXPECT_EQ(hit.GetName(), TX(""));
  }
  EXPECT_TRUE(tree_.FindElement(TX("E")).IsEmptyElement());
}

TEST_F(XmlSearch, OneMeterPerSearchedLevelAllEnded) {
  testsupport::RecordingMeters log;
  EXPECT_EQ(tree_.GetElement(TX("e")).GetValue(), TX("deep"));
  // a (3 children), b (1), c under b (0), c (0), d (1): e is found under d.
  // Each meter steps once per child it got to; all have ended, the ones still
  // open at the hit included.
  const auto& meters = log.entries();
  // Five meters are logged, one for each element whose children were looked at, in visiting order:
  // a, b, c under b, c and d.
  ASSERT_EQ(meters.size(), 5u);
  for (const auto& m : meters) {
    EXPECT_EQ(m.caption, TX("Xml_E::GetElement ..."));
    EXPECT_TRUE(m.ended);
  }
  EXPECT_EQ(meters[0].total, 3u);
  EXPECT_EQ(meters[4].total, 1u);
  const uint32_t steps[] = {3, 1, 0, 0, 1};
  for (size_t i = 0; i < meters.size(); ++i) EXPECT_EQ(meters[i].steps, steps[i]) << i;
  // Depth is back at 0, so every meter the search opened has closed again.
  EXPECT_EQ(MessageBase::Depth(), 0);
}

TEST(XmlElement, CopyAndAssignmentAreDeep) {
  Xml_E a(TX("a"));
  Xml_E b(TX("b"));
  b.AddAttribute(TX("k"), TX("v"));
  b.AddChild(Make(TX("c"), TX("1")));
  a.AddChild(b);

  Xml_E copy(a);
  Xml_E assigned(TX("z"));
  assigned.AddChild(Xml_E(TX("old")));
  // Assignment replaces assigned's old child with a full copy of a's subtree.
  assigned = a;
  // Clearing the source afterwards shows that neither copy shares nodes with it.
  a.Clear();
  for (const Xml_E* e : {&copy, &assigned}) {
    EXPECT_EQ(e->GetName(), TX("a"));
    Xml_E child = e->GetChildElement(0);
    EXPECT_EQ(child.GetAttributeValue(TX("k")), TX("v"));
    EXPECT_EQ(child.GetChildElement(0).GetValue(), TX("1"));
  }

  // Assigning an element's own subtree to it.
  Xml_E& self = copy;
  // Self-assignment leaves the element as it was, with one child.
  self = self;
  EXPECT_EQ(copy.GetChildCount(), 1);
  // Assigning from the element's own child copies b's contents before the old subtree is replaced.
  copy = copy.GetChildElement(0);
  EXPECT_EQ(copy.GetName(), TX("b"));
  EXPECT_EQ(copy.GetChildElement(0).GetValue(), TX("1"));
}

TEST(XmlElement, DeepChainIsCopiedSearchedAndDestroyedWithoutRecursion) {
  // A chain a million levels deep: one call per level would exhaust the stack.
  constexpr int kDepth = 1000000;
  Xml_E chain = Make(TX("leaf"), TX("bottom"));
  for (int i = 0; i < kDepth - 1; ++i) {
    Xml_E parent(TX("n"));
    // Each level is moved into its new parent, so the growing chain is not copied once per level.
    parent.AddChild(std::move(chain));
    chain = std::move(parent);
  }
  Xml_E copy(chain);
  EXPECT_EQ(copy.GetElement(TX("leaf")).GetValue(), TX("bottom"));
  EXPECT_TRUE(copy.GetElement(TX("missing")).IsEmptyElement());
  // FindElement matches the chain's top n, which has one child.
  EXPECT_EQ(copy.FindElement(TX("n")).GetChildCount(), 1);

  Xml_E assigned(TX("x"));
  assigned = copy;
  Xml_E child = assigned.GetChildElement(0);
  EXPECT_EQ(child.GetName(), TX("n"));
  assigned.Clear();
  // Clearing assigned and resetting child destroy both deep subtrees here, within the test.
  child = Xml_E();
  EXPECT_EQ(MessageBase::Depth(), 0);

  Xml_E parent(TX("top"));
  // Adding the whole chain to a named parent copies it a third time, and the leaf can still be
  // found through the parent.
  parent.AddChild(copy);
  EXPECT_EQ(parent.GetElement(TX("leaf")).GetValue(), TX("bottom"));
}

TEST_F(XmlSearch, ByReferenceAccessorsPointIntoTheTree) {
  // The hits are the tree's own elements, not copies.
  const Xml_E* c = tree_.FindDescendant(TX("c"));
  ASSERT_NE(c, nullptr);
  // Pointer search follows the same depth-first order as GetElement and returns the node stored in
  // the tree.
  EXPECT_EQ(c, &tree_.Children()[0].Children()[0]);
  EXPECT_EQ(c->Value(), TX("under b"));
  EXPECT_EQ(tree_.FindSelfOrDescendant(TX("a")), &tree_);
  // FindDescendant skips the element it is called on, and both finders return nullptr on a miss.
  EXPECT_EQ(tree_.FindDescendant(TX("a")), nullptr);
  EXPECT_EQ(tree_.FindSelfOrDescendant(TX("x")), nullptr);
  EXPECT_EQ(tree_.FindSelfOrDescendant(TX("e")), &tree_.Children()[2].Children()[0]);
  ASSERT_EQ(tree_.Children().size(), 3u);
  EXPECT_EQ(tree_.Children()[1].Name(), TX("c"));
}

TEST(XmlElement, AttributeByReferenceTakesTheFirstExactName) {
  Xml_E e(TX("v"));
  e.AddAttribute(TX("x"), TX("1"));
  e.AddAttribute(TX("x"), TX("2"));
  e.AddAttribute(TX("X"), TX("3"));
  const Text* x = e.FindAttributeValue(TX("x"));
  ASSERT_NE(x, nullptr);
  // The pointer refers to the value of the first attribute with that exact name, stored in
  // Attributes().
  EXPECT_EQ(x, &e.Attributes()[0].Value());
  EXPECT_EQ(*x, TX("1"));
  EXPECT_EQ(*e.FindAttributeValue(TX("X")), TX("3"));
  EXPECT_EQ(e.FindAttributeValue(TX("y")), nullptr);
  EXPECT_EQ(e.Attributes().size(), 3u);
}

// A missing attribute and an empty one read alike as a view; a found one is
// a view into the element's own value, the first of its exact name.
TEST(XmlElement, AttributeViewIsTheValueOrEmpty) {
  Xml_E e(TX("v"));
  e.AddAttribute(TX("x"), TX("1"));
  e.AddAttribute(TX("x"), TX("2"));
  e.AddAttribute(TX("X"), TX("3"));
  e.AddAttribute(TX("empty"), TX(""));
  const struct {
    const Char* name;
    const Char* value;
  } cases[] = {{TX("x"), TX("1")}, {TX("X"), TX("3")}, {TX("empty"), TX("")}, {TX("y"), TX("")}, {TX(""), TX("")}};
  // On failure, the name's length is printed to tell the cases apart.
  for (const auto& c : cases) EXPECT_EQ(e.AttributeView(c.name), TextView(c.value)) << Text(c.name).size();
  EXPECT_EQ(e.AttributeView(TX("x")).data(), e.Attributes()[0].Value().data());
}
