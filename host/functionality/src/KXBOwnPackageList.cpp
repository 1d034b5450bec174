/*
 * Keeps one process-wide package list behind a mutex. get returns a copy made under the lock, and
 * after a reset it returns an empty optional, which is distinct from a list without packages.
 */
#include "kxb/KXBOwnPackageList.h"

#include <utility>

namespace KXB {

KXBOwnPackageList& KXBOwnPackageList::local() {
  static KXBOwnPackageList* const list = new KXBOwnPackageList;  // never destroyed: read until exit
  return *list;
}

void KXBOwnPackageList::set(KXBPackageList list) {
  std::lock_guard lock(mutex_);
  list_ = std::move(list);
}

std::optional<KXBPackageList> KXBOwnPackageList::get() const {
  std::lock_guard lock(mutex_);
  return list_;
}

void KXBOwnPackageList::reset() {
  std::lock_guard lock(mutex_);
  list_.reset();
}

}  // namespace KXB
