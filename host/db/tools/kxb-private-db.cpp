// kxb-private-db start|stop DIR [mariadbd options...]
// Starts or stops the private MariaDB server kept in DIR (see KXBPrivateMariaDb).
// start leaves the server running after this program exits.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "kxb/KXBPrivateMariaDb.h"

int main(int argc, char** argv) {
  if (argc < 3 || (std::string(argv[1]) != "start" && std::string(argv[1]) != "stop")) {
    std::fprintf(stderr, "usage: %s start|stop DIR [mariadbd options...]\n", argv[0]);
    return 2;
  }
  try {
    // Detached: the server must outlive this short-lived command until "stop" comes.
    KXB::KXBPrivateMariaDb server(argv[2], std::vector<std::string>(argv + 3, argv + argc),
                                  KXB::KXBPrivateMariaDb::Lifetime::Detached);
    if (std::string(argv[1]) == "start") {
      server.start();
      std::printf("MariaDB answers on %s\n", server.socketPath().c_str());
    } else {
      server.stop();
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
}
