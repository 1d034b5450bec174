// KXBShareConnection: the system's only road to an SMB file share. It keeps no connection
// open: every operation runs the `smbclient` program once or a few times through the host's
// runner (HWExec) with one command string, and reads what it wrote. The object remembers
// only the share path, user and password that the last successful connect proved.
//
// Safety of what reaches the child:
//   - a share path must be a UNC path (\\host\share[\folder...]) whose host and share are
//     made of safe characters, so nothing can be read as an option of smbclient;
//   - names, paths and masks that go into a command string may not hold '"', ';', CR, LF or
//     NUL (smbclient cuts its command at every ';', quoted or not); one quoting function
//     refuses them for every command, and a folder name the server lists that holds one is
//     left out of a removal (which then fails) rather than passed on;
//   - user names and passwords may not hold CR, LF or NUL (nor a user name '%'); the password
//     reaches smbclient only through a 0600 file (named by PASSWD_FILE) in a private 0700
//     folder, deleted when the child has ended; never through argv, the environment's values,
//     logs or error texts.
// Every member that runs smbclient returns 0 or 10505, with the last-error text set and one
// level-1 log line. Temporary local files (get, put) live in the same kind of private
// folder and are always deleted.
//
// Settings (the port) are the maker's: it passes them to the constructor, and nothing of
// the share client is process-wide.
//
// Thread-safety: an object belongs to one caller at a time; different objects may run at
// once (their private folders are unique per call). Blocks until each child has ended or
// its time-out (80 s) passed.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kxb/KXBShareClientSettings.h"

namespace KXB {

using KXBStringList = std::vector<std::string>;
// A file's path relative to the listed share path (folders joined with '\') -> its size.
using KXBFileInfoList = std::map<std::string, long long>;

class KXBShareConnection {
 public:
  // Told once per folder in which getFileListRecursive found a file (the folder's full
  // share path), and once per folder it lists (visit), before that folder's sub-folders.
  class Progress {
   public:
    virtual void report(const std::string& folder) const;
    virtual void visit(const std::string& folder) const;
    virtual ~Progress() = default;
  };

  static constexpr int kFailure = 10505;

  // One time for all the share work the calling thread does while it lives: each smbclient
  // run gets at most what is left of it (never more than its own 80 s), and once it is spent
  // a run fails at once ("Timed out: ...") without starting smbclient. A request that probes
  // a share and then looks at many files on it holds one, so a share that stopped answering
  // costs it one time-out, not one per file; markDown tells the rest of the scope (foundDown)
  // that the probe found the share down, so nothing on it is looked at again. Nests: an inner
  // bound ends no later than the outer one, and what it marked ends with it. Lives on the
  // stack of one thread.
  class TimeBound {
   public:
    explicit TimeBound(std::chrono::milliseconds time);
    ~TimeBound();
    TimeBound(const TimeBound&) = delete;
    TimeBound& operator=(const TimeBound&) = delete;

    // The share path (as stored) did not answer its probe.
    void markDown(const std::string& sharePath);

   private:
    std::optional<std::chrono::steady_clock::time_point> m_previous;
    std::size_t m_marked;  // how many paths were marked down when the bound began
  };
  // Whether a bound of the calling thread marked this share path down.
  static bool foundDown(const std::string& sharePath);
  // Whether the calling thread's last smbclient run failed because the host is stopping (its
  // child was killed, or not started, by GenExec::stopAll): the share was not judged.
  static bool stoppedByHost();

  explicit KXBShareConnection(const KXBShareClientSettings& client) : m_client(client) {}
  ~KXBShareConnection() { disconnect(); }
  KXBShareConnection(const KXBShareConnection&) = delete;
  KXBShareConnection& operator=(const KXBShareConnection&) = delete;

  // Proves the share with one listing; on success remembers the three values.
  int connect(const std::string& sharePath, const std::string& user, const std::string& password);
  int disconnect() { return 0; }
  int rename(const std::string& oldName, const std::string& newName);
  // Removes a file, or a folder with everything below it. A name the share does not know
  // counts as removed; a listing that fails otherwise is a failure.
  int remove(const std::string& name);
  // *exists := whether a listing of the name shows an entry of exactly that name.
  // A name the share does not know makes the listing fail: 10505, not false.
  int checkExistence(bool* exists, const std::string& name);
  // *exists := whether the name is there (an entry of exactly that name). A share that
  // answers that the name is not there gives 0 and false, without a level-1 line; a listing
  // that failed otherwise (the share did not answer in time, refused the login) is 10505,
  // never "not there".
  int findEntry(bool* exists, const std::string& name);
  // When the name exists, the share path moves into it.
  int changeDir(const std::string& name);
  // Creates the folder unless the name exists.
  int createDir(const std::string& name);
  int getFile(const std::string& remotePath, std::string& content);
  int putFile(const std::string& remotePath, const std::string& content);
  // Adds every file below the share path whose name matches one of the masks (".iso"
  // matches *.iso) to *files; *files is not cleared first.
  int getFileListRecursive(KXBFileInfoList* files, const KXBStringList& masks, const Progress& progress);

  const std::string& sharePath() const noexcept { return m_sharePath; }
  const std::string& user() const noexcept { return m_user; }
  const KXBShareClientSettings& clientSettings() const noexcept { return m_client; }
  // The settings of the operations from now on (the share proved by connect stays).
  void setClientSettings(const KXBShareClientSettings& client) noexcept { m_client = client; }

  // '/' -> '\', one trailing '\' dropped, inner runs of '\' collapsed (the leading pair stays).
  static void normalizePath(std::string& path);
  // At least 3 characters and two leading backslashes.
  static bool isUNCPath(const std::string& path);
  // \\host\share\dir -> service \\host\share, folder \dir\ (the root gives "\").
  static bool splitSharePath(std::string path, std::string& service, std::string& folder);
  // smb://<Base64 user>:<Base64 password>@host/share/path -> \\host\share\path: the disk
  // image URL form of KXB::ShareLocation, which isUNCPath and maskSambaPath also pass to.
  static bool parseSambaPath(const std::string& url, std::string* user, std::string* password, std::string* path);
  static std::string getSambaPath(const std::string& path, const std::string& user, const std::string& password);
  // The URL with its password part replaced by "***", for texts a client or a log sees.
  static std::string maskSambaPath(const std::string& url);
  // The lower-cased extension of the last '/'-separated component equals extension.
  static bool checkExtension(const std::string& path, const std::string& extension);

 private:
  KXBShareClientSettings m_client;
  std::string m_sharePath;  // as given to connect, not normalised; changeDir appends
  std::string m_user;
  std::string m_password;
};

}  // namespace KXB
