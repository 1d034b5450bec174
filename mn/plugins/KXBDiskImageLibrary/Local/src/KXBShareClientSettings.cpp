/*
 * Reads the share client's settings from a configuration message and replaces a missing or
 * unusable value with its fallback. A null configuration leaves the settings at their defaults.
 */
#include "kxb/KXBShareClientSettings.h"

#include <cstdint>
#include <memory>
#include <string>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/Log2.h"

namespace KXB {

namespace {
constexpr const char* kSection = "/data/disk_image_library/configuration/";
}

// An absent setting falls back silently, while one out of range is also logged. With most 65535, a
// port of 70000 or 0 is refused. The fallback 0 lies outside the accepted range, so it can't be
// mistaken for a configured port.
int readDiskImageLibrarySetting(const KXBMessageIterator& root, const char* key, int most, int fallback) {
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

KXBShareClientSettings KXBShareClientSettings::read(const KXBMessage* configuration) {
  KXBShareClientSettings settings;
  if (!configuration) return settings;
  const std::unique_ptr<const KXBMessageIterator> root(configuration->getIterator());
  settings.port = readDiskImageLibrarySetting(*root, "smb_port", 65535, 0);
  return settings;
}

}  // namespace KXB
