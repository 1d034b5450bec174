// KXBPerfDataDBCollector<Record>: a level of the history that the database computes from
// the level below it. Its children (by rate, ascending) tick first; then, once per slot,
// the level aggregates each child's rows of its last complete slot per object (average,
// sum or maximum per column) into one row of its own ring, under the time id of the slot
// that has just begun.
//
// Which child rows belong to a period [from, to): a child row describes the child slot
// before the one it lies in, so the period takes the rows describing child slots that
// start in [from, to), and only rows of this turn of the child's ring (by their time).
//
// When: a period is aggregated once, at the first tick at which the rows of its last child
// slot can all be there (readyAt), not at the first tick after its end. The 2-minute rows
// of a slot are written when the nodes' answers come, after the slot ended (kAnswerWait
// allows for that); a coarser child's row of its last slot is written at that child's own
// ready time, which for a child slot that runs past the period's end (rates that are no
// whole multiple) lies after the period's end. readyAt always lies inside the slot after
// the period, so the row still lands in the slot its parent expects. A tick that comes
// only after that slot (the host stopped meanwhile) skips the period.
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

  // How long after a 2-minute slot's end its rows may still arrive and be counted: the
  // slaves are asked at their first tick after the slot, and a slow one may take minutes.
  static constexpr std::time_t kAnswerWait = 600;

  // The time from which the rows describing the slot (of this level) that ends at t are
  // all written: t + kAnswerWait for a level without children (its rows come from the
  // slaves), else the ready time of the children's slots that begin before t.
  std::time_t readyAt(std::time_t t) const;

  // One tick of this level and, first, of its children.
  void timer(std::time_t now);
  // Aggregates the children's rows of the last complete slot before a into this level.
  void collect(std::time_t a);

  const std::map<long, Handle>& children() const noexcept { return children_; }

 private:
  void aggregate(const KXBPerfDataDBCollector& child, std::time_t from, std::time_t to, std::time_t a,
                 const KXBRdbmsTran& tran);

  // Whether the tick at now aggregates the period that ended last; once per period.
  bool storeDue(std::time_t now);

  std::map<long, Handle> children_;
  std::time_t storedTo_ = 0;  // the end of the last period aggregated
};

}  // namespace KXB
