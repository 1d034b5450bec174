// Unique names, name reservations, clone and device path rebasing of KXBSampleMLocal.
#include <map>
#include <mutex>

#include "SampleLoaders.h"
#include "SampleStoreClaims.h"
#include "SampleStoreSteps.h"
#include "TemplateStorageLayout.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/StringUtils.h"

namespace KXB {
namespace {

// The names held for templates not stored yet, lowered as the share compares them, with
// the template each is held for. Its mutex also orders every choice of a unique name: the
// choice reads the stored names and reserves under it, so two requests never pick one
// name. No child process or node runs under it; a reservation ends wherever its holder
// drops it.
struct Reservations {
  std::mutex mutex;
  std::map<std::string, KXBGUID> owners;  // guarded by mutex
};

Reservations& reservations() {
  static Reservations held;
  return held;
}

void releaseName(const std::string& name) {
  if (name.empty()) return;
  Reservations& held = reservations();
  const std::lock_guard<std::mutex> lock(held.mutex);
  held.owners.erase(toLower(name));
}

// The names of every stored template and every reserved name but those held for owner,
// as a unique name is compared with them.
// REQUIRES: reservations().mutex held.
std::set<std::string> takenNamesLocked(const Reservations& held, const KXBGUID& owner) {
  // Unique among every template, whatever its kind or letter case: a machine template's
  // name is its folder on the share, where "Base" and "base" are one folder.
  // The names alone: a whole template is devices, tables and a storage lookup.
  std::set<std::string> names;
  if (SampleLoaders::loadTemplateNames(names) != 0) {
    names.clear();
    setErrorMessage("Can't read the list of templates");
  }
  for (const auto& [name, holder] : held.owners)
    if (!owner.isValid() || holder != owner) names.insert(name);
  return names;
}

}  // namespace

KXBSampleMLocal::NameReservation::NameReservation(NameReservation&& other) noexcept
    : m_name(std::exchange(other.m_name, std::string())) {}

KXBSampleMLocal::NameReservation& KXBSampleMLocal::NameReservation::operator=(NameReservation&& other) noexcept {
  if (this != &other) {
    releaseName(m_name);
    m_name = std::exchange(other.m_name, std::string());
  }
  return *this;
}

KXBSampleMLocal::NameReservation::~NameReservation() { releaseName(m_name); }

std::string KXBSampleMLocal::getUniqueName(const std::string& name) {
  Reservations& held = reservations();
  const std::lock_guard<std::mutex> lock(held.mutex);
  return TemplateStorageLayout::makeUniqueTemplateName(takenNamesLocked(held, KXBGUID()), name);
}

KXBSampleMLocal::NameReservation KXBSampleMLocal::reserveUniqueName(const std::string& name, const KXBGUID& id) {
  std::string chosen;
  NameReservation reserved = reserveName(name, id, {}, chosen);
  // The caller holds the name for id already: this one is a second handle on it.
  return reserved.name().empty() ? NameReservation(chosen) : std::move(reserved);
}

KXBSampleMLocal::NameReservation KXBSampleMLocal::reserveName(const std::string& given, const KXBGUID& id,
                                                             const std::set<std::string>& refused,
                                                             std::string& chosen) {
  Reservations& held = reservations();
  const std::lock_guard<std::mutex> lock(held.mutex);
  std::set<std::string> names = takenNamesLocked(held, id);
  names.insert(refused.begin(), refused.end());
  chosen = TemplateStorageLayout::makeUniqueTemplateName(names, given);
  // A name held for this very template already stays its holder's to release.
  const auto [at, added] = held.owners.emplace(toLower(chosen), id);
  if (!added) return NameReservation();
  return NameReservation(chosen);
}

int KXBSampleMLocal::clone(const KXBGUID& id, KXBGUID* newId) {
  const SampleStoreClaims::Claim source = SampleStoreClaims::process().claimTemplates({id});
  KXBEnvSampleList samples;
  if (get(&samples, KXBGUIDSet{id}) != 0 || samples.empty()) return -1;
  // The listed configuration is this call's own: it is changed in place.
  KXBEnvSample copy = samples.front();
  KXBOptionalProperty<std::string> name;
  // A copy of a template without a name is named as add names one: an empty name can't
  // be a folder on the storage. A named one keeps its name for addUnique to make unique.
  if (copy.config->getName(name) != 0 || name.get().empty())
    copy.config->setName(KXBOptionalProperty<std::string>());
  if (copy.guid.generate() != 0) {
    setErrorMessage("Can't make a template id");
    return -1;
  }
  if (newId != nullptr) *newId = copy.guid;
  const SampleStoreClaims::Claim made = SampleStoreClaims::process().claimTemplates({copy.guid});
  return addUnique(copy, true);
}

int KXBSampleMLocal::rebaseDevicePaths(const std::shared_ptr<KXN::KXNEnvConfig>& config, const std::string& directory) {
  if (!config) return -1;
  KXBOptionalProperty<KXN::KXNVMDeviceList> devices;
  if (config->getDevices(devices) != 0 || !devices.isSpecified()) return -1;
  for (KXN::KXNVMDeviceSP& device : devices.get()) {
    if (!device || device->deviceType != 10 || !device->imagePath.isSpecified() || device->imagePath.get().empty())
      continue;
    std::string folder, file;
    TemplateStorageLayout::splitPath(device->imagePath.get(), folder, file);
    // Lists share their devices: change a copy.
    KXN::KXNVMDeviceSP moved = device->clone();
    moved->imagePath = directory + "\\" + file;
    device = moved;
  }
  config->setDevices(devices);
  return 0;
}

}  // namespace KXB
