/*
 * Keeps a set of addresses as a vector of ranges in ascending order that neither overlap nor
 * touch. insert, erase and intersects start from the binary search in firstEndingAtOrAbove, which
 * works only while that order holds; insert and erase then replace the affected run of ranges by
 * its new form. item_iterator walks single addresses by position in the vector, so the set must
 * not change during a walk.
 */
#include "kxb/compressed_set.h"

#include <algorithm>

namespace KXB {

compressed_set::item_iterator::item_iterator(const container* ranges, std::size_t position)
    : ranges_(ranges), position_(position) {
  if (!atEnd()) current_ = (*ranges_)[position_].start;
}

compressed_set::item_iterator& compressed_set::item_iterator::operator++() {
  if (atEnd()) return *this;
  // The end is tested before stepping, so a range that ends at the highest address isn't stepped
  // past it.
  if (current_ == (*ranges_)[position_].end) {
    ++position_;
    current_ = atEnd() ? KXBIPv6Math() : (*ranges_)[position_].start;
  } else {
    ++current_;
  }
  return *this;
}

std::size_t compressed_set::firstEndingAtOrAbove(const KXBIPv6Math& x) const {
  return static_cast<std::size_t>(std::lower_bound(ranges_.begin(), ranges_.end(), range(x, x), searchStart) -
                                  ranges_.begin());
}

// With 10-20 and 30-40 stored, inserting 21-29 touches both and leaves the single range 10-40.
void compressed_set::insert(const range& r) {
  // The first range that overlaps r or ends right before it.
  std::size_t first = firstEndingAtOrAbove(r.start);
  if (first > 0 && !r.start.isMin()) {
    KXBIPv6Math before = r.start;
    before--;
    if (ranges_[first - 1].end == before) --first;
  }
  range merged = r;
  std::size_t last = first;
  while (last < ranges_.size()) {
    const range& next = ranges_[last];
    // Comparing with r.end is enough even after merged.end has grown: stored ranges don't touch
    // each other, so one that was absorbed can't reach the next.
    bool touches = next.start <= r.end;
    if (!touches && !r.end.isMax()) {
      KXBIPv6Math after = r.end;
      ++after;
      touches = next.start == after;
    }
    if (!touches) break;
    merged.start = std::min(merged.start, next.start);
    merged.end = std::max(merged.end, next.end);
    ++last;
  }
  if (last == first + 1 && ranges_[first] == merged) return;  // already covered
  ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(first), ranges_.begin() + static_cast<std::ptrdiff_t>(last));
  ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(first), merged);
}

void compressed_set::erase(const range& r) {
  const std::size_t first = firstEndingAtOrAbove(r.start);
  std::size_t last = first;
  while (last < ranges_.size() && ranges_[last].start <= r.end) ++last;
  if (last == first) return;
  // At most two remainders survive: erasing 20-29 from 10-40 leaves 10-19 and 30-40.
  container pieces;
  if (ranges_[first].start < r.start) {
    KXBIPv6Math before = r.start;
    before--;
    pieces.emplace_back(ranges_[first].start, before);
  }
  if (ranges_[last - 1].end > r.end) {
    KXBIPv6Math after = r.end;
    ++after;
    pieces.emplace_back(after, ranges_[last - 1].end);
  }
  ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(first), ranges_.begin() + static_cast<std::ptrdiff_t>(last));
  ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(first), pieces.begin(), pieces.end());
}

bool compressed_set::intersects(const range& r) const {
  const std::size_t first = firstEndingAtOrAbove(r.start);
  // If this range starts beyond r, so do the later ones.
  return first < ranges_.size() && ranges_[first].start <= r.end;
}

bool compressed_set::intersects(const compressed_set& other) const {
  return std::any_of(other.ranges_.begin(), other.ranges_.end(), [this](const range& r) { return intersects(r); });
}

compressed_set& compressed_set::operator*(const compressed_set& other) {
  container out;
  std::size_t i = 0, j = 0;
  while (i < ranges_.size() && j < other.ranges_.size()) {
    const range& a = ranges_[i];
    const range& b = other.ranges_[j];
    const KXBIPv6Math start = std::max(a.start, b.start);
    const KXBIPv6Math end = std::min(a.end, b.end);
    if (start <= end) out.emplace_back(start, end);
    // The range that ends first can't meet anything further on in the other list, while the longer
    // one still may.
    if (a.end < b.end)
      ++i;
    else
      ++j;
  }
  ranges_ = std::move(out);
  return *this;
}

AddressCount compressed_set::count() const {
  AddressCount total = 0;
  for (const range& r : ranges_) total = rangeSize(total, r);
  return total;
}

}  // namespace KXB
