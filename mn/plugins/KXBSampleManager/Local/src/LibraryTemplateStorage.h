// The Library Template Storage as the sample store reaches it: finding the share, writing
// and reading a template's configuration file, and keeping the storage's credentials out
// of what leaves the server.
//
// The settings are read afresh for every operation; nothing is cached. The credentials
// are the storage's own: they are given to the share client for paths below the storage
// path only (TemplateStorageLayout::liesInStorage), never put into a sample that goes to
// a client or into a file on the share.
// Functions without state; each runs in the caller's thread.
#pragma once

#include <string>

#include "kxb/KXBEnvSample.h"
#include "kxb/KXBShareClientSettings.h"

namespace KXB::LibraryTemplateStorage {

struct Settings {
  Settings() = default;
  explicit Settings(const KXBShareClientSettings& given) : client(given) {}

  KXBShareClientSettings client;  // what connections to the share are given (not looked up)
  std::string path;      // UNC path of the share as registered
  std::string user;
  std::string password;  // secret
  bool writable = false; // the share's status is online
  bool down = false;     // its last probe found it unavailable: nothing on it is looked at
};

enum class Lookup {
  Found,          // settings filled
  NotConfigured,  // the share list was read and no share is flagged 0x8
  Unreadable,     // the share list could not be read
};

// The first share (smallest id) flagged 0x8. Anything but Found sets "Library Template
// Storage is not configured" and leaves settings as they were; client is never touched.
Lookup find(Settings& settings);

// Writes the sample's folder (its configuration's name) and its configuration file,
// without the storage's credentials. False, with the last-error text set, on any failure,
// a name that cannot be a folder of the share included. *createdFolder (when given) tells
// whether this call made the folder, so that an undo removes no folder it found.
bool storeTemplateConfig(const KXBEnvSample& sample, const Settings& settings, bool* createdFolder = nullptr);

// Undoes storeTemplateConfig of the template id named name: removes its configuration
// file, or its whole folder when that call created it. A failure is logged only; the
// last-error text stays as it was.
void removeTemplateConfig(const Settings& settings, const std::string& name, const KXBGUID& id, bool withFolder);

// True when the folder name of the storage holds, at any depth, a configuration file of
// another template than id: a later removal of that folder would take the other's file
// along, so the name is not free. A folder that cannot be reached counts as free (there
// is none, or storing there fails anyway); one that is reached but cannot be listed does
// not. name must be a valid template name. The last-error text stays as it was.
bool holdsOtherTemplate(const Settings& settings, const std::string& name, const KXBGUID& id);

// The file text of a sample, and back. 0, or -1 with the last-error text set.
int renderSample(const KXBEnvSample& sample, std::string& text);
int parseSample(const std::string& text, KXBEnvSample& sample);

// The size of the file at path, which must lie below the storage path (the storage's
// credentials go nowhere else). False, with the last-error text set, when the path lies
// elsewhere or the file can't be found.
bool measureFile(const std::string& path, const Settings& settings, long long& size);

// Drops from the configuration's devices every credential of the storage: a share user
// and password equal to the storage's, and a location that carries them. Other
// credentials stay. Returns whether something was dropped.
bool dropStorageCredentials(KXBEnvConfig& config, const Settings& settings);

// A text a node or smbclient wrote, as it may leave the server: every credential in it
// masked (KXBSecretMask), the storage's password among them, looked up afresh (the one the
// request handed on): the nodes were handed it, so it is masked also bare and in Base64
// (KXBSecretMask::addAnywhere). The last-error text stays as it was.
std::string maskCredentials(const std::string& text);

// The sample as it may go to a client: without the storage's credentials. The sample's
// configuration may be shared with others, so a changed one is a copy.
KXBEnvSample withoutStorageCredentials(const KXBEnvSample& sample, const Settings& settings);
// The same with the storage looked up; a sample without a storage to hide stays as it is.
KXBEnvSample withoutStorageCredentials(const KXBEnvSample& sample);

}  // namespace KXB::LibraryTemplateStorage
