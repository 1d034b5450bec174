#include "KXBDiskImageSettings.h"

#include <memory>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

KXBDiskImageSettings KXBDiskImageSettings::read(const KXBMessage* configuration) {
  KXBDiskImageSettings settings;
  if (!configuration) return settings;
  const std::unique_ptr<const KXBMessageIterator> root(configuration->getIterator());
  constexpr int kMostSeconds = 0x7fffffff;
  settings.syncTimeout = readDiskImageLibrarySetting(*root, "sync_timeout", kMostSeconds, kDefaultSyncTimeout);
  settings.checkSharesTimeout =
      readDiskImageLibrarySetting(*root, "check_shares_timeout", kMostSeconds, kDefaultCheckSharesTimeout);
  settings.shareClient = KXBShareClientSettings::read(configuration);
  return settings;
}

}  // namespace KXB
