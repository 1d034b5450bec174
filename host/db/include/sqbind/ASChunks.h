// forEachChunk: a long list of values in slices of at most size, for statements whose
// parameters must stay bounded (an IN list of ids, say): each(std::span) per slice.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

template <class T, class Each>
void forEachChunk(const std::vector<T>& items, std::size_t size, Each&& each) {
  for (std::size_t at = 0; at < items.size(); at += size)
    each(std::span<const T>(items.data() + at, std::min(size, items.size() - at)));
}
