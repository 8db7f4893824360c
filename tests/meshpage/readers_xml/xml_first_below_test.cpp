// The one-pass lookups against the plain search of every owner's subtree.
#include "meshpage/readers_xml/xml_first_below.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "meshpage/readers_xml/xml_parser.h"

namespace {

// Every element named `owner` below top, in document order.
void CollectOwners(const Xml_E& top, const Text& owner, std::vector<const Xml_E*>& out) {
  // Recursion goes on into a matched owner, so owners nested inside owners are collected too, each
  // before its own descendants.
  for (const Xml_E& c : top.Children()) {
    if (c.Name() == owner) out.push_back(&c);
    CollectOwners(c, owner, out);
  }
}

TEST(XmlFirstBelowTest, AgreesWithASearchPerOwner) {
  const TextList names = {"x", "y"};
  // Opening tags without end tags and stray end tags make many texts unbalanced, so unclosed and
  // mis-nested shapes are covered.
  const char* pieces[] = {"<o>", "</o>", "<x/>", "<y/>", "<p>", "</p>", "<x>", "</x>"};
  // A fixed seed gives the same texts on every run, so a failing text can be reproduced.
  std::mt19937 random(16);
  for (int round = 0; round < 3000; ++round) {
    std::string text = "<r>";
    // Count runs from 0 to 39, so some rounds hold no owner at all.
    const int count = static_cast<int>(random() % 40);
    for (int k = 0; k < count; ++k) text += pieces[random() % 8];
    const Xml_E root = ParseXml(text + "</r>");
    std::vector<const Xml_E*> owners;
    CollectOwners(root, "o", owners);
    const std::vector<OwnerLookup> found = OwnersBelow(root, "o", names);
    // Sizes are checked first so the indexing below stays in range.
    ASSERT_EQ(found.size(), owners.size()) << text;
    for (size_t i = 0; i < owners.size(); ++i) {
      EXPECT_EQ(found[i].owner, owners[i]) << text;
      for (size_t j = 0; j < names.size(); ++j) EXPECT_EQ(found[i].first[j], owners[i]->FindDescendant(names[j])) << text;
    }
    // Within an owner the owner itself comes first.
    const std::vector<OwnerLookup> outer = OwnersWithin(root, "r", names);
    ASSERT_FALSE(outer.empty());
    EXPECT_EQ(outer.front().owner, &root);
    EXPECT_EQ(OwnersWithin(root, "o", names).size(), owners.size());
    // The root itself is taken as the owner, and its lookups must match a plain search below it.
    const OwnerLookup self = FirstBelow(root, names);
    EXPECT_EQ(self.owner, &root);
    for (size_t j = 0; j < names.size(); ++j) EXPECT_EQ(self.first[j], root.FindDescendant(names[j])) << text;
  }
}

}  // namespace
