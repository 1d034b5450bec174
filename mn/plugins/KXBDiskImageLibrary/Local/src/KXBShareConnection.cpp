/*
 * Carries out file operations on an SMB share by building smbclient commands and reading the text
 * they print. A successful connect stores the share path and credentials, and the later operations
 * hand them to SmbClient::run anew each time, so connect has to come first and changeDir only
 * lengthens the stored path. Names go into commands through commandLine, where an empty result
 * means that nothing may be run. Listings are read entry by entry through forEachEntry, and file
 * contents pass through a local file in a scratch folder that lives as long as the call.
 */
#include "kxb/KXBShareConnection.h"

#include <set>
#include <string_view>

#include "ShareListing.h"
#include "ShareScratchFolder.h"
#include "SmbClientRun.h"
#include "kxb/Debug.h"
#include "kxb/ErrorMessage.h"
#include "kxb/FileUtils.h"
#include "kxb/KXBShareLocation.h"
#include "kxb/Log2.h"
#include "kxb/StringUtils.h"

namespace KXB {

namespace {

using SmbClient::commandLine;
using SmbClient::fail;
using SmbClient::format;

constexpr int kFailure = KXBShareConnection::kFailure;

// The last-error text, copied: the next set replaces what getErrorMessage points at.
std::string lastError() { return getErrorMessage(); }

// The last component of a share-relative name: what a listing of the name shows.
std::string lastComponent(const std::string& name) {
  // Both separators count, since callers may pass either: "images\disc.iso" and "images/disc.iso"
  // both give "disc.iso".
  const std::size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// SMB names compare without regard to case, as the server resolves them.
bool sameEntryName(const std::string& entry, const std::string& wanted) { return compareNoCase(entry, wanted) == 0; }

// Compares the whole output, so it fits the output of a failed run that consists of the bare
// token. The three tokens cover a missing name as well as a missing folder on the way to it.
bool isMissingToken(const std::string& output) {
  return output == "NT_STATUS_NO_SUCH_FILE" || output == "NT_STATUS_OBJECT_NAME_NOT_FOUND" ||
         output == "NT_STATUS_OBJECT_PATH_NOT_FOUND";
}

// Calls visit(isFolder, size, name) for the lines that parse as entries and passes over the rest,
// such as status lines. The visitor returns true to go on and false to stop, which lets a search
// end at its first match.
template <typename Visit>
void forEachEntry(const std::string& output, Visit visit) {
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // The last line may lack a newline; it then ends where the output ends.
    if (end == std::string::npos) end = output.size();
    int isFolder = 0;
    long long size = 0;
    std::string name;
    if (ShareListing::parseListingLine(std::string_view(output).substr(start, end - start), &isFolder, &size, name))
      if (!visit(isFolder != 0, size, name)) return;
    start = end + 1;
  }
}

// Names of the sub-folders of a folder, in listing order. The server names them, and a
// name no command can carry (a ';' is legal on the share) is left out with a warning: its
// folder then stays, so removing the folder above fails instead of running another command.
int listDirs(const KXBShareClientSettings& client, const std::string& folder, const std::string& user,
             const std::string& password, KXBStringList& dirs) {
  std::string output;
  if (!SmbClient::run(client, folder, user, password, "ls", output))
    return fail("listDirs", kFailure, format("Can't list directories on share: %s", lastError().c_str()));
  forEachEntry(output, [&](bool isFolder, long long, const std::string& name) {
    if (!isFolder) return true;
    // The names come from the server and later become part of rmdir commands and folder paths, so
    // they are checked here before anything uses them.
    if (SmbClient::isSafeCommandValue(name))
      dirs.push_back(name);
    else
      KXB_LOG2(KXB_COMPONENT).put(1, "[%s] Skipped directory '%s' in '%s': its name can't be passed to smbclient",
                                  "listDirs", name.c_str(), folder.c_str());
    return true;
  });
  return 0;
}

// Deletes the files directly in the folder and leaves its sub-folders to removeDirTree. A folder
// without files makes "del *" fail with NT_STATUS_NO_SUCH_FILE, which counts as success here;
// otherwise a tree with an empty folder could not be removed.
int removeAllFiles(const KXBShareClientSettings& client, const std::string& folder, const std::string& user,
                   const std::string& password) {
  std::string output;
  if (SmbClient::run(client, folder, user, password, "del *", output) || output == "NT_STATUS_NO_SUCH_FILE") return 0;
  return fail("removeAllFiles", kFailure,
              format("Can't remove all files from directory '%s' on share: %s", folder.c_str(), lastError().c_str()));
}

// Removes one folder that must already be empty, as the server refuses rmdir on a folder with
// entries. The command runs in the parent, with the name relative to it.
int removeDir(const KXBShareClientSettings& client, const std::string& parent, const std::string& name,
              const std::string& user, const std::string& password) {
  const std::string command = commandLine("removeDir", "rmdir", {name});
  if (command.empty()) return kFailure;
  std::string output;
  if (SmbClient::run(client, parent, user, password, command, output)) return 0;
  return fail("removeDir", kFailure,
              format("Can't remove directory '%s' on share '%s': %s", name.c_str(), parent.c_str(), lastError().c_str()));
}

int removeFile(const KXBShareClientSettings& client, const std::string& parent, const std::string& name,
               const std::string& user, const std::string& password) {
  const std::string command = commandLine("removeFile", "del", {name});
  if (command.empty()) return kFailure;
  std::string output;
  if (SmbClient::run(client, parent, user, password, command, output)) return 0;
  return fail("removeFile", kFailure,
              format("Can't remove file '%s' on share '%s': %s", name.c_str(), parent.c_str(), lastError().c_str()));
}

// Lists one name of the share. True when the listing shows it; *isFolder is then 1 for a
// folder, else 0. False when it is not there, a share that answers that the name does not
// exist included, or when the listing failed: *failed tells which (the error text is set).
bool statShareEntry(const KXBShareClientSettings& client, const std::string& sharePath, const std::string& name,
                    const std::string& user, const std::string& password, int* isFolder, bool* failed) {
  // The name itself is the listing pattern, so the server returns just the matching entries and
  // not the whole folder.
  const std::string command = commandLine("remove", "ls", {name});
  std::string output;
  if (command.empty() || !SmbClient::run(client, sharePath, user, password, command, output)) {
    *failed = command.empty() || !isMissingToken(output);
    return false;
  }
  *failed = false;
  const std::string wanted = lastComponent(name);
  bool found = false;
  // A successful listing is not proof enough: the entry has to carry the wanted name. Without a
  // match the result is false with *failed false, meaning the name is not there.
  forEachEntry(output, [&](bool folder, long long, const std::string& entry) {
    if (!sameEntryName(entry, wanted)) return true;
    found = true;
    *isFolder = folder ? 1 : 0;
    return false;
  });
  return found;
}

// A fresh local file name in the operation's scratch folder, deleted with the folder;
// empty when the folder could not be made.
std::string makeTempFileName(ShareScratchFolder& scratch) {
  return scratch.ok() ? scratch.file("content") : std::string();
}

// Removes a folder depth first: sub-folders, then files, then the folder itself, because rmdir
// needs it empty. The first failure ends the work, and what was deleted up to then stays deleted.
int removeDirTree(const KXBShareClientSettings& client, const std::string& parent, const std::string& name,
                  const std::string& user, const std::string& password) {
  const std::string folder = parent + "\\" + name;
  KXBStringList dirs;
  if (int rc = listDirs(client, folder, user, password, dirs); rc != 0) return rc;
  // Each level lists its own folder and recurses with that folder as the new parent, so the names
  // in dirs stay single components.
  for (const std::string& dir : dirs)
    if (int rc = removeDirTree(client, folder, dir, user, password); rc != 0) return rc;
  if (int rc = removeAllFiles(client, folder, user, password); rc != 0) return rc;
  return removeDir(client, parent, name, user, password);
}

int getFileListRecursiveImpl(const KXBShareClientSettings& client, const std::string& sharePath,
                             const std::string& user, const std::string& password, KXBFileInfoList* files,
                             const KXBStringList& masks, const KXBShareConnection::Progress& progress,
                             const std::string& relative) {
  const std::string folder = relative.empty() ? sharePath : sharePath + "\\" + relative;
  std::string command;
  // Builds one command string with a mask and an ls for each mask. The masks .iso and .nrg give a
  // mask for *.iso, ls, a mask for *.nrg, ls, so a single run returns both listings one after the
  // other.
  for (const std::string& mask : masks) {
    const std::string select = commandLine("getFileListRecursiveImpl", "mask", {"*" + mask});
    if (select.empty()) return kFailure;
    command += select + "; ls; ";
  }
  std::string output;
  if (!SmbClient::run(client, folder, user, password, command, output))
    return fail("getFileListRecursiveImpl", kFailure, format("Can't get files on share: %s", lastError().c_str()));
  // Called once for each folder that could be listed, whether or not it holds matching files, and
  // before its entries are handled.
  progress.visit(folder);
  std::set<std::string> visited;
  bool reported = false;
  int result = 0;
  forEachEntry(output, [&](bool isFolder, long long size, const std::string& name) {
    const std::string entry = relative.empty() ? name : relative + "\\" + name;
    if (isFolder) {
      // With several masks the output holds several listings, and the same sub-folder can appear
      // in more than one. The set makes sure it is walked once.
      if (!visited.insert(entry).second) return true;
      result = getFileListRecursiveImpl(client, sharePath, user, password, files, masks, progress, entry);
      // A failure below stops this listing too and is returned through the levels above. Files
      // already added to the list stay there.
      return result == 0;
    }
    files->emplace(entry, size);
    // Reports the folder once, at its first matching file, however many follow. A folder that only
    // has sub-folders is visited but not reported.
    if (!reported) {
      progress.report(folder);
      reported = true;
    }
    return true;
  });
  return result;
}

}  // namespace

// Both notifications do nothing by default, so a caller overrides just the ones it needs.
void KXBShareConnection::Progress::report(const std::string&) const {}
void KXBShareConnection::Progress::visit(const std::string&) const {}

// Tests the path and credentials with a listing and stores them only when it succeeds. A failed
// attempt therefore leaves an earlier connection's values in place.
int KXBShareConnection::connect(const std::string& sharePath, const std::string& user, const std::string& password) {
  std::string output;
  if (!SmbClient::run(m_client, sharePath, user, password, "ls *.", output))
    return fail("connect", kFailure, format("Can't connect to share: %s", lastError().c_str()));
  m_sharePath = sharePath;
  m_user = user;
  m_password = password;
  return 0;
}

// Both names are relative to the current folder of the share, so a rename can also name a path
// below it.
int KXBShareConnection::rename(const std::string& oldName, const std::string& newName) {
  const std::string command = commandLine("rename", "rename", {oldName, newName});
  if (command.empty()) return kFailure;
  std::string output;
  if (SmbClient::run(m_client, m_sharePath, m_user, m_password, command, output)) return 0;
  return fail("rename", kFailure,
              format("Can't rename '%s' on share '%s': %s", oldName.c_str(), m_sharePath.c_str(), lastError().c_str()));
}

// Reports whether a listing of the name shows it. When the listing itself fails, kFailure is
// returned and *exists keeps its old value; that includes a share that answers that there is no
// such file. Use findEntry where a missing name has to be an ordinary answer.
int KXBShareConnection::checkExistence(bool* exists, const std::string& name) {
  if (!KXB_CHECK(KXB_COMPONENT, exists != nullptr)) return kFailure;
  const std::string command = commandLine("checkExistence", "ls", {name});
  if (command.empty()) return kFailure;
  std::string output;
  if (!SmbClient::run(m_client, m_sharePath, m_user, m_password, command, output))
    return fail("checkExistence", kFailure, format("Can't list files on share: %s", lastError().c_str()));
  const std::string wanted = lastComponent(name);
  *exists = false;
  forEachEntry(output, [&](bool, long long, const std::string& entry) {
    *exists = sameEntryName(entry, wanted);
    // Stops at the first match, as a later entry with another name would set *exists back to
    // false.
    return !*exists;
  });
  return 0;
}

// Unlike checkExistence, takes the share's answer that the name does not exist as a result: it
// returns 0 with *exists false. Other failures return kFailure, also with *exists false, so check
// the return code before the flag.
int KXBShareConnection::findEntry(bool* exists, const std::string& name) {
  if (!KXB_CHECK(KXB_COMPONENT, exists != nullptr)) return kFailure;
  int isFolder = 0;
  bool failed = false;
  *exists = statShareEntry(m_client, m_sharePath, name, m_user, m_password, &isFolder, &failed);
  if (!failed) return 0;
  return fail("findEntry", kFailure,
              format("Can't find out whether '%s' is on share '%s': %s", name.c_str(), m_sharePath.c_str(),
                     lastError().c_str()));
}

int KXBShareConnection::changeDir(const std::string& name) {
  bool exists = false;
  if (int rc = checkExistence(&exists, name); rc != 0) return rc;
  if (!exists)
    return fail("changeDir", kFailure,
                format("Can't change directory to '%s' on share '%s': directory is absent", name.c_str(),
                       m_sharePath.c_str()));
  // Later operations resolve their names against the longer path. From "\\srv\share", changing to
  // "images" gives "\\srv\share\images".
  m_sharePath += "\\" + name;
  return 0;
}

// An existing name counts as success, so the call can be repeated. A failed check is not fatal,
// because checkExistence also fails for a name that is not there yet; mkdir then runs and reports
// the real problem, if there is one.
int KXBShareConnection::createDir(const std::string& name) {
  bool exists = false;
  if (checkExistence(&exists, name) == 0 && exists) return 0;
  const std::string command = commandLine("createDir", "mkdir", {name});
  if (command.empty()) return kFailure;
  std::string output;
  if (SmbClient::run(m_client, m_sharePath, m_user, m_password, command, output)) return 0;
  return fail("createDir", kFailure, format("Can't create directory '%s' on share: %s", name.c_str(), lastError().c_str()));
}

// Removes a file or a whole folder tree. A name that is not on the share counts as removed, so a
// repeated call succeeds. The entry is looked up first because files and folders need different
// commands.
int KXBShareConnection::remove(const std::string& name) {
  int isFolder = 0;
  bool failed = false;
  if (!statShareEntry(m_client, m_sharePath, name, m_user, m_password, &isFolder, &failed)) {
    // Only a share that says the name is not there has nothing to remove.
    if (!failed) return 0;
    return fail("remove", kFailure,
                format("Can't remove '%s' on share '%s': %s", name.c_str(), m_sharePath.c_str(), lastError().c_str()));
  }
  const int rc = isFolder == 1 ? removeDirTree(m_client, m_sharePath, name, m_user, m_password)
                               : removeFile(m_client, m_sharePath, name, m_user, m_password);
  if (rc == 0) return 0;
  return fail("remove", rc,
              format("Can't remove '%s' on share '%s': %s", name.c_str(), m_sharePath.c_str(), lastError().c_str()));
}

// Downloads to a scratch file and reads that into memory. The scratch object must outlive the
// read, since its destructor deletes the file.
int KXBShareConnection::getFile(const std::string& remotePath, std::string& content) {
  ShareScratchFolder scratch;
  const std::string local = makeTempFileName(scratch);
  if (local.empty()) return fail("getFile", kFailure, "Can't generate unique file name");
  const std::string command = commandLine("getFile", "get", {remotePath, local});
  if (command.empty()) return kFailure;
  std::string output;
  if (!SmbClient::run(m_client, m_sharePath, m_user, m_password, command, output))
    return fail("getFile", kFailure,
                format("Can't read file from share '%s': %s", remotePath.c_str(), lastError().c_str()));
  std::string read;
  if (file2str(local, read, false) != 0)
    return fail("getFile", kFailure, format("Can't read file from share '%s'", remotePath.c_str()));
  // Swapped in only after the complete read, so the caller's string is unchanged on failure.
  content.swap(read);
  return 0;
}

// Writes the content to a scratch file and uploads that. The command is built before the write, so
// a refused remote name leaves no content on the local disk.
int KXBShareConnection::putFile(const std::string& remotePath, const std::string& content) {
  ShareScratchFolder scratch;
  const std::string local = makeTempFileName(scratch);
  if (local.empty()) return fail("putFile", kFailure, "Can't generate unique file name");
  const std::string command = commandLine("putFile", "put", {local, remotePath});
  if (command.empty()) return kFailure;
  // The name "content" must match the one in makeTempFileName: the put command already holds that
  // path.
  if (scratch.writePrivateFile("content", content) != 0)
    return fail("putFile", kFailure, format("Can't create temporary file '%s'", local.c_str()));
  std::string output;
  if (!SmbClient::run(m_client, m_sharePath, m_user, m_password, command, output))
    return fail("putFile", kFailure, format("Access fail to writable network share: %s", lastError().c_str()));
  return 0;
}

int KXBShareConnection::getFileListRecursive(KXBFileInfoList* files, const KXBStringList& masks,
                                             const Progress& progress) {
  if (!KXB_CHECK(KXB_COMPONENT, files != nullptr)) return kFailure;
  return getFileListRecursiveImpl(m_client, m_sharePath, m_user, m_password, files, masks, progress, std::string());
}

// Turns slashes into backslashes, drops one trailing separator and merges repeated ones.
// "//srv//share/" becomes "\\srv\share".
void KXBShareConnection::normalizePath(std::string& path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  if (!path.empty() && path.back() == '\\') path.pop_back();
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // The first two characters are copied as they are, which keeps the double backslash that
    // starts a UNC path.
    if (i >= 2 && path[i] == '\\' && out.back() == '\\') continue;
    out += path[i];
  }
  path.swap(out);
}

