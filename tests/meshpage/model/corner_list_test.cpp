/*
 * Checks CornerList against std::vector<CornerIdx> as a reference. Random edit sequences run on
 * both and must leave them equal element by element. Constructors, assignment and comparison are
 * checked case by case. A last test shows that four corners sit inside the list object itself and
 * that a fifth moves them elsewhere. ExpectSame is the one comparison every check goes through.
 */
#include "meshpage/model/corner_list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Reference = std::vector<CornerIdx>;

// The size is asserted first, so std::equal never reads past the end of ref; on a mismatch the
// helper returns early.
void ExpectSame(const CornerList& list, const Reference& ref, const char* what) {
  ASSERT_EQ(list.size(), ref.size()) << what;
  EXPECT_TRUE(std::equal(list.begin(), list.end(), ref.begin())) << what;
  // Capacity is checked because the random edits push lists across their growth points over and
  // over.
  EXPECT_GE(list.capacity(), list.size()) << what;
}

// The three fields differ from each other, so fields mixed up between corners would show:
// Corner(3) is {3, 1003, -3}.
CornerIdx Corner(int i) { return {i, i + 1000, -i}; }

// Random edits, the same on a CornerList and a std::vector: the lists stay
// equal through growth past the corners held in place, shrinking, copies,
// moves and edits whose values come from the list itself.
TEST(CornerListTest, BehavesAsAVectorThroughRandomEdits) {
  // A fixed seed makes a failing round and step repeat exactly as reported below.
  std::mt19937 rng(3);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Each round starts a new list and makes only 40 edits, so sizes stay small and often cross the
  // four corners held in place.
  for (int round = 0; round < 300; ++round) {
    CornerList list;
    Reference ref;
    for (int step = 0; step < 40; ++step) {
      const int n = static_cast<int>(ref.size());
      // Cases 0 to 2 are all plain pushes, which weights the walk toward growing lists.
      switch (pick(0, 11)) {
        case 0: case 1: case 2: {
          const CornerIdx c = Corner(pick(0, 99));
          list.push_back(c);
          ref.push_back(c);
          break;
        }
        case 3:
          if (n > 0) {  // a value of the list itself, when the push has to grow it
            const int i = pick(0, n - 1);
            // list[i] refers into the list itself, so the value has to survive the push moving the
            // corners to new storage.
            list.push_back(list[i]);
            ref.push_back(ref[i]);
          }
          break;
        case 4: {
          // at runs up to n inclusive, so inserting at the end is covered.
          const int at = pick(0, n);
          const CornerIdx c = Corner(pick(0, 99));
          list.insert(list.begin() + at, c);
          ref.insert(ref.begin() + at, c);
          break;
        }
        case 5: {  // a run of the list's own values
          // from may equal to, which gives an empty run. ref gets a separate copy because
          // std::vector does not allow inserting its own range. The CornerList is given iterators
          // into itself and must cope with the overlap.
          const int from = pick(0, n), to = pick(from, n), at = pick(0, n);
          const Reference run(ref.begin() + from, ref.begin() + to);
          list.insert(list.begin() + at, list.begin() + from, list.begin() + to);
          ref.insert(ref.begin() + at, run.begin(), run.end());
          break;
        }
        case 6:
          if (n > 0) {
            const int from = pick(0, n - 1), to = pick(from, n);
            list.erase(list.begin() + from, list.begin() + to);
            ref.erase(ref.begin() + from, ref.begin() + to);
          }
          break;
        case 7: {
          // Sizes from 0 to 12 both shrink and grow. New corners must equal std::vector's
          // value-initialized ones.
          const size_t size = static_cast<size_t>(pick(0, 12));
          list.resize(size);
          ref.resize(size);
          break;
        }
        case 8: {
          // The copy is checked, then moved from and expected empty. The copy-assignment back
          // leaves list unchanged.
          CornerList copy = list;
          ExpectSame(copy, ref, "copy");
          CornerList moved = std::move(copy);
          EXPECT_TRUE(copy.empty());
          list = moved;
          break;
        }
        case 9: {
          // A round trip through moves must bring back list's own corners and not other's two.
          CornerList other{Corner(1), Corner(2)};
          other = std::move(list);
          list = std::move(other);
          const CornerList& self = list;
          list = self;  // assignment to itself keeps the corners
          break;
        }
        case 10:
          if (n > 0) {
            list.pop_back();
            ref.pop_back();
          }
          break;
        case 11:
          // A reserve below the size must not drop corners; ExpectSame's capacity check covers it.
          list.reserve(static_cast<size_t>(pick(0, 20)));
          break;
      }
      ExpectSame(list, ref, "after an edit");
      // Stops at the first failure so that one bad state does not repeat through thousands of
      // steps.
      if (HasFailure()) {
        ADD_FAILURE() << "round " << round << " step " << step;
        return;
      }
    }
  }
}

TEST(CornerListTest, ConstructionAssignmentAndComparison) {
  const CornerList three{Corner(1), Corner(2), Corner(3)};
  EXPECT_EQ(three.size(), 3u);
  EXPECT_EQ(three.front(), Corner(1));
  EXPECT_EQ(three.back(), Corner(3));
  const CornerList filled(6, Corner(7));
  ExpectSame(filled, Reference(6, Corner(7)), "count and value");
  const CornerList sized(5);
  ExpectSame(sized, Reference(5), "count");
  const Reference source{Corner(4), Corner(5), Corner(6), Corner(7), Corner(8), Corner(9)};
  CornerList ranged(source.begin(), source.end());
  ExpectSame(ranged, source, "range");
  EXPECT_EQ(CornerList(source.rbegin(), source.rend()).front(), Corner(9));
  ranged.assign(3, Corner(0));
  ExpectSame(ranged, Reference(3, Corner(0)), "assign");
  ranged = {Corner(1), Corner(2), Corner(3)};
  EXPECT_EQ(ranged, three);
  EXPECT_FALSE(ranged == filled);
  ranged.emplace_back(CornerIdx{3, 4, 5});
  EXPECT_EQ(ranged.back(), (CornerIdx{3, 4, 5}));
  // emplace_back returns the corner it made.
  EXPECT_EQ(ranged.emplace_back(6, 7, 8), (CornerIdx{6, 7, 8}));
  std::reverse(ranged.begin(), ranged.end());
  EXPECT_EQ(ranged.front(), (CornerIdx{6, 7, 8}));
  ranged.clear();
  EXPECT_TRUE(ranged.empty());
}

// Triangles and quads live in the list itself: a face list of them is one
// block of memory.
TEST(CornerListTest, QuadsNeedNoRoomOfTheirOwn) {
  // The data pointer falls inside the object's own bytes, between &quad and &quad + 1.
  CornerList quad{Corner(0), Corner(1), Corner(2), Corner(3)};
  const CornerIdx* inside = quad.data();
  EXPECT_TRUE(static_cast<const void*>(inside) >= static_cast<const void*>(&quad) &&
              static_cast<const void*>(inside) < static_cast<const void*>(&quad + 1));
  // The fifth corner moves storage out of the object; indices 4 and 0 confirm old and new corners
  // were carried over.
  quad.push_back(Corner(4));
  EXPECT_FALSE(static_cast<const void*>(quad.data()) >= static_cast<const void*>(&quad) &&
               static_cast<const void*>(quad.data()) < static_cast<const void*>(&quad + 1));
  EXPECT_EQ(quad[4], Corner(4));
  EXPECT_EQ(quad[0], Corner(0));
}

}  // namespace
