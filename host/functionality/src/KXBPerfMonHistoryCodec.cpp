/*
 * Both directions of the message form of a performance history: one history element with a sample
 * child per entry, which holds an eid, a start, an end and one v child per value. Writer and
 * reader must stay in step, since the reader insists on exactly kValues values in a sample.
 * Reading is all or nothing: a bad sample empties the result and returns -1, while a history
 * without samples is valid.
 */
#include "kxb/KXBPerfMonHistoryCodec.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

namespace {

constexpr const char* kHistory = "history";
constexpr const char* kSample = "sample";
constexpr const char* kValue = "v";

// Seventeen significant digits bring a double back unchanged from text. The longest results, such
// as -1.7976931348623157e+308, take 24 characters and a terminator, so 32 are enough.
int putDouble(KXBMessageIterator& it, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  // Repeated children: a named put would overwrite the first one.
  if (it.addChild(kValue) != 0) return 1;
  const int rc = it.putValue(text);
  it.leaveElement();
  return rc;
}

bool readDouble(const KXBMessageIterator& it, double& value) {
  std::string text;
  if (it.getValue(text) != 0 || text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The whole text has to be a number: "1.5x" stops at the x and is refused.
  return end == text.c_str() + text.size();
}

// The sample under the cursor; the cursor stays on it.
bool readSample(const KXBMessageIterator& it, KXBEID& eid, KXBPerfMonHistoricalValue& sample) {
  std::string id;
  std::int64_t start = 0;
  std::int64_t end = 0;
  if (it.getValue(id, "eid") != 0 || !eid.fromString(id)) return false;
  if (it.getValueInt64(start, "start") != 0 || it.getValueInt64(end, "end") != 0) return false;
  sample.start = start;
  sample.end = end;
  if (it.firstChild(kValue) != 0) return false;
  std::size_t n = 0;
  bool ok = true;
  do {
    // The bound is tested before the value is stored, so a surplus v child ends the loop as a
    // failure and nothing is written past the array. Too few children are caught by the count
    // below.
    ok = n < KXBPerfMonHistoricalValue::kValues && readDouble(it, sample.values[n]);
    ++n;
  } while (ok && it.nextSibling(kValue) == 0);
  it.leaveElement();
  if (!ok || n != KXBPerfMonHistoricalValue::kValues) return false;
  // strtod also takes "nan" and "inf" and overflows to infinity: values no database column
  // holds, which would fail the write of the node's whole answer later.
  for (const double v : sample.values) {
    if (!std::isfinite(v)) {
      setErrorMessageText("the sample of " + id + " holds a value that is not a finite number");
      return false;
    }
  }
  return true;
}

}  // namespace

// Returns 1 at the first failure, with the samples written so far still in the answer.
int writePerfMonHistory(KXBMessageIterator& answer, const KXBPerfMonBase::HistoricalValues& values) {
  KXBMessageIterator it(answer);
  if (it.addChild(kHistory) != 0) return 1;
  for (const auto& [eid, sample] : values) {
    if (it.addChild(kSample) != 0) return 1;
    int rc = it.putValue(eid.toString(), "eid");
    rc |= it.putValueInt64(sample.start, "start");
    rc |= it.putValueInt64(sample.end, "end");
    for (const double v : sample.values) rc |= putDouble(it, v);
    if (rc != 0) return 1;
    it.leaveElement();
  }
  return 0;
}

int readPerfMonHistory(const KXBMessageIterator& answer, KXBPerfMonBase::HistoricalValues& values) {
  values.clear();
  KXBMessageIterator it(answer);
  if (it.seek(kHistory) != 0) return -1;
  if (it.firstChild(kSample) != 0) return 0;  // no samples: an empty history
  do {
    KXBEID eid;
    KXBPerfMonHistoricalValue sample;
    if (!readSample(it, eid, sample)) {
      values.clear();
      return -1;
    }
    values.emplace(eid, sample);
  } while (it.nextSibling(kSample) == 0);
  return 0;
}

}  // namespace KXB
