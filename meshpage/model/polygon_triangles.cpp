#include "meshpage/model/polygon_triangles.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>

namespace {

// What a corner is to a sweep from the top down (the polygon counter-
// clockwise, so its inside lies left of each edge):
// - start: both neighbours below, the inside below it (a peak);
// - split: both neighbours below, the inside around it (a notch from below);
// - end: both neighbours above, the inside above it (a valley);
// - merge: both neighbours above, the inside around it (a notch from above);
// - regular: one neighbour above, one below.
enum class Turn : uint8_t { kStart, kSplit, kEnd, kMerge, kRegular };

// A corner in one of the rings the diagonals cut the polygon into. A
// diagonal copies its two corners, so a corner may stand in several rings.
struct Slot {
  Point2 p;
  uint32_t corner;  // place in the caller's list
  uint32_t prev, next;
  Turn turn;
};

// The sweep's order of points: higher first, on one height the left one
// first; one point at two corners by the corners' places.
bool PointAbove(const Point2& a, const Point2& b) { return a.y > b.y || (a.y == b.y && a.x < b.x); }
bool Above(const Slot& a, const Slot& b) {
  if (a.p != b.p) return PointAbove(a.p, b.p);
  return a.corner < b.corner;
}

// An edge the sweep line crosses whose inside lies to its right, with the
// lowest corner above the line that sees into the region right of it (its
// helper). owner is the slot the edge leaves from.
struct Edge {
  Point2 upper, lower;
  uint32_t id;
  mutable uint32_t owner;
  mutable uint32_t helper;
};

// Left to right along the sweep line. Two edges are told apart where the
// later one begins (its upper end lies on the line or just above it); a
// point is placed against an edge by the side of the edge it lies on.
struct EdgeLess {
  using is_transparent = void;
  bool operator()(const Edge& a, const Edge& b) const {
    if (a.id == b.id) return false;
    return PointAbove(b.upper, a.upper) ? LeftOf(a, b) : !LeftOf(b, a);
  }
  // The edge lies left of the point.
  bool operator()(const Edge& e, const Point2& p) const { return Orient2d(e.lower, e.upper, p) < 0; }
  // The point lies left of the edge.
  bool operator()(const Point2& p, const Edge& e) const { return Orient2d(e.lower, e.upper, p) > 0; }

  // Whether a (which begins no higher than b) lies left of b: its upper end,
  // or when that lies on b's line its lower end, is left of b; of two
  // edges on one line, the earlier one.
  static bool LeftOf(const Edge& a, const Edge& b) {
    if (const int s = Orient2d(b.lower, b.upper, a.upper)) return s > 0;
    if (const int s = Orient2d(b.lower, b.upper, a.lower)) return s > 0;
    return a.id < b.id;
  }
};

using Status = std::set<Edge, EdgeLess>;

class Sweep {
 public:
  Sweep(std::span<const Point2> points, std::span<const uint32_t> ring) {
    const size_t n = ring.size();
    // Each diagonal adds two slots: a split or merge corner one or two.
    slots_.reserve(n + n / 4);
    for (size_t i = 0; i < n; ++i)
      slots_.push_back({points[ring[i]], ring[i], static_cast<uint32_t>((i + n - 1) % n),
                        static_cast<uint32_t>((i + 1) % n), Turn::kRegular});
    for (Slot& s : slots_) s.turn = TurnAt(s);
    edgeOf_.assign(n, status_.end());
  }

  // Adds the diagonals that leave only monotone pieces; false when the
  // polygon turns out not to be simple.
  bool CutIntoMonotonePieces() {
    std::vector<uint32_t> order(slots_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return Above(slots_[a], slots_[b]); });
    for (const uint32_t v : order)
      if (!Visit(v)) return false;
    return true;
  }

  // Triangles of every piece; false when a piece is not one a sweep makes.
  bool TriangulatePieces(std::vector<Triangle>& triangles) {
    std::vector<bool> seen(slots_.size(), false);
    std::vector<uint32_t> piece;
    for (uint32_t s = 0; s < slots_.size(); ++s) {
      if (seen[s]) continue;
      piece.clear();
      uint32_t at = s;
      do {
        if (seen[at]) return false;
        seen[at] = true;
        piece.push_back(at);
        at = slots_[at].next;
      } while (at != s);
      if (!TriangulateMonotone(piece, triangles)) return false;
    }
    return true;
  }

 private:
  Turn TurnAt(const Slot& v) const {
    const Slot& prev = slots_[v.prev];
    const Slot& next = slots_[v.next];
    const bool prevBelow = Above(v, prev), nextBelow = Above(v, next);
    const bool convex = Orient2d(prev.p, v.p, next.p) > 0;
    if (prevBelow && nextBelow) return convex ? Turn::kStart : Turn::kSplit;
    if (!prevBelow && !nextBelow) return convex ? Turn::kEnd : Turn::kMerge;
    return Turn::kRegular;
  }

  bool IsMerge(uint32_t slot) const { return slots_[slot].turn == Turn::kMerge; }

