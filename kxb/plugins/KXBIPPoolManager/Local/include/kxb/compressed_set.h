// compressed_set: a set of addresses held as sorted closed ranges that never overlap and
// never touch (for neighbours A then B, A.end + 1 < B.start), so consecutive addresses
// cost one range. Lookups bisect the range vector; insert and erase move its tail.
//
// The whole 128-bit space is its domain: ranges may start at the all-zero address and end
// at the all-ones address. Merging never looks below zero or above all-ones, and the item
// walk ends by position, not by an address one above the last (which would wrap to zero
// and walk the set again).
// Every range given to an operation must have start <= end.
// Plain value: no locking; one thread at a time uses a given set.
#pragma once

#include <cstddef>
#include <vector>

#include "kxb/KXBIPv6Math.h"

namespace KXB {

// Bisection predicates: element's end below value's start; a's end below b's end.
inline bool searchStart(const range& element, const range& value) { return element.end < value.start; }
inline bool searchEnd(const range& a, const range& b) { return a.end < b.end; }

class compressed_set {
 public:
  using container = std::vector<range>;

  // Walks the single addresses of the set in ascending order.
  class item_iterator {
   public:
    item_iterator() = default;
    const KXBIPv6Math& operator*() const { return current_; }
    item_iterator& operator++();
    item_iterator operator++(int) {
      item_iterator old = *this;
      ++*this;
      return old;
    }
    // Equal when at the same place: the same range and, inside it, the same address.
    friend bool operator==(const item_iterator& a, const item_iterator& b) {
      return a.position_ == b.position_ && (a.atEnd() || a.current_ == b.current_);
    }
    friend bool operator!=(const item_iterator& a, const item_iterator& b) { return !(a == b); }

   private:
    friend class compressed_set;
    item_iterator(const container* ranges, std::size_t position);
    bool atEnd() const { return ranges_ == nullptr || position_ >= ranges_->size(); }

    const container* ranges_ = nullptr;  // the set's ranges; the set must outlive the walk
    std::size_t position_ = 0;           // index of the current range
    KXBIPv6Math current_;
  };

  compressed_set() = default;

  void insert(const range& r);
  void insert(const KXBIPv6Math& a) { insert(range(a, a)); }
  void erase(const range& r);
  bool intersects(const range& r) const;
  bool intersects(const compressed_set& other) const;
  // This set becomes the intersection of both.
  compressed_set& operator*(const compressed_set& other);

  // Number of addresses (saturates at kMaxAddressCount).
  AddressCount count() const;
  bool empty() const noexcept { return ranges_.empty(); }

  item_iterator begin_item() const { return item_iterator(&ranges_, 0); }
  item_iterator end_item() const { return item_iterator(&ranges_, ranges_.size()); }

  const container& ranges() const noexcept { return ranges_; }
  friend bool operator==(const compressed_set& a, const compressed_set& b) { return a.ranges_ == b.ranges_; }

 private:
  // Index of the first range whose end is at or above x.
  std::size_t firstEndingAtOrAbove(const KXBIPv6Math& x) const;

  container ranges_;
};

}  // namespace KXB
