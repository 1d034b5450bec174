// KXBTestCall: one client request through the host's dispatch, as the operator tests make it,
// waited for, with the answer's text and the progress reports that came before it; and the
// element values a test reads out of an answer's text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBMessage.h"
#include "kxb/KXBProgressReport.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBTestReplySink.h"

namespace KXB {

struct KXBTestOutcome {
  KXBAnswerStatus status;
  std::string text;                  // the whole answer
  std::vector<std::string> reports;  // one line each (describeProgress), in order
};

// Sends <body>body</body> as command of operatorId from client and waits for the answer.
inline KXBTestOutcome callOperator(const std::string& operatorId, const std::string& command,
                                   const std::string& body, const KXBClientIdentity& client = {}) {
  KXBMessage message;
  EXPECT_EQ(message.fromText("<body>" + body + "</body>"), 0) << body;
  boost::intrusive_ptr<KXBTestReplySink> sink(new KXBTestReplySink);
  dispatchRequest(makeRequest(operatorId, command, &message), client, sink);
  EXPECT_TRUE(sink->wait());
  KXBTestOutcome outcome{sink->status(), sink->answerText(), {}};
  for (const std::string& text : sink->progressTexts()) {
    KXBMessage report;
    outcome.reports.push_back(report.fromText(text) == 0 ? describeProgress(report) : text);
  }
  return outcome;
}

// The values of every element <_id> in an answer's text, in order (flat values only).
inline std::vector<std::string> elementValues(const std::string& answer, int id) {
  const std::string open = "<_" + std::to_string(id) + ">";
  std::vector<std::string> found;
  for (std::size_t at = answer.find(open); at != std::string::npos; at = answer.find(open, at + 1)) {
    const std::size_t from = at + open.size();
    found.push_back(answer.substr(from, answer.find('<', from) - from));
  }
  return found;
}

// The value of the first element <_id> in an answer's text; empty when there is none.
inline std::string firstElementValue(const std::string& answer, int id) {
  const std::vector<std::string> found = elementValues(answer, id);
  return found.empty() ? std::string() : found.front();
}

}  // namespace KXB
