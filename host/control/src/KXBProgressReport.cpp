/*
 * Builds the progress messages a client gets while its request runs, and turns such a message back
 * into one line of text. The builders share newReport() for the root element and its stage
 * attribute; a step report carries no stage, and describeProgress() knows it by that. Texts go in
 * through putText(), which applies the mask in force on the current thread, while numbers go in as
 * they are.
 */
#include "kxb/KXBProgressReport.h"

#include <cstdint>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBPendingRequest.h"

namespace KXB {

namespace {

// Points into the KXBReportTextMask that set it, so that object has to stay in place while its
// mask is in force.
thread_local const KXBReportTextMask::Mask* tReportTextMask = nullptr;

std::unique_ptr<KXBMessage> newReport(const char* stage) {
  auto report = std::make_unique<KXBMessage>(kProgressRootName);
  if (stage) KXBMessageIterator(*report).setAttribute(kProgressStageAttribute, stage);
  return report;
}

void putText(KXBMessageIterator& it, std::string_view text, const char* name) {
  it.putValue(tReportTextMask ? (*tReportTextMask)(text) : std::string(text), std::string(name));
}

}  // namespace

// An empty mask leaves the outer one in force, so a nested scope with nothing to hide does not
// uncover texts the outer scope masks.
KXBReportTextMask::KXBReportTextMask(Mask mask) : mask_(std::move(mask)), previous_(tReportTextMask) {
  if (mask_) tReportTextMask = &mask_;
}

KXBReportTextMask::~KXBReportTextMask() { tReportTextMask = previous_; }

// The text element is written even when empty; detail and note are left out then. Each entry of
// eids gets its own element, and a null list adds none. A current of -1 means there is no count to
// show.
std::unique_ptr<KXBMessage> makeStepReport(const KXBInfo& info, int current, int total, const char* note,
                                           const KXBEIDList* eids) {
  auto report = newReport(nullptr);
  KXBMessageIterator it(*report);
  putText(it, info.text, "text");
  if (!info.detail.empty()) putText(it, info.detail, "detail");
  it.putValueInt(current, std::string("current"));
  it.putValueInt(total, std::string("total"));
  if (note && *note) putText(it, note, "note");
  if (eids) {
    for (const KXBEID& eid : *eids) putText(it, eid.toString(), "eid");
  }
  return report;
}

std::unique_ptr<KXBMessage> makeStartReport(std::string_view title, std::string_view subtitle) {
  auto report = newReport(kStageStart);
  KXBMessageIterator it(*report);
  putText(it, title, "text");
  if (!subtitle.empty()) putText(it, subtitle, "detail");
  return report;
}

std::unique_ptr<KXBMessage> makeFinishReport(std::string_view text) {
  auto report = newReport(kStageFinish);
  if (!text.empty()) {
    KXBMessageIterator it(*report);
    putText(it, text, "text");
  }
  return report;
}

std::unique_ptr<KXBMessage> makeTimeoutReport(int seconds) {
  auto report = newReport(kStageTimeout);
  KXBMessageIterator(*report).putValueInt(seconds, std::string("seconds"));
  return report;
}

// Outside a request scope this does nothing, so code that also runs without a client may call it.
void reportToCurrentClient(std::string_view text) {
  KXBPendingRequest* request = currentRequest();
  if (!request) return;
  request->progress(*makeStepReport(KXBInfo(std::string(text), "", true), -1, -1, nullptr, nullptr));
}

std::string describeProgress(const KXBMessage& report) {
  if (report.getRootName() != kProgressRootName) return report.toText();
  const std::unique_ptr<const KXBMessageIterator> it(report.getIterator());
  std::string stage, text, detail;
  it->getAttribute(kProgressStageAttribute, stage);
  it->getValue(text, std::string("text"));
  it->getValue(detail, std::string("detail"));
  std::string line;
  if (stage == kStageTimeout) {
    std::int32_t seconds = 0;
    it->getValueInt(seconds, std::string("seconds"));
    return "timeout: " + std::to_string(seconds) + " s";
  }
  if (stage == kStageStart) {
    line = "start";
  } else if (stage == kStageFinish) {
    line = "finish";
  } else if (stage.empty()) {
    line = "progress";
  } else {
    return report.toText();
  }
  if (!text.empty()) line += ": " + text;
  if (!detail.empty()) line += " - " + detail;
  std::int32_t current = -1, total = -1;
  if (it->getValueInt(current, std::string("current")) == 0 && it->getValueInt(total, std::string("total")) == 0 &&
      current >= 0) {
    line += " (" + std::to_string(current) + (total >= 0 ? "/" + std::to_string(total) : std::string()) + ")";
  }
  return line;
}

}  // namespace KXB
