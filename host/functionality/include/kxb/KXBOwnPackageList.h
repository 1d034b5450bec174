// KXBOwnPackageList: the management node's own package list as the host last told its
// operators (today: the <packages> of its environment in the environment report). Change
// sets tell what changed; this is the whole list, which the package-list monitor makes the
// node's stored deployments equal to when it synchronises the node whole: at its start,
// and after a change set that could not be stored.
//
// Whoever publishes the change sets sets the list in step with them: a change set told
// before a read of the list is part of it, so applying it again after a whole
// synchronisation changes nothing.
//
// local() is the process's list and is never destroyed. Thread-safety: all members are
// thread-safe.
#pragma once

#include <mutex>
#include <optional>

#include "kxb/KXBPackageList.h"

namespace KXB {

class KXBOwnPackageList {
 public:
  static KXBOwnPackageList& local();

  void set(KXBPackageList list);
  // None while no list was ever given: what is stored then is left as it is.
  std::optional<KXBPackageList> get() const;
  void reset();

 private:
  mutable std::mutex mutex_;
  std::optional<KXBPackageList> list_;  // guarded by mutex_
};

}  // namespace KXB
