// The corners of one face, in a list shaped like std::vector. Up to four
// corners live inside the list itself, so triangles and quads, nearly every
// face of a model, cost no allocation of their own and lie side by side in
// the face list; longer faces keep their corners on the heap.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// One face corner: 0-based indices into the part's own lists, negative = absent.
struct CornerIdx {
  int32_t vertex = -1;
  int32_t normal = -1;
  int32_t texCoord = -1;
  bool operator==(const CornerIdx&) const = default;
};

// A corner's vertex index where the file's index names no vertex (none
// written, 0 of a 1-based list, outside the list): readers give this, never
// vertex 0 or a zero value in its place, so that the conversion leaves the
// face out and says so. Pack keeps it, as it keeps every negative corner index.
inline constexpr int32_t kNoVertex = -1;

// The index names an entry of a list of count entries. (One comparison: a
// negative index made unsigned lies past any list.)
inline bool NamesEntry(int32_t index, size_t count) { return static_cast<size_t>(int64_t{index}) < count; }

class CornerList {
 public:
  using value_type = CornerIdx;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = CornerIdx&;
  using const_reference = const CornerIdx&;
  using pointer = CornerIdx*;
  using const_pointer = const CornerIdx*;
  using iterator = CornerIdx*;
  using const_iterator = const CornerIdx*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  static constexpr size_t kInPlace = 4;

  CornerList() {}
  explicit CornerList(size_t n) { resize(n); }
  CornerList(size_t n, const CornerIdx& value) { assign(n, value); }
  CornerList(std::initializer_list<CornerIdx> list) { assign(list.begin(), list.end()); }
  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  CornerList(It first, It last) {
    assign(first, last);
  }
  CornerList(const CornerList& other) { assign(other.begin(), other.end()); }
  CornerList(CornerList&& other) noexcept { Take(other); }
  ~CornerList() { Free(); }

  CornerList& operator=(const CornerList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  CornerList& operator=(CornerList&& other) noexcept {
    if (this != &other) {
      Free();
      Take(other);
    }
    return *this;
  }
  CornerList& operator=(std::initializer_list<CornerIdx> list) {
    assign(list.begin(), list.end());
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  CornerIdx* data() { return OnHeap() ? store_.heap : store_.inPlace; }
  const CornerIdx* data() const { return OnHeap() ? store_.heap : store_.inPlace; }

  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  CornerIdx& operator[](size_t i) { return data()[i]; }
  const CornerIdx& operator[](size_t i) const { return data()[i]; }
  CornerIdx& front() { return data()[0]; }
  const CornerIdx& front() const { return data()[0]; }
  CornerIdx& back() { return data()[size_ - 1]; }
  const CornerIdx& back() const { return data()[size_ - 1]; }

  void reserve(size_t n) {
    if (n > capacity_) Regrow(n);
  }
  void clear() { size_ = 0; }
  void resize(size_t n) { resize(n, CornerIdx{}); }
  void resize(size_t n, const CornerIdx& value) {
    reserve(n);
    if (n > size_) std::uninitialized_fill(end(), data() + n, value);
    size_ = static_cast<uint32_t>(n);
  }
  void push_back(const CornerIdx& value) {
    if (size_ == capacity_) {
      const CornerIdx copy = value;  // value may lie in this list
      Regrow(2 * capacity_);
      std::construct_at(end(), copy);
    } else {
      std::construct_at(end(), value);
    }
    ++size_;
  }
  template <class... Args>
  CornerIdx& emplace_back(Args&&... args) {
    push_back(CornerIdx{std::forward<Args>(args)...});
    return back();
  }
  void pop_back() { --size_; }

  void assign(size_t n, const CornerIdx& value) {
    const CornerIdx copy = value;
    clear();
    resize(n, copy);
  }
  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  void assign(It first, It last) {
    clear();
    insert(end(), first, last);
  }

  iterator insert(const_iterator pos, const CornerIdx& value) { return insert(pos, &value, &value + 1); }
  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  iterator insert(const_iterator pos, It first, It last) {
    const size_t at = static_cast<size_t>(pos - begin());
    const size_t n = static_cast<size_t>(std::distance(first, last));
    if (n == 0) return begin() + at;
    // The values may come from this list: they are copied out first when
    // room has to be made.
    if (size_ + n > capacity_ || at != size_) {
      CornerList merged;
      merged.reserve(size_ + n);
      CornerIdx* out = std::uninitialized_copy(begin(), begin() + at, merged.data());
      out = std::uninitialized_copy(first, last, out);
      std::uninitialized_copy(begin() + at, end(), out);
      merged.size_ = static_cast<uint32_t>(size_ + n);
      *this = std::move(merged);
    } else {
      std::uninitialized_copy(first, last, end());
      size_ += static_cast<uint32_t>(n);
    }
    return begin() + at;
  }
  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    const size_t from = static_cast<size_t>(first - begin()), to = static_cast<size_t>(last - begin());
    std::copy(begin() + to, end(), begin() + from);
    size_ -= static_cast<uint32_t>(to - from);
    return begin() + from;
  }
  void swap(CornerList& other) noexcept { std::swap(*this, other); }

  friend bool operator==(const CornerList& a, const CornerList& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  bool OnHeap() const { return capacity_ > kInPlace; }

  // Room for at least n corners, the corners kept.
  void Regrow(size_t n) {
    n = std::max(n, kInPlace + 1);
    auto* heap = static_cast<CornerIdx*>(::operator new(n * sizeof(CornerIdx)));
    std::uninitialized_copy(begin(), end(), heap);
    Free();
    store_.heap = heap;
    capacity_ = static_cast<uint32_t>(n);
  }
  void Free() {
    if (OnHeap()) ::operator delete(store_.heap);
    capacity_ = kInPlace;
  }
  // Takes other's corners; other is left empty.
  void Take(CornerList& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.OnHeap())
      store_.heap = other.store_.heap;
    else
      std::uninitialized_copy(other.store_.inPlace, other.store_.inPlace + other.size_, store_.inPlace);
    other.size_ = 0;
    other.capacity_ = kInPlace;
  }

  uint32_t size_ = 0;
  uint32_t capacity_ = kInPlace;
  union Store {
    Store() : heap(nullptr) {}  // corners begin to live as they are added
    ~Store() {}
    CornerIdx inPlace[kInPlace];
    CornerIdx* heap;
  } store_;
};
