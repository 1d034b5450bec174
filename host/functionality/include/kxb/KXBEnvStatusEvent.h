// KXBEnvStatusEvent: an environment changed its status: the environment, its parent (invalid
// for a node), the new and the old status. Events come on the subscription
// subscriptionName, each as an element of type name kTypeName (see KXBEventData).
// Reader reads the element it stands on; write adds one as a child of the iterator's
// element (what the host publishes and tests feed).
#pragma once

#include <string>

#include "kxb/KXBEnvStatus.h"
#include "kxb/KXBEventData.h"
#include "kxb/KXBGUID.h"

namespace KXB {

class KXBMessage;
class KXBMessageIterator;

class KXBEnvStatusEvent : public KXBEventData {
 public:
  static const std::string subscriptionName;
  static constexpr const char* kTypeName = "env_status_event";

  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBEnvStatusEvent& event) const;
  };
  // Adds <tag type="env_status_event">…</tag> under the current element; 0 on success.
  static int write(KXBMessageIterator& it, const KXBEnvStatusEvent& event, int tag = eventTag);
  // The event message of this one event as the host publishes it on subscriptionName (the
  // event list with the event logged in it); 0 on success.
  static int writeMessage(KXBMessage& message, const KXBEnvStatusEvent& event);

  KXBEID eid;
  KXBEID parent;  // invalid: the environment has no parent
  KXBEnvStatus newStatus;
  KXBEnvStatus oldStatus;
};

}  // namespace KXB
