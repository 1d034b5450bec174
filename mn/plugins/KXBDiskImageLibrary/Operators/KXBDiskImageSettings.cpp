#include "KXBDiskImageSettings.h"

#include <cstdint>
#include <memory>
#include <string>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBShareConnection.h"
#include "kxb/Log2.h"

namespace KXB {

namespace {

constexpr const char* kSection = "/data/disk_image_library/configuration/";

// The key's value when it is there and lies in [1, most]; otherwise the fallback.
int readSetting(const KXBMessageIterator& root, const char* key, int most, int fallback) {
  const std::string path = std::string(kSection) + key;
  std::string text;
  if (root.getValue(text, path) != 0) return fallback;  // absent
  std::int32_t value = 0;
  if (root.getValueInt(value, path) != 0 || value <= 0 || value > most) {
    KXB_LOG2("KXBDiskImageLibrary")
        .put(1, "[%s] refused the setting '%s': not a whole number from 1 to %d; %d is used", "readSetting",
             path.c_str(), most, fallback);
    return fallback;
  }
  return value;
}

}  // namespace

KXBDiskImageSettings KXBDiskImageSettings::read(const KXBMessage* configuration) {
  KXBDiskImageSettings settings;
  if (!configuration) return settings;
  const std::unique_ptr<const KXBMessageIterator> root(configuration->getIterator());
  constexpr int kMostSeconds = 0x7fffffff;
  settings.syncTimeout = readSetting(*root, "sync_timeout", kMostSeconds, kDefaultSyncTimeout);
  settings.checkSharesTimeout = readSetting(*root, "check_shares_timeout", kMostSeconds, kDefaultCheckSharesTimeout);
  settings.smbPort = readSetting(*root, "smb_port", 65535, 0);
  return settings;
}

void KXBDiskImageSettings::applySmbPort() const {
  if (smbPort > 0) KXBShareConnection::setClientPort(smbPort);
}

}  // namespace KXB
