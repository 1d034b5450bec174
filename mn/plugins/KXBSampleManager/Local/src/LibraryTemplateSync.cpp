// The storage's settings and its synchronisation (syncFileShare) of KXBSampleMLocal: the
// virtual-machine templates of the database are rebuilt from the configuration files
// found on the Library Template Storage.
//
// Nothing is removed before the whole storage was listed and read: an unreachable storage
// fails the synchronisation and leaves the templates as they are, and the template of a
// file that could not be read stays. A file only ever adds a template: one that names an
// object the database already holds (a container template, a machine, a node) is left
// out.
#include <map>
#include <set>

#include "LibraryTemplateStorage.h"
#include "SampleStoreClaims.h"
#include "SampleStoreSteps.h"
#include "TemplateRemoval.h"
#include "TemplateStorageLayout.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBConfiguration.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXBShareConnection.h"
#include "kxb/KXNEnv.h"
#include "kxb/Log2.h"
#include "kxb/StringUtils.h"

namespace KXB {
namespace {

using namespace SampleStoreSteps;
namespace Storage = LibraryTemplateStorage;
namespace Layout = TemplateStorageLayout;

// The name of the own node as the environment cache knows it; empty when it does not.
std::string ownNodeName() {
  const std::unique_ptr<KXBEnv> node = envCache()->getEnvCopy(KXBConfiguration::getLocalEID());
  KXBOptionalProperty<std::string> name;
  if (!node || node->getConfig().getName(name) != 0 || !name.isSpecified()) return std::string();
  return name.get();
}

// The id a configuration file's name carries ("<GUID>.kem-conf"); invalid when none.
KXBGUID idOfFile(const std::string& relative) {
  std::string folder, file;
  Layout::splitPath(relative, folder, file);
  const std::string extension = Layout::kConfigExtension;
  KXBGUID id;
  if (file.size() > extension.size()) id.fromString(file.substr(0, file.size() - extension.size()));
  return id;
}

struct FoundFile {
  std::string relative;  // below the storage path
  KXBEnvSample sample;
};

// Undoes the move of a template's folder: the folder gets its name back and the file the
// text it had. A failure is logged only.
void moveBack(KXBShareConnection& share, const std::string& moved, const std::string& folder,
              const std::string& relative, const std::string& text) {
  const std::string why = getErrorMessage();
  if (share.rename(moved, folder) != 0 || share.putFile(relative, text) != 0)
    KXB_LOG2(kLogComponent).put(3, "Failed to rename Library Template files back: \"%s\"", moved.c_str());
  setErrorMessageText(why);
}

}  // namespace

int KXBSampleMLocal::getDefaultShareSettings(std::string& path, std::string& user, std::string& password,
                                             bool& writable) {
  Storage::Settings settings;
  if (Storage::find(settings) != Storage::Lookup::Found) return -1;
  path = settings.path;
  user = settings.user;
  password = settings.password;
  writable = settings.writable;
  return 0;
}

int KXBSampleMLocal::syncFileShare() {
  SampleStoreClaims& claims = SampleStoreClaims::process();
  const SampleStoreClaims::Synchronisation synchronising = claims.claimSynchronisation();
  // A template another request adds, changes or deletes while this runs stays as that
  // request leaves it.
  const auto othersTouched = [&](const KXBGUID& id) { return synchronising.touchedByOthers(id); };
  Storage::Settings settings{m_shareClient};
  switch (Storage::find(settings)) {
    case Storage::Lookup::Found:
      break;
    case Storage::Lookup::NotConfigured:
      // No storage: no machine template has a home.
      TemplateRemoval::removeVmTemplates(*this, othersTouched);
      clearErrorMessage();
      return 0;
    case Storage::Lookup::Unreadable:
      setErrorMessage("Can't read the registered file shares");
      return -1;
  }

  KXBShareConnection share(settings.client);
  if (share.connect(settings.path, settings.user, settings.password) != 0) {
    const std::string why = getErrorMessage();
    const std::string node = ownNodeName();
    if (!node.empty())
      setErrorMessage("Failed to establish connection from \"%s\" to \"%s\": %s", node.c_str(), settings.path.c_str(),
                      why.c_str());
    return -1;
  }
  KXBFileInfoList files;
  if (share.getFileListRecursive(&files, {Layout::kConfigExtension}, KXBShareConnection::Progress()) != 0) return -1;

  // Everything is read before anything is removed. A file that can't be read keeps the
  // template its name names.
  KXBGUIDSet keep;
  std::map<std::string, std::string> contents;  // storage path '\' relative path -> text
  for (const auto& [relative, size] : files) {
    std::string text;
    if (share.getFile(relative, text) == 0)
      contents.emplace(relative, std::move(text));
    else if (const KXBGUID id = idOfFile(relative); id.isValid())
      keep.insert(id);
  }
  TemplateRemoval::removeVmTemplates(*this, [&](const KXBGUID& id) { return keep.count(id) != 0 || othersTouched(id); });

  std::vector<FoundFile> found;
  for (const auto& [relative, text] : contents) {
    const std::string key = settings.path + "\\" + relative;
    FoundFile file{relative, KXBEnvSample()};
    if (Storage::parseSample(text, file.sample) != 0) {
      KXB_LOG2(kLogComponent).put(3, "Failed to read global template config: %s", key.c_str());
      continue;
    }
    KXB_LOG2(kLogComponent).put(3, "Found global template config: %s", key.c_str());
    found.push_back(std::move(file));
  }
  // What the database holds is asked once, before any file is applied: two files of one
  // id are both added.
  std::map<KXBGUID, StoredObject> holders;
  for (const FoundFile& file : found) holders.emplace(file.sample.guid, storedObject(file.sample.guid));

  // How many configuration files each first-level folder holds (by the share's rules:
  // letter case does not count), and the names of the templates left, listed once; each
  // name the loop gives joins them.
  std::map<std::string, int> configsIn;
  for (const auto& [relative, size] : files) {
    std::string folder, last;
    Layout::splitPath(relative, folder, last);
    ++configsIn[toLower(folder)];
  }

  for (FoundFile& file : found) {
    const std::string key = settings.path + "\\" + file.relative;
    KXBEnvSample& sample = file.sample;
    KXBOptionalProperty<std::string> name;
    sample.config->getName(name);
    if (typeOf(*sample.config) != KXN::KXNEnv::type || holders[sample.guid] != StoredObject::None ||
        !Layout::isValidTemplateName(name.get())) {
      KXB_LOG2(kLogComponent).put(3, "Failed to add global template config: %s", key.c_str());
      continue;
    }
    auto config = std::make_shared<KXN::KXNEnvConfig>(KXBVEnvConfig(*sample.config));
    sample.config = config;
    std::string folder, last;
    Layout::splitPath(key, folder, last);
    rebaseDevicePaths(config, folder);

    const SampleStoreClaims::Claim claim = claims.claimTemplates({sample.guid});
    if (othersTouched(sample.guid)) {
      KXB_LOG2(kLogComponent).put(3, "Failed to add global template config: %s", key.c_str());
      continue;
    }
    // A name another template took: a folder at the root holding this one file takes the
    // new name along; a nested folder, or one holding other files too, stays as it is and
    // the template is added under the new name all the same. The name stays reserved
    // until the template's row is written.
    std::string unique;
    const NameReservation reserved = reserveName(name.get(), sample.guid, {}, unique);
    std::string relativeFolder;
    Layout::splitPath(file.relative, relativeFolder, last);
    const bool moves = unique != name.get() && Layout::isValidTemplateName(relativeFolder) &&
                       configsIn[toLower(relativeFolder)] == 1;
    config->setName(unique);
    if (moves) {
      rebaseDevicePaths(config, Layout::templateFolder(settings.path, unique));
      if (share.rename(relativeFolder, unique) != 0) {
        KXB_LOG2(kLogComponent).put(3, "Failed to add global template config: %s", key.c_str());
        continue;
      }
      if (!Storage::storeTemplateConfig(sample, settings)) {
        moveBack(share, unique, relativeFolder, file.relative, contents[file.relative]);
        KXB_LOG2(kLogComponent).put(3, "Failed to add global template config: %s", key.c_str());
        continue;
      }
    }
    if (addNamed(sample, unique, false) != 0) {
      if (moves) moveBack(share, unique, relativeFolder, file.relative, contents[file.relative]);
      KXB_LOG2(kLogComponent).put(3, "Failed to add global template config: %s", key.c_str());
      continue;
    }
    getContextLocal()->freportProgress("Adding template \"%s\"", displayName(sample).c_str());
  }
  clearErrorMessage();
  return 0;
}

}  // namespace KXB