  // Cuts the ring at a and b (a diagonal between them): a keeps the edge
  // that comes in and goes on to b; b keeps the edge that leaves it. Their
  // copies a2 and b2 make the other ring: b2 takes the edge that came into
  // b and goes on to a2, a2 takes the edge that left a. Returns a2.
  uint32_t AddDiagonal(uint32_t a, uint32_t b) {
    const auto a2 = static_cast<uint32_t>(slots_.size());
    const uint32_t b2 = a2 + 1;
    const Slot copyA = slots_[a], copyB = slots_[b];
    slots_.push_back(copyA);
    slots_.push_back(copyB);
    edgeOf_.push_back(status_.end());
    edgeOf_.push_back(status_.end());
    Slot& sa = slots_[a];
    Slot& sb = slots_[b];
    Slot& ca = slots_[a2];
    Slot& cb = slots_[b2];
    ca.next = sa.next;
    slots_[sa.next].prev = a2;
    cb.prev = sb.prev;
    slots_[sb.prev].next = b2;
    sa.next = b;
    sb.prev = a;
    cb.next = a2;
    ca.prev = b2;
    // The edge that left a leaves a2 now.
    edgeOf_[a2] = edgeOf_[a];
    edgeOf_[a] = status_.end();
    if (edgeOf_[a2] != status_.end()) edgeOf_[a2]->owner = a2;
    return a2;
  }

  // The edge that leaves the slot into the region right of it.
  void Insert(uint32_t owner, uint32_t helper) {
    const Slot& s = slots_[owner];
    const auto [at, added] = status_.insert(Edge{s.p, slots_[s.next].p, nextId_++, owner, helper});
    edgeOf_[owner] = added ? at : status_.end();
  }

  void Erase(Status::iterator e) {
    edgeOf_[e->owner] = status_.end();
    status_.erase(e);
  }

  // The edge just left of the slot's point; end() when there is none.
  Status::iterator LeftOfSlot(uint32_t v) {
    const auto at = status_.lower_bound(slots_[v].p);
    return at == status_.begin() ? status_.end() : std::prev(at);
  }

  bool Visit(uint32_t v) {
    const uint32_t prev = slots_[v].prev;
    switch (slots_[v].turn) {
      case Turn::kStart:
        Insert(v, v);
        return edgeOf_[v] != status_.end();
      case Turn::kEnd: {
        const auto e = edgeOf_[prev];
        if (e == status_.end()) return false;
        if (IsMerge(e->helper)) AddDiagonal(v, e->helper);
        Erase(e);
        return true;
      }
      case Turn::kSplit: {
        const auto left = LeftOfSlot(v);
        if (left == status_.end()) return false;
        const uint32_t v2 = AddDiagonal(v, left->helper);
        left->helper = v;
        Insert(v2, v2);
        return edgeOf_[v2] != status_.end();
      }
      case Turn::kMerge: {
        const auto e = edgeOf_[prev];
        if (e == status_.end()) return false;
        uint32_t below = v;  // the slot that sees below the corner
        if (IsMerge(e->helper)) below = AddDiagonal(v, e->helper);
        Erase(e);
        const auto left = LeftOfSlot(v);
        if (left == status_.end()) return false;
        if (IsMerge(left->helper)) AddDiagonal(below, left->helper);
        left->helper = below;
        return true;
      }
      case Turn::kRegular:
        break;
    }
    if (Above(slots_[prev], slots_[v])) {
      // On the left side: the inside lies right of the corner.
      const auto e = edgeOf_[prev];
      if (e == status_.end()) return false;
      uint32_t leaving = v;
      if (IsMerge(e->helper)) leaving = AddDiagonal(v, e->helper);
      Erase(e);
      Insert(leaving, leaving);
      return edgeOf_[leaving] != status_.end();
    }
    const auto left = LeftOfSlot(v);
    if (left == status_.end()) return false;
    if (IsMerge(left->helper)) AddDiagonal(v, left->helper);
    left->helper = v;
    return true;
  }

