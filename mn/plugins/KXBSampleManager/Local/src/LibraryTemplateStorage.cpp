/*
 * Locates the storage share and moves template configurations between samples in memory and files
 * on it. Operations on the share work from a Settings that find filled, and each opens its own
 * connection with those credentials. Storing runs a copy of the configuration through
 * dropStorageCredentials and renderSample before the file is written; parseSample is the way back.
 * Failures are reported through the return value and the last-error text, so helpers that must not
 * disturb that text save it first and restore it at the end.
 */
#include "LibraryTemplateStorage.h"

#include <memory>

#include "SampleStoreSteps.h"
#include "TemplateStorageLayout.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBMsgFactory.h"
#include "kxb/KXBSecretMask.h"
#include "kxb/KXBShareConnection.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/KXNShareConnection.h"
#include "kxb/Log2.h"
#include "kxb/StringUtils.h"

namespace KXB::LibraryTemplateStorage {
namespace {

constexpr const char* kNotConfigured = "Library Template Storage is not configured";

// Both failures carry the same text, so a caller that must tell them apart goes by the returned
// Lookup, as syncFileShare does.
Lookup notFound(Lookup why) {
  setErrorMessage("%s", kNotConfigured);
  return why;
}

}  // namespace

Lookup find(Settings& settings) {
  KXBDiskImageLibraryLocal library{KXBAccessProviderSP()};
  KXBFileShareIDList ids;
  if (library.listFileShares(&ids) != 0) return notFound(Lookup::Unreadable);
  for (const KXBGUID& id : ids) {
    KXBFileShare share;
    if (const int rc = library.getFileShare(&share, id); rc != 0) {
      // A share removed since the list was read is simply not there; any other failure
      // leaves open whether it was the storage.
      if (rc == KXBDiskImageLibraryLocal::kNoFileShare) continue;
      return notFound(Lookup::Unreadable);
    }
    // A share without specified flags or path is passed over, so a match always has a path to
    // connect to.
    if (!share.flags.isSpecified() || (share.flags.get() & FileShareTemplateStorage) == 0 || !share.path.isSpecified())
      continue;
    settings.path = share.path.get();
    settings.user = share.user.isSpecified() ? share.user.get() : std::string();
    settings.password = share.password.isSpecified() ? share.password.get() : std::string();
    // A status that is unspecified, or neither online nor unavailable, leaves both writable and
    // down false.
    settings.writable = share.status.isSpecified() && share.status.get() == FileShareOnline;
    settings.down = share.status.isSpecified() && share.status.get() == FileShareUnavailable;
    return Lookup::Found;
  }
  return notFound(Lookup::NotConfigured);
}

bool measureFile(const std::string& path, const Settings& settings, long long& size) {
  // This check comes before any connection, because connecting hands over the storage's user and
  // password.
  if (!TemplateStorageLayout::liesInStorage(path, settings.path)) {
    setErrorMessage("The image \"%s\" is not on Library Template Storage", path.c_str());
    return false;
  }
  std::string folder, file;
  TemplateStorageLayout::splitPath(path, folder, file);
  // The connection goes to the image's own folder, so a listed name equals the bare file name only
  // for a file directly in it.
  KXBShareConnection share(settings.client);
  KXBFileInfoList files;
  if (share.connect(folder, settings.user, settings.password) != 0 ||
      share.getFileListRecursive(&files, {file}, KXBShareConnection::Progress()) != 0)
    return false;
  // The mask also matches longer names that end alike: take the file itself only.
  for (const auto& [name, bytes] : files)
    if (compareNoCase(name, file) == 0) {
      size = bytes;
      return true;
    }
  setErrorMessage("The image \"%s\" is missing", path.c_str());
  return false;
}

// For a device whose image lies in the storage, any share user or password goes, whatever its
// value. Elsewhere they go only if they match the storage's. With storage user "lib" and password
// "p", an outside device with "p" and no user loses both, while one with "p" and user "bob" keeps
// them.
bool dropStorageCredentials(KXBEnvConfig& config, const Settings& settings) {
  KXN::KXNEnvConfig vm{KXBVEnvConfig(config)};
  KXBOptionalProperty<KXN::KXNVMDeviceList> devices;
  if (vm.getDevices(devices) != 0 || !devices.isSpecified()) return false;
  bool dropped = false;
  for (KXN::KXNVMDeviceSP& device : devices.get()) {
    if (!device) continue;
    const bool inStorage = device->imagePath.isSpecified() &&
                           TemplateStorageLayout::liesInStorage(device->imagePath.get(), settings.path);
    // An empty storage password matches nothing; without that test, a device with a specified but
    // empty password would count as holding the storage's.
    const bool storagePassword = device->sharePassword.isSpecified() && !settings.password.empty() &&
                                 device->sharePassword.get() == settings.password &&
                                 (!device->shareUser.isSpecified() || device->shareUser.get() == settings.user);
    const bool location = inStorage && device->imageLocation.isSpecified() && KXN::KXNShareConnection::isSambaPath(device->imageLocation.get());
    const bool credentials = inStorage && (device->shareUser.isSpecified() || device->sharePassword.isSpecified());
    if (!storagePassword && !location && !credentials) continue;
    // Lists share their devices: change a copy.
    KXN::KXNVMDeviceSP copy = device->clone();
    copy->shareUser = KXBOptionalProperty<std::string>();
    copy->sharePassword = KXBOptionalProperty<std::string>();
    if (location) copy->imageLocation = KXBOptionalProperty<std::string>();
    device = copy;
    dropped = true;
  }
  // The caller's configuration is written only when a device changed; until then the edits live in
  // the local device list.
  if (dropped) {
    vm.setDevices(devices);
    config = vm;
  }
  return dropped;
}

// The sample comes back as it was, still sharing its configuration, when there is nothing to drop;
// only a changed one gets a new configuration.
KXBEnvSample withoutStorageCredentials(const KXBEnvSample& sample, const Settings& settings) {
  if (!sample.config) return sample;
  KXBEnvConfig config(*sample.config);
  if (!dropStorageCredentials(config, settings)) return sample;
  // Only a virtual machine's devices carry them.
  return KXBEnvSample(sample.guid, std::make_shared<KXN::KXNEnvConfig>(KXBVEnvConfig(config)));
}

// Without a storage, the mask is still applied, just without the storage's password added.
std::string maskCredentials(const std::string& text) {
  const std::string why = getErrorMessage();
  Settings settings;
  KXBSecretMask mask;
  if (find(settings) == Lookup::Found) mask.addAnywhere(settings.password);
  setErrorMessageText(why);
  return mask.apply(text);
}

KXBEnvSample withoutStorageCredentials(const KXBEnvSample& sample) {
  const std::string why = getErrorMessage();
  Settings settings;
  const bool found = find(settings) == Lookup::Found;
  setErrorMessageText(why);
  return found ? withoutStorageCredentials(sample, settings) : sample;
}

int renderSample(const KXBEnvSample& sample, std::string& text) {
  const std::unique_ptr<KXBMessage> message(KXBMsgFactory::createNew());
  const std::unique_ptr<KXBMessageIterator> root(message->getIterator());
  if (root->putObj(sample, KXBEnvSample::kElement) != 0) {
    setErrorMessage("Can't write the template into its configuration file");
    return -1;
  }
  std::string out;
  if (message->toText(out, KXBMessage::TextIndent) != 0 || out.empty()) return -1;
  // The caller's text is replaced only on success; a failed rendering leaves it untouched.
  text.swap(out);
  return 0;
}

int parseSample(const std::string& text, KXBEnvSample& sample) {
  const std::unique_ptr<KXBMessage> message(KXBMsgFactory::createFromText(text));
  if (!message) return -1;
  const std::unique_ptr<const KXBMessageIterator> root(std::as_const(*message).getIterator());
  KXBEnvSample read;
  // A sample without a configuration is refused here, so callers may dereference config after a
  // return of 0, as syncFileShare does.
  if (root->getObj(read, KXBEnvSample::kElement) != 0 || !read.config) {
    setErrorMessage("The file holds no template");
    return -1;
  }
  sample = read;
  return 0;
}

bool storeTemplateConfig(const KXBEnvSample& sample, const Settings& settings, bool* createdFolder) {
  if (createdFolder != nullptr) *createdFolder = false;
  if (!sample.config) {
    setErrorMessage("The template has no configuration");
    return false;
  }
  KXBOptionalProperty<std::string> name;
  // The name becomes a folder on the share, so it is checked before anything there is touched.
  if (sample.config->getName(name) != 0 || !TemplateStorageLayout::isValidTemplateName(name.get())) {
    setErrorMessage("The template's name can't be a directory name");
    return false;
  }
  KXBShareConnection share(settings.client);
  if (share.connect(settings.path, settings.user, settings.password) != 0) return false;
  // Only the share's answer that the name is not there makes the folder: a listing that
  // failed otherwise (a share too slow to answer in time) fails the store.
  bool there = false;
  if (share.findEntry(&there, name.get()) != 0) return false;
  if (!there) {
    if (share.createDir(name.get()) != 0) return false;
    // Set before the file is written, so that if putFile fails the caller still learns there is a
    // new folder to undo.
    if (createdFolder != nullptr) *createdFolder = true;
  }
  // Credentials are dropped from a copy; the caller's sample keeps its own.
  auto config = std::make_shared<KXN::KXNEnvConfig>(KXBVEnvConfig(*sample.config));
  dropStorageCredentials(*config, settings);
  std::string text;
  if (renderSample(KXBEnvSample(sample.guid, config), text) != 0) return false;
  return share.putFile(TemplateStorageLayout::configFilePath(name.get(), sample.guid), text) == 0;
}

void removeTemplateConfig(const Settings& settings, const std::string& name, const KXBGUID& id, bool withFolder) {
  const std::string why = getErrorMessage();
  const std::string target = withFolder ? name : TemplateStorageLayout::configFilePath(name, id);
  KXBShareConnection share(settings.client);
  // The name is tested first, so an invalid one never reaches remove and ends up only in the log.
  if (!TemplateStorageLayout::isValidTemplateName(name) ||
      share.connect(settings.path, settings.user, settings.password) != 0 || share.remove(target) != 0)
    KXB_LOG2(SampleStoreSteps::kLogComponent).put(3, "Failed to delete Library Template files: \"%s\"", target.c_str());
  setErrorMessageText(why);
}

bool holdsOtherTemplate(const Settings& settings, const std::string& name, const KXBGUID& id) {
  // An invalid name counts as taken, so no caller is told that it is free.
  if (!TemplateStorageLayout::isValidTemplateName(name)) return true;
  const std::string why = getErrorMessage();
  const std::string own = id.toString() + TemplateStorageLayout::kConfigExtension;
  KXBShareConnection folder(settings.client);
  KXBFileInfoList files;
  bool taken = false;
  if (folder.connect(TemplateStorageLayout::templateFolder(settings.path, name), settings.user, settings.password) ==
      0) {
    if (folder.getFileListRecursive(&files, {TemplateStorageLayout::kConfigExtension},
                                    KXBShareConnection::Progress()) != 0)
      taken = true;
    for (const auto& [relative, size] : files) {
      std::string parent, file;
      TemplateStorageLayout::splitPath(relative, parent, file);
      // Only the template's own file directly in the folder is accepted, in any letter case. The
      // same file name one level down, such as "old\<id>.kem-conf", already makes the name taken.
      if (!parent.empty() || compareNoCase(file, own) != 0) taken = true;
    }
  }
  setErrorMessageText(why);
  return taken;
}

}  // namespace KXB::LibraryTemplateStorage
