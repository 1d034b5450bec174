// The sample store: add, set, del and get of KXBSampleMLocal. Samples are written through
// the mirror's environment updaters and read back by the loaders; a virtual-machine
// sample's folder and configuration file on the Library Template Storage follow every
// change, and a failed step undoes what it did on the share, so the share and the database
// name a template alike.
#include <optional>
#include <vector>

#include "LibraryTemplateStorage.h"
#include "SampleLoaders.h"
#include "SampleStoreClaims.h"
#include "SampleStoreSteps.h"
#include "TemplateStorageLayout.h"
#include "kxb/Debug.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXBShareConnection.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXNEnv.h"
#include "kxb/Log2.h"
#include "kxb/mirror/MirrorObjects.h"

namespace KXB {
namespace {

using namespace SampleStoreSteps;
namespace Storage = LibraryTemplateStorage;
namespace Layout = TemplateStorageLayout;

constexpr const char* kAnonymous = "Anonymous_template";
constexpr const char* kSaveFailed = "Failed to save template on Library Template Storage: %s";

int refuseName(const std::string& name) {
  setErrorMessage("The name \"%s\" can't name a template on Library Template Storage", name.c_str());
  return -1;
}

int saveFailed() {
  const std::string why = getErrorMessage();
  setErrorMessage(kSaveFailed, why.c_str());
  return -1;
}

// The container sample as stored: the sample flag, no container number, the OS template
// in the OS description.
std::shared_ptr<KXG::KXGEnvConfig> containerSample(const KXBEnvConfig& config) {
  auto copy = std::make_shared<KXG::KXGEnvConfig>(KXBVEnvConfig(config));
  copy->setSample(KXBOptionalProperty<bool>(true));
  copy->setVeid(0);
  applyOsTemplate(*copy);
  return copy;
}

std::shared_ptr<KXN::KXNEnvConfig> machineSample(const KXBEnvConfig& config) {
  auto copy = std::make_shared<KXN::KXNEnvConfig>(KXBVEnvConfig(config));
  copy->setTemplate(true);
  return copy;
}

void fillDefaultQoS(KXG::KXGEnvConfig& config) {
  KXBVEnvConfig::QoSSet qoses;
  if (config.getQoSes(qoses) == 0 && qoses.isSpecified()) return;
  KXBOS os;
  KXBOptionalProperty<std::string> architecture;
  if (config.getOS(os) != 0) os = KXBOS();
  if (config.getArchitecture(architecture) != 0) architecture = KXBOptionalProperty<std::string>();
  std::set<KXBQoS> values;
  SampleLoaders::readNodeQoS(values, os.platform.isSpecified() ? os.platform.get() : std::string(),
                             architecture.isSpecified() ? architecture.get() : std::string());
  config.setQoSes(KXBVEnvConfig::QoSSet(values));
}

// The storage's folder of a template moved from one name to another, and moved back when
// a later step fails, so no failure leaves the share and the database apart.
class FolderRename {
 public:
  FolderRename(KXBShareConnection& share, std::string from, std::string to)
      : m_share(share), m_from(std::move(from)), m_to(std::move(to)) {}
  int run() {
    if (m_share.rename(m_from, m_to) != 0) return -1;
    m_done = true;
    return 0;
  }
  void undo() {
    if (!m_done || m_from == m_to) return;
    const std::string why = getErrorMessage();
    if (m_share.rename(m_to, m_from) != 0)
      KXB_LOG2(kLogComponent).put(3, "Failed to rename Library Template files back: \"%s\"", m_to.c_str());
    setErrorMessageText(why);
    m_done = false;
  }

