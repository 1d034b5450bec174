// KXBTestShares: the private smbd of the test run (scripts/kxb-test-smbd, started by the
// kxb_shares CTest fixture; its folder in $KXB_TEST_SMB_DIR). Construction reads the
// server's port into clientSettings(), which the test gives every share client and library
// object it makes and puts into the plug-ins' configuration (smb_port), and makes a fresh folder for this test in the
// guest share and in the user share, so tests that run at once never see each other's
// files. The folders are left behind; the fixture removes everything at the end of the run.
// What a test lays out before it begins (its folders, put) goes straight into the shares'
// folders on disk, which the server serves as they are: a smbclient run is a process and a
// login, seconds apiece on a loaded machine, and belongs to what a test checks, not to its
// setup.
// One per test, made on the test's main thread.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBShareConnection.h"

namespace KXB {

class KXBTestShares {
 public:
  KXBTestShares() {
#ifndef KXB_TEST_SMB_DIR
#error "a SHARES test (kxb_add_test ... SHARES) is compiled with KXB_TEST_SMB_DIR"
#endif
    m_dir = KXB_TEST_SMB_DIR;
    if (!std::ifstream(m_dir + "/port")) throw std::runtime_error("no smbd in " + m_dir + ": run the test through ctest");
    m_client.port = std::stoi(line("port"));
    m_user = line("user");
    m_password = line("password");
    KXBGUID unique;
    unique.generate();
    m_folder = "t" + unique.toString();
    m_guest = makeFolder("\\\\127.0.0.1\\guest");
    m_private = makeFolder("\\\\127.0.0.1\\user");
  }

  // What a share client needs to reach the server (its port).
  const KXBShareClientSettings& clientSettings() const noexcept { return m_client; }

  // The server's folder, as the fixture made it.
  const std::string& dir() const noexcept { return m_dir; }
  // UNC paths of this test's folders in the guest share and the user share.
  const std::string& guestPath() const noexcept { return m_guest; }
  const std::string& userPath() const noexcept { return m_private; }
  // The read-only guest share's root.
  static std::string readOnlyPath() { return "\\\\127.0.0.1\\ro"; }
  const std::string& user() const noexcept { return m_user; }
  const std::string& password() const noexcept { return m_password; }
  // The local folder that backs this test's guest folder (to look at what a test wrote).
  std::string guestFolderOnDisk() const { return onDisk(m_guest).string(); }
  // The local folder that backs a share path of the server (\\127.0.0.1\share\...).
  std::filesystem::path onDisk(const std::string& sharePath) const {
    const std::string server = "\\\\127.0.0.1\\";
    if (sharePath.rfind(server, 0) != 0) throw std::runtime_error("not a path of the run's smbd: " + sharePath);
    return std::filesystem::path(m_dir) / "shares" / slashes(sharePath.substr(server.size()));
  }

  // Writes a file below a share path of the server, making the folders of relative
  // (separated by '\'); what a client with the user and password would find there.
  void put(const std::string& sharePath, const std::string& /*user*/, const std::string& /*password*/,
           const std::string& relative, const std::string& content) const {
    const std::filesystem::path file = onDisk(sharePath) / slashes(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) throw std::runtime_error("can't put " + relative);
  }

 private:
  std::string line(const char* name) const {
    std::ifstream in(m_dir + "/" + name);
    std::string value;
    if (!std::getline(in, value)) throw std::runtime_error(std::string("no ") + name + " in " + m_dir);
    return value;
  }
  static std::string slashes(std::string path) {
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }
  // The share's folder for this test; its UNC path.
  std::string makeFolder(const std::string& share) const {
    const std::string path = share + "\\" + m_folder;
    std::filesystem::create_directory(onDisk(path));
    return path;
  }

  std::string m_dir;
  KXBShareClientSettings m_client;
  std::string m_user;
  std::string m_password;
  std::string m_folder;
  std::string m_guest;
  std::string m_private;
};

}  // namespace KXB