  // A piece that every horizontal line meets in one stretch, cut in one
  // pass down its two sides: a corner of one side meets the waiting
  // corners of the other in a fan; on its own side it takes the waiting
  // corners it sees (those that turn inward stay waiting).
  bool TriangulateMonotone(const std::vector<uint32_t>& piece, std::vector<Triangle>& triangles) {
    if (piece.size() < 3) return false;
    const auto top = *std::min_element(piece.begin(), piece.end(),
                                       [&](uint32_t a, uint32_t b) { return Above(slots_[a], slots_[b]); });
    const auto bottom = *std::max_element(piece.begin(), piece.end(),
                                          [&](uint32_t a, uint32_t b) { return Above(slots_[a], slots_[b]); });
    // The corners from the top down, each with its side (the left side runs
    // from the top along next, the right side along prev).
    downs_.clear();
    downs_.push_back({top, false});
    uint32_t l = slots_[top].next, r = slots_[top].prev;
    while (l != bottom || r != bottom) {
      if (l != bottom && (r == bottom || Above(slots_[l], slots_[r]))) {
        downs_.push_back({l, true});
        l = slots_[l].next;
      } else {
        downs_.push_back({r, false});
        r = slots_[r].prev;
      }
    }
    downs_.push_back({bottom, false});

    auto corner = [&](size_t i) { return slots_[downs_[i].slot].corner; };
    auto point = [&](size_t i) { return slots_[downs_[i].slot].p; };
    // The triangle of corner u with the edge (upper, lower) of the other
    // side, counter-clockwise.
    auto fan = [&](size_t u, bool uLeft, size_t upper, size_t lower) {
      if (uLeft) triangles.push_back({corner(u), corner(lower), corner(upper)});
      else triangles.push_back({corner(u), corner(upper), corner(lower)});
    };
    stack_.assign({0, 1});
    const size_t k = downs_.size();
    for (size_t j = 2; j + 1 < k; ++j) {
      const bool side = downs_[j].left;
      if (side != downs_[stack_.back()].left) {
        for (size_t s = stack_.size() - 1; s > 0; --s) fan(j, side, stack_[s - 1], stack_[s]);
        stack_.assign({j - 1, j});
        continue;
      }
      size_t last = stack_.back();
      stack_.pop_back();
      while (!stack_.empty()) {
        const size_t t = stack_.back();
        if (side) {
          if (Orient2d(point(t), point(last), point(j)) <= 0) break;
          triangles.push_back({corner(t), corner(last), corner(j)});
        } else {
          if (Orient2d(point(j), point(last), point(t)) <= 0) break;
          triangles.push_back({corner(j), corner(last), corner(t)});
        }
        last = t;
        stack_.pop_back();
      }
      stack_.push_back(last);
      stack_.push_back(j);
    }
    // The bottom closes the fan over what still waits: it meets that side
    // as a corner of the other side would.
    const bool waitingLeft = downs_[stack_.back()].left;
    for (size_t s = stack_.size() - 1; s > 0; --s) fan(k - 1, !waitingLeft, stack_[s - 1], stack_[s]);
    return true;
  }

  std::vector<Slot> slots_;
  Status status_;
  std::vector<Status::iterator> edgeOf_;  // the status edge that leaves each slot
  uint32_t nextId_ = 0;
  struct DownCorner {
    uint32_t slot;
    bool left;
  };
  std::vector<DownCorner> downs_;
  std::vector<size_t> stack_;
};

}  // namespace

bool TrianglesTileRing(std::span<const Point2> points, std::span<const uint32_t> ring,
                       std::span<const Triangle> triangles) {
  // Each edge once, by its corners in rising order, with +1 for that
  // direction and -1 for the other: the triangles' edges less the ring's
  // must cancel out, edge by edge.
  struct Step {
    uint64_t key;
    int32_t turns;
  };
  std::vector<Step> steps;
  steps.reserve(3 * triangles.size() + ring.size());
  bool sound = true;
  auto add = [&](uint32_t a, uint32_t b, int32_t sign) {
    if (a == b) sound = false;
    const uint64_t lo = std::min(a, b), hi = std::max(a, b);
    steps.push_back({lo << 32 | hi, a < b ? sign : -sign});
  };
  for (const Triangle& t : triangles) {
    if (t[0] >= points.size() || t[1] >= points.size() || t[2] >= points.size()) return false;
    if (Orient2d(points[t[0]], points[t[1]], points[t[2]]) < 0) return false;
    add(t[0], t[1], 1);
    add(t[1], t[2], 1);
    add(t[2], t[0], 1);
  }
  for (size_t i = 0; i < ring.size(); ++i) add(ring[i], ring[(i + 1) % ring.size()], -1);
  if (!sound) return false;
  std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.key < b.key; });
  for (size_t i = 0; i < steps.size();) {
    int64_t sum = 0;
    size_t j = i;
    for (; j < steps.size() && steps[j].key == steps[i].key; ++j) sum += steps[j].turns;
    if (sum != 0) return false;
    i = j;
  }
  return true;
}

bool TriangulatePolygon(std::span<const Point2> points, std::vector<Triangle>& triangles) {
  triangles.clear();
  // The corners that remain when consecutive ones at one point count once.
  std::vector<uint32_t> ring;
  ring.reserve(points.size());
  for (uint32_t i = 0; i < points.size(); ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    if (ring.empty() || points[ring.back()] != points[i]) ring.push_back(i);
  }
  while (ring.size() > 1 && points[ring.back()] == points[ring.front()]) ring.pop_back();
  // A ring of a billion corners would outgrow the slots' numbers.
  if (ring.size() < 3 || ring.size() > (uint32_t{1} << 28)) return false;
  triangles.reserve(ring.size() - 2);
  Sweep sweep(points, ring);
  if (!sweep.CutIntoMonotonePieces() || !sweep.TriangulatePieces(triangles)) return false;
  return triangles.size() == ring.size() - 2 && TrianglesTileRing(points, ring, triangles);
}