 private:
  KXBShareConnection& m_share;
  std::string m_from;
  std::string m_to;
  bool m_done = false;
};

}  // namespace

int KXBSampleMLocal::add(const KXBEnvSample& sample, KXBGUID*, bool storeOnShare) {
  const SampleStoreClaims::Claim claim = SampleStoreClaims::process().claimTemplates({sample.guid});
  return addUnique(sample, storeOnShare);
}

int KXBSampleMLocal::addUnique(const KXBEnvSample& sample, bool storeOnShare) {
  if (!sample.config) return addNamed(sample, std::string(), storeOnShare);
  KXBOptionalProperty<std::string> given;
  if (sample.config->getName(given) != 0 || !given.isSpecified()) given = std::string(kAnonymous);
  // A name reserved for this very template is its own. The name stays reserved until the
  // row that carries it is written (or the add failed), so no other add takes it meanwhile.
  std::string name;
  std::set<std::string> refused;
  NameReservation reserved = reserveName(given.get(), sample.guid, refused, name);
  // A folder left on the storage with another template's file in it (a del while the
  // storage was not writable, a file the synchronisation could not read) is no free name:
  // sharing it, a later del of either template would remove both files. A folder of
  // images only is the new template's own (the plug-in copies them there first).
  Storage::Settings settings{m_shareClient};
  if (storeOnShare && typeOf(*sample.config) == KXN::KXNEnv::type && Layout::isValidTemplateName(name) &&
      Storage::find(settings) == Storage::Lookup::Found) {
    while (Storage::holdsOtherTemplate(settings, name, sample.guid)) {
      refused.insert(name);
      reserved = NameReservation();
      reserved = reserveName(given.get(), sample.guid, refused, name);
    }
  }
  return addNamed(sample, name, storeOnShare);
}

int KXBSampleMLocal::addNamed(const KXBEnvSample& sample, const std::string& name, bool storeOnShare) {
  if (!sample.config) {
    setErrorMessage("Unknown template type");
    return -1;
  }
  if (!sample.guid.isValid()) {
    setErrorMessage("The template has no id");
    return -1;
  }
  // An id is the sample's own choice, but it may not take over an environment that is
  // no template (a machine, a container, a node).
  switch (storedObject(sample.guid)) {
    case StoredObject::None:
    case StoredObject::Template:
      break;
    case StoredObject::Other:
      setErrorMessage("The template id %s belongs to another object", sample.guid.toString().c_str());
      return -1;
    case StoredObject::Unreadable:
      return -1;
  }

  const KXBEnvTypeName type = typeOf(*sample.config);
  const KXBEID eid(sample.guid);
  std::shared_ptr<KXBVEnvConfig> config;
  std::unique_ptr<KXBEnv> env;
  if (type == KXN::KXNEnv::type) {
    auto vm = machineSample(*sample.config);
    vm->setName(name);
    env = std::make_unique<KXN::KXNEnv>(eid, getPhysicalRootLink(), KXBEnvStatus(), *vm);
    config = vm;
  } else if (type == KXG::KXGEnv::type) {
    storeOnShare = false;  // container samples never go to the storage
    auto ct = containerSample(*sample.config);
    ct->setName(name);
    fillDefaultQoS(*ct);
    env = std::make_unique<KXG::KXGEnv>(eid, getPhysicalRootLink(), KXBEnvStatus(), *ct);
    config = ct;
  } else {
    setErrorMessage("Unknown template type");
    return -1;
  }
  if (refuseUnstorable(*config) != 0) return -1;
  getContextLocal()->freportProgress("Adding template \"%s\"", name.c_str());

  Storage::Settings settings{m_shareClient};
  bool createdFolder = false;
  if (storeOnShare) {
    if (!Layout::isValidTemplateName(name)) return refuseName(name);
    if (Storage::find(settings) != Storage::Lookup::Found) return -1;
    getContextLocal()->freportProgress("Storing template configuration on Library Template Storage");
    if (!Storage::storeTemplateConfig(KXBEnvSample(sample.guid, config), settings, &createdFolder))
      return saveFailed();
  }
  if (insertEnv(*env) != 0) {
    // The next synchronisation would add a template the client was told failed.
    if (storeOnShare) Storage::removeTemplateConfig(settings, name, sample.guid, createdFolder);
    return -1;
  }
  if (type == KXN::KXNEnv::type) updateTemplateStatus(sample);
  return 0;
}

int KXBSampleMLocal::set(const KXBGUID& id, const KXBEnvSample& sample, KXBEnvSample* result, bool storeOnShare) {
  if (!KXB_CHECK(kLogComponent, result != nullptr)) return -1;
  const SampleStoreClaims::Claim claim = SampleStoreClaims::process().claimTemplates({id});
  KXBEnvSampleList stored;
  if (get(&stored, KXBGUIDSet{id}) != 0 || stored.empty()) return -1;
  const KXBEnvSample& old = stored.front();
  const KXBEnvTypeName storedType = typeOf(*old.config);
  const KXBEnvTypeName newType = sample.config ? typeOf(*sample.config) : KXBEnvTypeName();
  const bool isMachine = storedType == KXN::KXNEnv::type;
  if (storedType != newType || (!isMachine && storedType != KXG::KXGEnv::type)) {
    setErrorMessage("Invalid virtual_config type");
    return -1;
  }

  std::shared_ptr<KXBVEnvConfig> config;
  if (isMachine) {
    config = machineSample(*sample.config);
  } else {
    storeOnShare = false;
    config = containerSample(*sample.config);
  }
  if (refuseUnstorable(*config) != 0) return -1;

  // The share's side first; what it did is undone if the database refuses the change.
  Storage::Settings settings{m_shareClient};
  KXBShareConnection share(settings.client);
  std::unique_ptr<FolderRename> rename;
  if (storeOnShare) {
    if (Storage::find(settings) != Storage::Lookup::Found) return -1;
    KXBOptionalProperty<std::string> oldName, newName;
    old.config->getName(oldName);
    config->getName(newName);
    if (!Layout::isValidTemplateName(newName.get())) return refuseName(newName.get());
    if (!Layout::isValidTemplateName(oldName.get())) return refuseName(oldName.get());
    getContextLocal()->freportProgress("Storing template configuration on Library Template Storage");
    if (share.connect(settings.path, settings.user, settings.password) != 0) return -1;
    rename = std::make_unique<FolderRename>(share, oldName.get(), newName.get());
    if (rename->run() != 0) return -1;
    rebaseDevicePaths(std::static_pointer_cast<KXN::KXNEnvConfig>(config),
                      Layout::templateFolder(settings.path, newName.get()));
    if (!Storage::storeTemplateConfig(KXBEnvSample(id, config), settings)) {
      saveFailed();
      rename->undo();
      return -1;
    }
  }

  const KXBEID eid(id);
  std::unique_ptr<KXBEnv> env;
  if (isMachine)
    env = std::make_unique<KXN::KXNEnv>(eid, getPhysicalRootLink(), KXBEnvStatus(), KXN::KXNEnvConfig(*config));
  else
    env = std::make_unique<KXG::KXGEnv>(eid, getPhysicalRootLink(), KXBEnvStatus(), KXG::KXGEnvConfig(*config));
  if (updateEnv(*env) != 0) {
    if (rename) {
      // The file under the old name holds the old template again.
      rename->undo();
      const std::string why = getErrorMessage();
      if (!Storage::storeTemplateConfig(old, settings))
        KXB_LOG2(kLogComponent).put(3, "Failed to restore Library Template files: \"%s\"", displayName(old).c_str());
      setErrorMessageText(why);
    }
    return -1;
  }

  KXBEnvSampleList readBack;
  if (get(&readBack, KXBGUIDSet{id}) != 0 || readBack.empty()) return -1;
  *result = readBack.front();
  if (isMachine) updateTemplateStatus(*result);
  return 0;
}

int KXBSampleMLocal::del(const KXBGUIDSet& ids) {
  const SampleStoreClaims::Claim claim = SampleStoreClaims::process().claimTemplates(ids);
  KXBEnvSampleList samples;
  if (get(&samples, ids) != 0) return -1;

  Storage::Settings settings{m_shareClient};
  KXBShareConnection share(settings.client);
  bool usable = false;
  if (Storage::find(settings) == Storage::Lookup::Found) {
    usable = share.connect(settings.path, settings.user, settings.password) == 0 && settings.writable;
    if (!usable) KXB_LOG2(kLogComponent).put(3, "Failed to connect to \"%s\"", settings.path.c_str());
  }

  std::string failed;
  for (const KXBEnvSample& sample : samples) {
    const std::string name = displayName(sample);
    getContextLocal()->freportProgress("Deleting template \"%s\"", name.c_str());
    if (removeBaseObject(KXBEID(sample.guid)) != 0) {
      // The files stay with a template the database still holds.
      failed += name + " ";
      continue;
    }
    if (!usable || typeOf(*sample.config) != KXN::KXNEnv::type) continue;
    getContextLocal()->freportProgress("Deleting template files from Library Template Storage");
    if (!Layout::isValidTemplateName(name) || share.remove(name) != 0)
      KXB_LOG2(kLogComponent).put(3, "Failed to delete Library Template files: \"%s\"", name.c_str());
  }
  if (failed.empty()) return 0;
  setErrorMessageText(failed);
  return -1;
}

int KXBSampleMLocal::get(KXBEnvSampleList* samples, const KXBGUIDSet& ids) {
  if (!KXB_CHECK(kLogComponent, samples != nullptr)) return -1;
  samples->clear();
  // A read that finds nothing is no failure: the caller's text stays.
  const std::string before = getErrorMessage();
  // Listing every template goes on past one that cannot be read; asking for it by id
  // does not.
  const bool listing = ids.empty();
  // One read-only transaction that every loader joins: the listing reads one snapshot on
  // one connection, and ends without a commit.
  std::optional<KXBRdbmsTran> snapshot;
  try {
    snapshot.emplace();
  } catch (const AException& e) {
    onRdbmsError(e);
    setErrorMessage("Can't read the list of templates");
    return -1;
  }
  std::vector<SampleLoaders::ListedTemplate> listed;
  if (SampleLoaders::loadTemplateList(listed, ids) != 0) {
    setErrorMessage("Can't read the list of templates");
    return -1;
  }
  Storage::Settings settings{m_shareClient};
  std::optional<bool> storage;  // looked up at the first machine sample
  for (SampleLoaders::ListedTemplate& t : listed) {
    using Kind = SampleLoaders::ListedTemplate::Kind;
    if (t.result != 0) {
      const char* unreadable =
          t.kind == Kind::VirtualMachine ? "Can't read Hemiradix template" : "Can't read Taluvenco template";
      if (!listing) {
        setErrorMessage("%s", unreadable);
        return -1;
      }
      KXB_LOG2(kLogComponent).put(3, "%s: %s", unreadable, t.id.toString().c_str());
      continue;
    }
    KXBEnvSample& sample = t.sample;
    if (!sample.config) continue;
    if (!t.name.empty()) sample.config->setName(t.name);
    if (!t.description.empty()) sample.config->setDescription(t.description);
    sample.config->setBaseSampleId(t.id);
    if (typeOf(*sample.config) == KXN::KXNEnv::type) {
      if (!storage) storage = Storage::find(settings) == Storage::Lookup::Found;
      if (*storage) Storage::dropStorageCredentials(*sample.config, settings);
    }
    samples->push_back(std::move(sample));
  }
  setErrorMessageText(before);
  return 0;
}

}  // namespace KXB
