#include "KXBPerfDataDBCollector.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "kxb/KXBRdbmsError.h"
#include "kxb/Debug.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/Log2.h"
#include "schema/performance/HistoricalPerfData.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASTime.h"

namespace KXB {

namespace {

// The aggregate of each value column: amounts add up, the peak column keeps its
// maximum, every other column (values and percentages) is averaged.
const char* aggregateOf(std::size_t n) {
  switch (n) {
    case 17: case 18: case 21: case 22: case 25: case 26: return "SUM";
    case 29: return "MAX";
    default: return "AVG";
  }
}

constexpr std::size_t kMaxChildSlots = 32;  // every child ring of the tree has 32 slots

// One statement per child: the database groups the child's rows by object and writes each
// aggregate into this level's slot, as an update of a row already there, else an insert.
// Its text is made of the schema's own column names only; every value is bound: target
// time id and time, the time ids of the child's slots (kMaxChildSlots of them, the first
// repeated when there are fewer), and the period's bounds on the rows' time. Naming each
// slot makes the read one range of the table's (timeId, time) order per slot: exactly the
// rows of this turn of the ring, side by side; the rows of older turns, which share the
// time ids, are never read. The key is named so that the read never goes through the
// object key, whose order would scatter it over the whole history.
const std::string& aggregateStatement() {
  static const std::string sql = [] {
    std::string columns;
    std::string aggregates;
    std::string updates;
    for (std::size_t n = 0; n < HistoricalPerfData::kValues; ++n) {
      const std::string d = "D" + std::to_string(n);
      columns += ", " + d;
      aggregates += std::string(", ") + aggregateOf(n) + "(" + d + ")";
      updates += ", " + d + " = VALUES(" + d + ")";
    }
    std::string slots = "?";
    for (std::size_t n = 1; n < kMaxChildSlots; ++n) slots += ", ?";
    return "INSERT INTO HistoricalPerfData (guid, timeId, time" + columns + ") SELECT guid, ?, ?" + aggregates +
           " FROM HistoricalPerfData FORCE INDEX (PRIMARY) WHERE timeId IN (" + slots +
           ") AND time >= ? AND time < ? GROUP BY guid ON DUPLICATE KEY UPDATE time = VALUES(time)" + updates;
  }();
  return sql;
}

using SlotIds = std::array<ASInt64, kMaxChildSlots>;

template <std::size_t... I>
void runAggregate(const KXBRdbmsTran& tran, const ASValue& target, const ASValue& at, const SlotIds& slots,
                  const ASValue& timeFrom, const ASValue& timeTo, std::index_sequence<I...>) {
  tran->Execute(aggregateStatement(),
                {target, at, static_cast<const ASValue&>(slots[I])..., timeFrom, timeTo});
}

}  // namespace

template <class Record>
typename KXBPerfDataDBCollector<Record>::Handle KXBPerfDataDBCollector<Record>::addChild(
    KXBOperatorAsyncPrototype* op, std::time_t samplingRate, std::size_t samplingNumber) {
  Handle child(new KXBPerfDataDBCollector(op, samplingRate,
                                          samplingRate * static_cast<std::time_t>(samplingNumber + 1), samplingNumber));
  addChild(child);
  return child;
}

template <class Record>
void KXBPerfDataDBCollector<Record>::addChild(const Handle& child) {
  KXB_LOG2(KXB_COMPONENT).put(6, "%s: id=%ld", "addChild", static_cast<long>(this->id()));
  removeChild(child);
  children_[static_cast<long>(child->id())] = child;
}

template <class Record>
void KXBPerfDataDBCollector<Record>::removeChild(const Handle& child) {
  KXB_LOG2(KXB_COMPONENT).put(6, "%s: id=%ld", "removeChild", static_cast<long>(this->id()));
  const auto found = children_.find(static_cast<long>(child->id()));
  if (found == children_.end()) return;
  const Handle removed = found->second;
  children_.erase(found);
  removed->cleanAll();
}

template <class Record>
std::time_t KXBPerfDataDBCollector<Record>::readyAt(std::time_t t) const {
  if (children_.empty()) return t + kAnswerWait;
  std::time_t ready = t;
  for (const auto& [rate, child] : children_) {
    const std::time_t childEnd = (t + rate - 1) / rate * rate;  // of the child slot holding t - 1
    ready = std::max(ready, child->readyAt(childEnd));
  }
  return ready;
}

template <class Record>
bool KXBPerfDataDBCollector<Record>::storeDue(std::time_t now) {
  const std::time_t to = now / this->samplingRate_ * this->samplingRate_;
  if (to <= storedTo_ || now < readyAt(to)) return false;
  storedTo_ = to;
  return true;
}

template <class Record>
void KXBPerfDataDBCollector<Record>::timer(std::time_t now) {
  KXB_LOG2(KXB_COMPONENT).put(6, "%s: id=%ld", "timer", static_cast<long>(this->id()));
  if (!this->touchCheck(now)) return;
  for (const auto& entry : children_) entry.second->timer(now);
  if (storeDue(now)) collect(now);
  if (this->cleanCheck()) this->clean();
}

template <class Record>
void KXBPerfDataDBCollector<Record>::collect(std::time_t a) {
  if (children_.empty()) return;  // the leaf: its rows come from the slaves, nothing to aggregate
  const long id = static_cast<long>(this->id());
  KXB_LOG2(KXB_COMPONENT).put(6, "%s::begin: id=%ld, ", "collect", id);
  const KXBTimeInterval period = this->interval(a);
  try {
    KXBRdbmsTran tran;
    for (const auto& entry : children_) aggregate(*entry.second, period.start, period.end, a, tran);
    tran.commit();
  } catch (const AException& e) {
    // The database's failure is the database's line (onRdbmsError), once while it lasts.
    KXB_LOG2(KXB_COMPONENT).put(Log2::Trace, "%s::error: id=%ld, error=%s", "collect", id, e.what());
    onRdbmsError(e);
    return;
  }
  KXB_LOG2(KXB_COMPONENT).put(6, "%s::end: id=%ld, ", "collect", id);
}

template <class Record>
void KXBPerfDataDBCollector<Record>::aggregate(const KXBPerfDataDBCollector& child, std::time_t from, std::time_t to,
                                               std::time_t a, const KXBRdbmsTran& tran) {
  const std::time_t r = child.id();
  // The child slots that start inside [from, to); the rows describing them lie one slot on.
  const std::time_t firstSlot = (from + r - 1) / r;
  const std::time_t lastSlot = (to + r - 1) / r - 1;
  if (firstSlot > lastSlot) return;
  if (!KXB_CHECK(KXB_COMPONENT, child.samplingNumber() <= kMaxChildSlots)) return;
  const std::time_t rowsFrom = (firstSlot + 1) * r;
  const std::time_t rowsTo = (lastSlot + 2) * r;  // exclusive
  // A period longer than the child's ring takes every slot once (the ring wraps inside it).
  SlotIds slots;
  std::size_t n = 0;
  for (std::time_t t = rowsFrom; t < rowsTo && n < child.samplingNumber(); t += r)
    slots[n++] = static_cast<long long>(child.timeID(t));
  for (std::size_t i = n; i < kMaxChildSlots; ++i) slots[i] = slots[0].Get();
  const ASInt64 target(this->timeID(a));
  const ASTime at(a);
  const ASTime timeFrom(rowsFrom);
  const ASTime timeTo(rowsTo);
  runAggregate(tran, target, at, slots, timeFrom, timeTo, std::make_index_sequence<kMaxChildSlots>());
  // Only the 2-minute level copies its values into Environment, and no level of this tree
  // aggregates into that rate: nothing to copy here.
}

template class KXBPerfDataDBCollector<HistoricalPerfData>;

}  // namespace KXB
