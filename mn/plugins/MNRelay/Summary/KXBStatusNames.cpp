/*
 * Turns a status number into its name through one map for the process, filled from the vocabulary
 * on demand. statusName tests the flag, then takes the lock and tests again, so of several first
 * callers one loads while the others wait and find it done.
 */
#include "KXBStatusNames.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

#include "KXBSummaryKeys.h"
#include "kxb/KXBVocCacheLocal.h"

namespace KXB {

namespace {

constexpr int kNameElement = 1026;

std::atomic<bool> statusNamesLoaded{false};

std::mutex& statusNamesLock() {
  static std::mutex lock;
  return lock;
}

std::map<int, std::string>& statusNames() {
  static std::map<int, std::string> names;
  return names;
}

// 0 with the names added to names; -1 (names as they were) without a vocabulary or its
// category "states" or any parameter in it.
int loadStatusNames(std::map<int, std::string>& names) {
  const KXBVocCacheLocal::VocSP vocabulary = vocCacheLocal()->getVocabulary();
  if (!vocabulary) return -1;
  const std::unique_ptr<KXBVocMapIterator> states = vocabulary->readCategory("states");
  if (!states || states->firstParameter() != 0) return -1;
  // A continue in this loop goes to its condition, so a parameter that cannot be read is skipped
  // and the walk still moves on.
  do {
    std::string id;
    std::string name;
    if (states->getID(id) != 0 || states->getValue(name, kNameElement) != 0) continue;
    names[std::atoi(id.c_str())] = name;  // a later parameter of the same value wins
  } while (states->nextParameter() == 0);
  return 0;
}

}  // namespace

const std::string& statusName(int status) {
  if (!statusNamesLoaded.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(statusNamesLock());
    // The lock already orders this second test, so a relaxed read is enough.
    if (!statusNamesLoaded.load(std::memory_order_relaxed)) {
      if (loadStatusNames(statusNames()) != 0) return unknownKey();
      statusNamesLoaded.store(true, std::memory_order_release);
    }
  }
  const auto& names = statusNames();
  const auto found = names.find(status);
  // Refers into the map, so the name holds until resetStatusNamesForTesting clears it.
  return found == names.end() ? unknownKey() : found->second;
}

void resetStatusNamesForTesting() {
  std::lock_guard<std::mutex> lock(statusNamesLock());
  statusNames().clear();
  statusNamesLoaded.store(false, std::memory_order_release);
}

}  // namespace KXB
