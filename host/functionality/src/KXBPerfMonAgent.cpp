/*
 * Asks a node for its performance history over an interval and hands the decoded samples to the
 * caller. The request carries the interval's bounds and the caller's idea of the current time as
 * 64-bit integers. The answer is decoded into a local object that replaces the caller's only on
 * success.
 */
#include "kxb/KXBPerfMonAgent.h"

#include <cstdint>

#include "kxb/KXBPerfMonHistoryCodec.h"

namespace KXB {

namespace {

class HistoryReader : public KXBMsgReader {
 public:
  explicit HistoryReader(KXBPerfMonBase::HistoricalValues* out) : out_(out) {}
  int read(KXBMessageIterator& answer) override {
    KXBPerfMonBase::HistoricalValues values;
    if (const int rc = readPerfMonHistory(answer, values); rc != 0) return rc;
    if (out_) *out_ = std::move(values);
    return 0;
  }

 private:
  KXBPerfMonBase::HistoricalValues* out_;
};

}  // namespace

int KXBPerfMonAgent::getHistoricalValues(const KXBTimeInterval& interval, std::time_t now, HistoricalValues* out) {
  return sendCommand(
      kHistoryCommand, 0, kOperatorId,
      [&](KXBMessageIterator& body) {
        int rc = body.putValueInt64(static_cast<std::int64_t>(interval.start), "start");
        // Or-ing the codes lets one failed put fail the body even if the later ones succeed.
        rc |= body.putValueInt64(static_cast<std::int64_t>(interval.end), "end");
        rc |= body.putValueInt64(static_cast<std::int64_t>(now), "now");
        return rc;
      },
      std::make_unique<HistoryReader>(out));
}

}  // namespace KXB
