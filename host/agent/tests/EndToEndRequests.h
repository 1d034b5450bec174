// Requests and answers of the management node's settings commands, as the end-to-end tests
// send and read them: one node, its settings as name/value items.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kxb/KXBMessage.h"
#include "kxb/KXBRequestRouter.h"

namespace KXB::EndToEnd {

inline constexpr char kNode[] = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";

inline std::string nodeBody(const std::string& settings = "", const char* node = kNode) {
  return std::string("<body><_1866>") + node + "</_1866>" + settings + "</body>";
}

inline std::string setting(const std::string& name, const std::string& value) {
  return "<_1017><_1010>" + name + "</_1010><_1018>" + value + "</_1018></_1017>";
}

inline std::string requestText(const std::string& operatorId, const std::string& command, const std::string& body) {
  KXBMessage message;
  EXPECT_EQ(message.fromText(body), 0);
  return makeRequest(operatorId, command, &message)->toText();
}

inline KXBAnswerStatus statusOf(const std::string& answerText) {
  KXBMessage answer;
  EXPECT_EQ(answer.fromText(answerText), 0) << answerText;
  return inspectAnswer(answer);
}

}  // namespace KXB::EndToEnd
