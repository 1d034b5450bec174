// KXBPerfDataDBCollector<Record>: a level of the history that the database computes from
// the level below it. Its children (by rate, ascending) tick first; then, once per slot,
// the level aggregates each child's rows of its last complete slot per object (average,
// sum or maximum per column) into one row of its own ring, under the time id of the slot
// that has just begun.
//
// Which child rows belong to a period [from, to): a child row describes the child slot
// before the one it lies in, so the period takes the rows describing child slots that
// start in [from, to), and only rows of this turn of the child's ring (by their time).
// The database groups and writes them in one statement per child (an upsert), so a period
// costs the rows it reads, not a round trip per object.
//
// Lifetime: children are shared (boost::shared_ptr); one removed from the map lives on
// while another handle holds it. Thread-compatible: ticked from one operator's timer.
// Instantiated for HistoricalPerfData only.
#pragma once

#include <ctime>
#include <map>

#include <boost/shared_ptr.hpp>

#include "KXBPerfDataCollectorPrototypeT.h"

namespace KXB {

class KXBRdbmsTran;

template <class Record>
class KXBPerfDataDBCollector : public KXBPerfDataCollectorPrototypeT<Record> {
 public:
  using Level = KXBPerfDataCollectorPrototypeT<Record>;
  using Handle = boost::shared_ptr<KXBPerfDataDBCollector>;

  KXBPerfDataDBCollector(KXBOperatorAsyncPrototype* op, std::time_t samplingRate, std::time_t cleaningRate,
                         std::size_t samplingNumber)
      : Level(op, samplingRate, cleaningRate, samplingNumber) {}

  // A new child of that rate and slot count, cleaned after rate × (number + 1) seconds.
  Handle addChild(KXBOperatorAsyncPrototype* op, std::time_t samplingRate, std::size_t samplingNumber);
  // Adds child, replacing (and emptying, see removeChild) a child of the same rate.
  void addChild(const Handle& child);
  // Takes the child of child's rate out of the map and deletes all of its rows.
  void removeChild(const Handle& child);

  // One tick of this level and, first, of its children.
  void timer(std::time_t now);
  // Aggregates the children's rows of the last complete slot before a into this level.
  void collect(std::time_t a);

  const std::map<long, Handle>& children() const noexcept { return children_; }

 private:
  void aggregate(const KXBPerfDataDBCollector& child, std::time_t from, std::time_t to, std::time_t a,
                 const KXBRdbmsTran& tran);

  std::map<long, Handle> children_;
};

}  // namespace KXB