bool KXBShareConnection::isUNCPath(const std::string& path) { return ShareLocation::isUNCPath(path); }

// Splits a backslash path after the share name. "\\srv\share\dir" gives the service "\\srv\share"
// and the folder "\dir\"; without a folder part, the folder is "\". Returns false, with the
// outputs untouched, when there is no share part.
bool KXBShareConnection::splitSharePath(std::string path, std::string& service, std::string& folder) {
  // The added separator ends the last component, so "\\srv\share" is found complete without a
  // special case.
  path += '\\';
  // Starting at 3 skips the two leading backslashes and the first character of the server name.
  const std::size_t first = path.find('\\', 3);
  if (first == std::string::npos) return false;
  const std::size_t second = path.find('\\', first + 1);
  if (second == std::string::npos) return false;
  service = path.substr(0, second);
  folder = path.substr(second);
  return true;
}

bool KXBShareConnection::parseSambaPath(const std::string& url, std::string* user, std::string* password,
                                        std::string* path) {
  if (!KXB_CHECK(KXB_COMPONENT, user != nullptr && password != nullptr && path != nullptr)) return false;
  return ShareLocation::readDiskImageUrl(url, *user, *password, *path);
}

std::string KXBShareConnection::getSambaPath(const std::string& path, const std::string& user,
                                             const std::string& password) {
  return ShareLocation::makeDiskImageUrl(path, user, password);
}

std::string KXBShareConnection::maskSambaPath(const std::string& url) { return ShareLocation::maskDiskImageUrl(url); }

// The extension must be given in lower case with its dot, because only the path's side is lowered.
// "/images/Disc.ISO" matches ".iso", and "a.tar.gz" matches ".gz" but not ".tar.gz".
bool KXBShareConnection::checkExtension(const std::string& path, const std::string& extension) {
  const std::size_t slash = path.find_last_of('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = last.find_last_of('.');
  // "." and ".." have no extension, as a file-system path sees them.
  const std::string ext = dot == std::string::npos || last == "." || last == ".." ? std::string() : last.substr(dot);
  return toLower(ext) == extension;
}

}  // namespace KXB
