// Statements over many rows at once: values bound at run time, and lists of items cut into
// batches of a bounded size, so that a pool's work on thousands of addresses is a few
// statements instead of one per address. Internal to the library.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "kxb/KXBRdbmsTran.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASTime.h"

namespace KXB::ippool {

// Values of one statement, kept where the statement's placeholders point at them.
class BoundValues {
 public:
  void guid(const Guid& value) { add(guids_, value); }
  void int64(long long value) { add(ints_, value); }
  void time(std::time_t value) { add(times_, value); }
  const std::vector<const ASValue*>& params() const noexcept { return params_; }
  void clear() {
    params_.clear();
    guids_.clear();
    ints_.clear();
    times_.clear();
  }

 private:
  template <class Store, class Value>
  void add(Store& store, const Value& value) {
    store.emplace_back(value);
    params_.push_back(&store.back());
  }
  std::vector<const ASValue*> params_;
  std::deque<ASGuid> guids_;
  std::deque<ASInt64> ints_;
  std::deque<ASTime> times_;
};

inline constexpr std::size_t kBatchItems = 4096;

// Runs head, then up to kBatchItems copies of item joined by `joiner`, then tail, for the
// items 0..count-1; bindHead(values) binds head's placeholders, bindItem(i, values) those of
// item i (tail has none). Returns the rows the statements affected.
template <class BindHead, class BindItem>
std::uint64_t executeBatched(KXBRdbmsTran& tran, const std::string& head, const char* item, const char* joiner,
                             const std::string& tail, std::size_t count, BindHead bindHead, BindItem bindItem) {
  std::uint64_t affected = 0;
  BoundValues values;
  for (std::size_t first = 0; first < count; first += kBatchItems) {
    const std::size_t last = std::min(count, first + kBatchItems);
    values.clear();
    bindHead(values);
    std::string sql = head;
    for (std::size_t i = first; i < last; ++i) {
      if (i != first) sql += joiner;
      sql += item;
      bindItem(i, values);
    }
    sql += tail;
    affected += tran->Execute(sql, values.params());
  }
  return affected;
}

}  // namespace KXB::ippool
