// ShareScratchFolder: a private folder (mode 0700, unique per object) for the files one
// share operation hands to smbclient: the credentials file and the local side of a get or
// put. The destructor deletes every file named through it and then the folder, whatever
// happened in between, so no secret and no copy outlives the operation.
// One operation's stack object; not shared between threads.
#pragma once

#include <string>
#include <vector>

namespace KXB {

class ShareScratchFolder {
 public:
  // Makes the folder under $TMPDIR (or /tmp when that is unset or holds characters a
  // command string refuses). ok() tells whether it exists; if not, the error text says why.
  ShareScratchFolder();
  ~ShareScratchFolder();
  ShareScratchFolder(const ShareScratchFolder&) = delete;
  ShareScratchFolder& operator=(const ShareScratchFolder&) = delete;

  bool ok() const noexcept { return !m_folder.empty(); }
  const std::string& folder() const noexcept { return m_folder; }

  // The path of a file of that name in the folder; it is deleted with the folder.
  std::string file(const std::string& name);
  // Creates the file readable by the owner alone (0600) with the content. 0, or -1 with
  // the error text set.
  int writePrivateFile(const std::string& name, const std::string& content);

 private:
  std::string m_folder;  // empty when it could not be made
  std::vector<std::string> m_files;
};

}  // namespace KXB
