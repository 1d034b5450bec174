// KXBPackageListModificationData: the event of a change of a node's package list.
#pragma once

#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBPackageList.h"

namespace KXB {

class KXBMessage;

struct KXBPackageListModificationData {
  enum Action { Add = 0, Remove = 1, Update = 2 };

  // As an event: the subscription, the element name of each change set in the event list
  // and the type name it is marked with (read by its parser registry).
  static const std::string subscriptionName;
  static const std::string eventTag;
  static constexpr const char* kTypeName = "package_list_modification";

  // The event message of this one change set as the host publishes it on subscriptionName,
  // with its container-template packages (the only ones a change set is read for); 0 on
  // success.
  static int writeMessage(KXBMessage& message, const KXBPackageListModificationData& change);

  int action = Add;
  KXBEID node;                // the node whose list changed
  KXBPackageList packages;    // the packages added, removed or updated
};

}  // namespace KXB
