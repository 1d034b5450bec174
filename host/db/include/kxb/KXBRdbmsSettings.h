// KXBRdbmsSettings: how to reach the database. Filled by whoever reads the
// configuration file (the host, a test); nothing here has a built-in default beyond
// "not given", but for the timeouts. A socket, when given, is used instead of host and
// port.
#pragma once

#include <string>

namespace KXB {

struct KXBRdbmsSettings {
  std::string socket;    // path of the server's Unix socket; empty: use host and port
  std::string host;      // empty with no socket: the client library's default
  unsigned int port = 0;  // 0: the default port
  std::string user;
  std::string password;  // empty: no password (e.g. unix_socket authentication)
  std::string database;  // empty: no default database
  // Seconds a connection waits for the server, so that a server that hangs fails the
  // statement (and drops the connection) instead of holding the caller forever. The read
  // timeout bounds one statement's answer: it lies above InnoDB's lock wait (50 s by
  // default), which ends a blocked statement first. 0: no limit.
  unsigned int connectTimeout = 10;
  unsigned int readTimeout = 120;
  unsigned int writeTimeout = 120;
};

}  // namespace KXB
