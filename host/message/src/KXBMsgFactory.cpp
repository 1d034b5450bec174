/*
 * Creates messages on the heap, which the caller must delete; text that can't be parsed gives
 * null, and the message begun for it is freed.
 */
#include "kxb/KXBMsgFactory.h"

#include <memory>

#include "kxb/KXBMessage.h"

namespace KXB {

KXBMessage* KXBMsgFactory::createNew() { return new KXBMessage(); }

KXBMessage* KXBMsgFactory::createNew(const std::string& rootName) { return new KXBMessage(rootName); }

KXBMessage* KXBMsgFactory::createFromText(std::string_view text, int flags) {
  auto message = std::make_unique<KXBMessage>();
  if (message->fromText(text, flags) != 0) return nullptr;
  return message.release();
}

}  // namespace KXB
