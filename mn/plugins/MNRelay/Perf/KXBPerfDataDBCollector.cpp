#include "KXBPerfDataDBCollector.h"

#include <vector>

#include "KXBPerfDataRow.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/Log2.h"
#include "schema/performance/HistoricalPerfData.h"
#include "sqbind/ASCursor.h"

namespace KXB {

namespace {

// The aggregate of each value column: amounts add up, the peak column keeps its
// maximum, every other column (values and percentages) is averaged.
ASAttribute aggregateOf(const HistoricalPerfData& row, std::size_t n) {
  const ASAttribute column = row.Attr(HistoricalPerfData::kFirstValue + n);
  switch (n) {
    case 17: case 18: case 21: case 22: case 25: case 26: return ASAttribute::Sum(column);
    case 29: return ASAttribute::Max(column);
    default: return ASAttribute::Average(column);
  }
}

// Fetched values are not marked for writing; every column of the aggregate is.
void markAllAssigned(HistoricalPerfData& row) {
  for (std::size_t n = 0; n < HistoricalPerfData::kValues; ++n) {
    ASDouble& value = row.value(n);
    if (value.IsNull()) {
      value.SetNull();
    } else {
      value = value.Get();
    }
  }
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
  KXB_LOG2(KXB_COMPONENT).put(4, "%s: id=%ld", "addChild", static_cast<long>(this->id()));
  removeChild(child);
  children_[static_cast<long>(child->id())] = child;
}

template <class Record>
void KXBPerfDataDBCollector<Record>::removeChild(const Handle& child) {
  KXB_LOG2(KXB_COMPONENT).put(4, "%s: id=%ld", "removeChild", static_cast<long>(this->id()));
  const auto found = children_.find(static_cast<long>(child->id()));
  if (found == children_.end()) return;
  const Handle removed = found->second;
  children_.erase(found);
  removed->cleanAll();
}

template <class Record>
void KXBPerfDataDBCollector<Record>::timer(std::time_t now) {
  KXB_LOG2(KXB_COMPONENT).put(6, "%s: id=%ld", "timer", static_cast<long>(this->id()));
  if (!this->touchCheck(now)) return;
  for (const auto& entry : children_) entry.second->timer(now);
  if (this->storeCheck()) collect(now);
  if (this->cleanCheck()) this->clean();
}

template <class Record>
void KXBPerfDataDBCollector<Record>::collect(std::time_t a) {
  const long id = static_cast<long>(this->id());
  KXB_LOG2(KXB_COMPONENT).put(6, "%s::begin: id=%ld, ", "collect", id);
  const KXBTimeInterval period = this->interval(a);
  try {
    KXBRdbmsTran tran;
    for (const auto& entry : children_) aggregate(*entry.second, period.start, period.end, a, tran);
    tran.commit();
  } catch (const AException& e) {
    KXB_LOG2(KXB_COMPONENT).put(1, "%s::error: id=%ld, error=%s", "collect", id, e.what());
    onRdbmsError(e);
    return;
  }
  KXB_LOG2(KXB_COMPONENT).put(6, "%s::end: id=%ld, ", "collect", id);
}

template <class Record>
void KXBPerfDataDBCollector<Record>::aggregate(const KXBPerfDataDBCollector& child, std::time_t from, std::time_t to,
                                               std::time_t a, const KXBRdbmsTran& tran) {
  const std::time_t r = child.id();
  // The child slots that start inside [from, to), and the slots of the rows describing them.
  const std::time_t firstSlot = (from + r - 1) / r;
  const std::time_t lastSlot = (to + r - 1) / r - 1;
  if (firstSlot > lastSlot) return;
  const std::time_t rowsFrom = (firstSlot + 1) * r;
  const std::time_t rowsTo = (lastSlot + 2) * r;  // exclusive
  const long long lo = child.timeID(rowsFrom);
  const long long hi = child.timeID(rowsTo - r);
  const ASAttribute timeId = buffer_.Attr(buffer_.timeId);
  ASComparison ids = timeId >= ASOperand(lo) && timeId <= ASOperand(hi);
  if (lastSlot - firstSlot + 1 >= static_cast<std::time_t>(child.samplingNumber())) {
    ids = timeId >= ASOperand(static_cast<long long>(child.minTimeID())) &&
          timeId <= ASOperand(static_cast<long long>(child.maxTimeID()));
  } else if (lo > hi) {  // the child's ring wrapped inside the period
    ids = (timeId >= ASOperand(lo) && timeId <= ASOperand(static_cast<long long>(child.maxTimeID()))) ||
          (timeId >= ASOperand(static_cast<long long>(child.minTimeID())) && timeId <= ASOperand(hi));
  }
  // Rows of an older turn of the ring share the slot numbers; their time tells them apart.
  const ASAttribute time = buffer_.Attr(buffer_.time);
  const ASComparison thisTurn = time >= ASOperand(ASTime(rowsFrom)) && time < ASOperand(ASTime(rowsTo));

  std::vector<ASAttribute> projection{buffer_.Attr(buffer_.guid)};
  for (std::size_t n = 0; n < Record::kValues; ++n) projection.push_back(aggregateOf(buffer_, n));
  ASCursor cursor(*tran);
  cursor.Filter().Project(projection).Where(ids && thisTurn);
  const long long target = this->timeID(a);
  while (cursor.Fetch()) {
    markAllAssigned(buffer_);
    buffer_.timeId = target;
    buffer_.time = a;
    writePerfDataRow(tran, buffer_);
    updateEnvironmentUsage(this->id(), tran, buffer_);
  }
}

template class KXBPerfDataDBCollector<HistoricalPerfData>;

}  // namespace KXB
