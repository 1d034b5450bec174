// KXBMsgFactory: makes messages. Every message it returns is owned by the caller
// (release() or delete). Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace KXB {

class KXBMessage;

class KXBMsgFactory {
 public:
  // An empty message (root "message", no children).
  static KXBMessage* createNew();
  // An empty message whose root has the given name.
  static KXBMessage* createNew(const std::string& rootName);
  // A message parsed from its text form; null on malformed text (the last-error text
  // then says where and why).
  static KXBMessage* createFromText(std::string_view text, int flags = 0);
};

}  // namespace KXB
