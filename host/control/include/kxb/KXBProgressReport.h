// The progress frames an operator sends to the client of the request it runs, all with
// the root <progress> (layout in KXBRequestRouter.h), told apart by the "stage" attribute:
//   (none)    a step:       <text>, optional <detail>, <current>, <total>, <note>, <eid>…
//   start     a long command begins: <text> title, optional <detail> subtitle
//   finish    it ended (the answer follows): optional <text>
//   timeout   how long the command may take: <seconds>
// A client that knows no stages still reads every frame as a report with a text.
// Free functions; no shared state (the text mask is the calling thread's own).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kxb/KXBEIDList.h"
#include "kxb/KXBInfo.h"

namespace KXB {

class KXBMessage;

inline constexpr const char* kProgressRootName = "progress";
inline constexpr const char* kProgressStageAttribute = "stage";
inline constexpr const char* kStageStart = "start";
inline constexpr const char* kStageFinish = "finish";
inline constexpr const char* kStageTimeout = "timeout";

// While it lives, every text the calling thread puts into a report (a title, a subtitle, a
// step's text, detail and note, a finish text) passes mask first: a request whose
// credentials its libraries' texts may echo (a node's or smbclient's words) holds one
// around its work, so that no report it sends carries them. Nests: the innermost mask
// holds, and the one before it comes back at its end. Lives on the stack of one thread.
class KXBReportTextMask {
 public:
  using Mask = std::function<std::string(std::string_view)>;
  explicit KXBReportTextMask(Mask mask);
  ~KXBReportTextMask();
  KXBReportTextMask(const KXBReportTextMask&) = delete;
  KXBReportTextMask& operator=(const KXBReportTextMask&) = delete;

 private:
  Mask mask_;
  const Mask* previous_;
};

// A step: current of total (-1: unknown); note and eids may be null.
std::unique_ptr<KXBMessage> makeStepReport(const KXBInfo& info, int current, int total, const char* note,
                                           const KXBEIDList* eids);
std::unique_ptr<KXBMessage> makeStartReport(std::string_view title, std::string_view subtitle);
std::unique_ptr<KXBMessage> makeFinishReport(std::string_view text);
std::unique_ptr<KXBMessage> makeTimeoutReport(int seconds);

// Sends a step with the text alone (position unknown) to the client of the request the
// calling thread runs; nothing outside a request. For layers that have no operator at
// hand (a local library's request context).
void reportToCurrentClient(std::string_view text);

// One line for people: "start: title - subtitle", "progress: text (2/5)", "finish",
// "timeout: 30 s"; a report of another form is given as its text form.
std::string describeProgress(const KXBMessage& report);

}  // namespace KXB
