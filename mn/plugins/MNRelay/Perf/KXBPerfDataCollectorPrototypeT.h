// KXBPerfDataCollectorPrototypeT<Record>: one level of the performance history: a ring of
// `sampling number` slots of `sampling rate` seconds in the table of Record, with the
// timing checks a collector's tick runs through (touch, store, clean) and the slot
// arithmetic of its rows.
//
// Time ids: the high 32 bits hold the sampling rate (which is also the level's id), the low
// 32 bits the slot number, so a level's rows lie in [minTimeID(), maxTimeID()]. A slot
// number repeats once per turn of the ring: only the time column tells a row of this turn
// from one left by an older turn.
//
// A cleaning rate of kNeverClean marks a level that keeps its rows: its clean check never
// fires, also past 2038.
//
// Thread-compatible: a level is ticked from its operator's timer on one event loop; the
// owner serialises everything else. Instantiated for HistoricalPerfData only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "kxb/KXBAccessProviderPrototype.h"
#include "kxb/KXBTimeInterval.h"

namespace KXB {

class KXBOperatorAsyncPrototype;

template <class Record>
class KXBPerfDataCollectorPrototypeT {
 public:
  static constexpr std::time_t kNeverClean = 2147483647;

  // op: the owning operator (not owned; null in tests that make no requests). The first
  // clean falls on the first multiple of cleaningRate after now.
  KXBPerfDataCollectorPrototypeT(KXBOperatorAsyncPrototype* op, std::time_t samplingRate, std::time_t cleaningRate,
                                 std::size_t samplingNumber);
  KXBPerfDataCollectorPrototypeT(const KXBPerfDataCollectorPrototypeT&) = delete;
  KXBPerfDataCollectorPrototypeT& operator=(const KXBPerfDataCollectorPrototypeT&) = delete;
  ~KXBPerfDataCollectorPrototypeT() = default;

  // false when now is not later than the last tick (a level never goes back in time);
  // else remembers now and returns true.
  bool touchCheck(std::time_t now);
  // Fires once per slot, at the first tick after each multiple of the rate (and at the
  // first tick of all).
  bool storeCheck();
  // The same with the cleaning rate; never for a level that keeps its rows.
  bool cleanCheck();
  // The time at and before which rows are due for deletion.
  std::time_t expire() const noexcept { return last_ - cleaningRate_; }

  // The last complete slot before the slot holding t.
  KXBTimeInterval interval(std::time_t t) const noexcept;
  std::int64_t timeID(std::time_t t) const noexcept;
  std::int64_t minTimeID() const noexcept;
  std::int64_t maxTimeID() const noexcept;
  std::time_t id() const noexcept { return samplingRate_; }
  std::time_t cleaningRate() const noexcept { return cleaningRate_; }
  std::size_t samplingNumber() const noexcept { return samplingNumber_; }

  // The access for the level's requests to other nodes. REQUIRES: an operator.
  KXBAccessProviderSP access() const;

  // Deletes the level's rows written at or before t, each in its own transaction; a
  // database failure is logged and reported, and the rows wait for the next clean.
  void clean(std::time_t t);
  void clean() { clean(expire()); }
  // Deletes every row of the level, whatever its time.
  void cleanAll();

 protected:
  KXBOperatorAsyncPrototype* operator_;  // not owned
  std::time_t last_ = 0;
  std::time_t nextStore_ = 0;
  std::time_t nextClean_ = 0;
  const std::time_t samplingRate_;
  const std::time_t cleaningRate_;
  const std::size_t samplingNumber_;

 private:
  void deleteRows(const char* what, const std::time_t* notAfter);
};

}  // namespace KXB
