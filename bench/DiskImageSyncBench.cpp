// Synchronisation of an image library share of 2,000 images in 200 folders through
// KXBDiskImageLibraryLocal against a private smbd, beside bare smbclient listings of the same
// folders (one run per folder, the same mask command) in the same run. The smbclient
// processes are the cost; the library should add little. Its own private database and smbd.
// Usage: disk_image_sync_bench [folders, default 200] [images per folder, default 10]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "kxb/GenExec.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBSchema.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int smbd(const char* command, const std::string& dir) {
  const std::string line = std::string(KXB_SMBD_SCRIPT) + " " + command + " " + dir;
  return std::system(line.c_str());
}

std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string value;
  std::getline(in, value);
  return value;
}

// What the library's scan runs, without the library: one smbclient per folder.
double bareListings(const std::vector<std::string>& folders, int port) {
  const Clock::time_point start = Clock::now();
  for (const std::string& folder : folders) {
    KXB::GenExec exec;
    const int rc = exec.execWithOutputError({"smbclient", "\\\\127.0.0.1\\guest", "-N", "-p", std::to_string(port),
                                             "-D", folder, "-c", "mask *.iso; ls; mask *.dmg; ls; "},
                                            nullptr, 80000);
    if (rc != 0) throw std::runtime_error("smbclient failed: " + exec.getOutput());
  }
  return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int folderCount = argc > 1 ? std::atoi(argv[1]) : 200;
  const int perFolder = argc > 2 ? std::atoi(argv[2]) : 10;
  int rc = 0;
  try {
    const KXB::BenchDatabase database("kxbdiskimagebench");
    const std::string smbDir = (database.folder() / "smb").string();
    try {
      if (smbd("start", smbDir) != 0) throw std::runtime_error("smbd did not start");
      const int port = std::stoi(firstLine(smbDir + "/port"));

      // The images, written straight into the share's folder: the scan is what is measured.
      std::vector<std::string> folders{"\\bench\\"};
      for (int f = 0; f < folderCount; ++f) {
        const fs::path folder = fs::path(smbDir) / "shares/guest/bench" / ("folder" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < perFolder; ++i)
          std::ofstream(folder / ("image" + std::to_string(i) + (i % 2 ? ".dmg" : ".iso"))) << "x";
        folders.push_back("\\bench\\folder" + std::to_string(f) + "\\");
      }

      KXB::KXBDiskImageLibraryLocal library{KXB::KXBAccessProviderSP()};
      library.setShareClientSettings(KXB::KXBShareClientSettings{port});
      KXB::KXBFileShare share;
      share.name = "bench";
      share.path = "\\\\127.0.0.1\\guest\\bench";
      share.flags = 0x4;
      KXB::KXBGUID id;
      if (library.addFileShare(&id, share, false) != 0) throw std::runtime_error("can't add the share");

      const double bare = bareListings(folders, port);
      Clock::time_point start = Clock::now();
      if (library.syncFileShare(id) != 0) throw std::runtime_error("the first synchronisation failed");
      const double first = seconds(start);
      start = Clock::now();
      if (library.syncFileShare(id) != 0) throw std::runtime_error("the second synchronisation failed");
      const double again = seconds(start);
      KXB::KXBDiskImageIDList images;
      library.listDiskImages(&images, {id});

      std::printf("%d folders, %d images found\n", folderCount, static_cast<int>(images.size()));
      std::printf("%-40s %8.3f s\n", "bare smbclient listings", bare);
      std::printf("%-40s %8.3f s (%.2fx)\n", "synchronisation, all images new", first, first / bare);
      std::printf("%-40s %8.3f s (%.2fx)\n", "synchronisation, nothing changed", again, again / bare);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      rc = 1;
    }
    smbd("stop", smbDir);  // before the folder goes with the database
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    rc = 1;
  }
  return rc;
}
