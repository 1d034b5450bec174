// kxbagent: the host process. Loads the configured libraries and plug-ins and serves their
// operators to clients on a Unix socket in its state folder until SIGTERM or SIGINT.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "kxb/KXBAgentHost.h"

namespace {

const char kUsage[] =
    "usage: kxbagent --config FILE [--state DIR]\n"
    "\n"
    "Runs the host: reads FILE (XML), opens the configured database or starts a private\n"
    "MariaDB in DIR, loads the configured local libraries and plug-ins in order and serves\n"
    "their operators on DIR/kxbagent.sock until SIGTERM or SIGINT. The log is DIR/kxbagent.log.\n"
    "\n"
    "  --config FILE  the configuration file\n"
    "  --state DIR    the state folder (created if missing; default: ./state)\n";

// Bare library names of the configuration are found in lib/ beside the executable's bin/.
std::string libraryFolder() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "lib";
  std::string path(self, static_cast<std::size_t>(length));
  path.erase(path.find_last_of('/'));  // bin
  path.erase(path.find_last_of('/') + 1);
  return path + "lib";
}

}  // namespace

int main(int argc, char** argv) {
  std::string config;
  std::string state = "state";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((arg == "--config" || arg == "--state") && i + 1 < argc) {
      (arg == "--config" ? config : state) = argv[++i];
    } else {
      std::fprintf(stderr, "kxbagent: unexpected argument %s\n\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (config.empty()) {
    std::fprintf(stderr, "kxbagent: --config is required\n\n%s", kUsage);
    return 2;
  }
  return KXB::KXBAgentHost(config, state, libraryFolder()).run();
}
