/*
 * Keeps one level's clock and maps times to ring slots and time ids. touchCheck has to come first
 * in a tick: it moves last_, which storeCheck, cleanCheck and expire then work from instead of
 * reading the clock. Deletion finds the level's rows by the id range that minTimeID and maxTimeID
 * span, so levels can share one table.
 */
#include "KXBPerfDataCollectorPrototypeT.h"

#include "kxb/KXBAccessPrototype.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/Log2.h"
#include "schema/performance/HistoricalPerfData.h"
#include "sqbind/ASDeleter.h"
#include "kxb/KXBTimeoutHandlerPrototype.h"

namespace KXB {

template <class Record>
KXBPerfDataCollectorPrototypeT<Record>::KXBPerfDataCollectorPrototypeT(KXBOperatorAsyncPrototype* op,
                                                                       std::time_t samplingRate,
                                                                       std::time_t cleaningRate,
                                                                       std::size_t samplingNumber)
    : operator_(op), samplingRate_(samplingRate), cleaningRate_(cleaningRate), samplingNumber_(samplingNumber) {
  KXB_LOG2(KXB_COMPONENT).put(6, "sampling rate = %ld, cleaning rate = %ld, sampling number = %zu",
                              static_cast<long>(samplingRate_), static_cast<long>(cleaningRate_), samplingNumber_);
  // With a cleaning rate of 3600 and a clock of 7300 this gives 10800. Both rates and the slot
  // count must be above zero, since they are divisors here and below.
  nextClean_ = cleaningRate_ * (clockSeconds() / cleaningRate_ + 1);
}

template <class Record>
bool KXBPerfDataCollectorPrototypeT<Record>::touchCheck(std::time_t now) {
  // A second tick within the same second is refused, and after the clock is set back ticks are
  // refused until it passes last_ again.
  if (last_ >= now) return false;
  last_ = now;
  return true;
}

template <class Record>
bool KXBPerfDataCollectorPrototypeT<Record>::storeCheck() {
  // Strictly later than the multiple: at rate 120 a tick at 250 fires and sets 360; a tick at 360
  // does not fire, one at 361 does.
  if (nextStore_ >= last_) return false;
  nextStore_ = (last_ / samplingRate_ + 1) * samplingRate_;
  return true;
}

template <class Record>
bool KXBPerfDataCollectorPrototypeT<Record>::cleanCheck() {
  // The rate is tested by itself because nextClean_ of a level that keeps its rows is still a
  // finite time, which the clock can pass.
  if (cleaningRate_ >= kNeverClean || nextClean_ >= last_) return false;
  nextClean_ = (last_ / cleaningRate_ + 1) * cleaningRate_;
  return true;
}

template <class Record>
KXBTimeInterval KXBPerfDataCollectorPrototypeT<Record>::interval(std::time_t t) const noexcept {
  // At rate 120, t = 361 lies in slot 3, so the result is 240 to 360.
  const std::time_t slot = t / samplingRate_;
  return KXBTimeInterval((slot - 1) * samplingRate_, slot * samplingRate_, 0);
}

template <class Record>
std::int64_t KXBPerfDataCollectorPrototypeT<Record>::timeID(std::time_t t) const noexcept {
  // With rate 120 and 32 slots, t = 4000 is slot 33 and wraps to 1, the number that t = 130 had.
  const auto slot = static_cast<std::uint32_t>(t / samplingRate_) % samplingNumber_;
  return minTimeID() + static_cast<std::int64_t>(slot);
}

template <class Record>
std::int64_t KXBPerfDataCollectorPrototypeT<Record>::minTimeID() const noexcept {
  // Widened before the shift, so the rate's bits survive even where time_t has 32 bits.
  return static_cast<std::int64_t>(samplingRate_) << 32;
}

template <class Record>
std::int64_t KXBPerfDataCollectorPrototypeT<Record>::maxTimeID() const noexcept {
  return minTimeID() + static_cast<std::int64_t>(samplingNumber_ - 1);
}

template <class Record>
KXBAccessProviderSP KXBPerfDataCollectorPrototypeT<Record>::access() const {
  if (!operator_) return nullptr;
  return operator_->getLocalAccess();
}

template <class Record>
void KXBPerfDataCollectorPrototypeT<Record>::clean(std::time_t t) {
  deleteRows("clean", &t);
}

template <class Record>
void KXBPerfDataCollectorPrototypeT<Record>::cleanAll() {
  deleteRows("cleanAll", nullptr);
}

template <class Record>
void KXBPerfDataCollectorPrototypeT<Record>::deleteRows(const char* what, const std::time_t* notAfter) {
  KXB_LOG2(KXB_COMPONENT).put(6, "%s: id=%ld", what, static_cast<long>(samplingRate_));
  try {
    KXBRdbmsTran tran;
    Record row;
    ASComparison where = row.Attr(row.timeId) >= ASOperand(static_cast<long long>(minTimeID())) &&
                         row.Attr(row.timeId) <= ASOperand(static_cast<long long>(maxTimeID()));
    // Without a bound the id range alone selects, which takes the rows of every turn of the ring.
    if (notAfter) where = where && row.Attr(row.time) <= ASOperand(ASTime(*notAfter));
    ASDeleter(*tran, row).Where(where).Execute();
    tran.commit();
  } catch (const AException& e) {
    KXB_LOG2(KXB_COMPONENT).put(1, "%s::error: id=%ld, error=%s", what, static_cast<long>(samplingRate_), e.what());
    // The exception ends here, so the caller's tick carries on.
    onRdbmsError(e);
  }
}

// The member definitions are in this source file, so another Record type needs its own line here
// to link.
template class KXBPerfDataCollectorPrototypeT<HistoricalPerfData>;

}  // namespace KXB
