// KXBSchema: creating a database and bringing its schema up to date. The schema is a
// folder with one folder per subsystem (objects, mnrelay, ...) of SQL files named
// NNN-what.sql. NNN is global across the groups and the files are applied in its order,
// whatever their group; the table SchemaVersion records each file applied (number and
// file name), so a start applies only the files not recorded yet, in number order (also
// one numbered below files applied before).
// Files are the project's own; one file's statements are not atomic (DDL commits), so a
// failed file leaves its version unrecorded and the error in the thrown AException.
// Two processes must not apply one database's schema at the same time. A file, once
// committed, is never changed: a change of the schema is a new file with the next number.
// A database that records a file the folder does not have was brought further by a newer
// build; it is refused before anything is written, as this build would read and write
// tables it does not know as they are.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBRdbmsSettings.h"

namespace KXB {

// What bringing a database's schema up to date did.
struct KXBSchemaUpdate {
  int from = 0;                      // the highest version recorded before; 0: a new database
  int to = 0;                        // the highest version recorded after
  std::vector<std::string> applied;  // the names of the files applied, in their order
  std::string serverVersion;         // as the server names itself
};

class KXBSchema {
 public:
  // The schema folder installed with this library: <prefix>/share/kxb/schema for
  // <prefix>/lib/libkxbdb.so (the build tree has the same layout).
  static std::filesystem::path defaultDirectory();

  // Applies the files of dir the database has not recorded. Throws AException on a
  // database failure, std::runtime_error on a file that cannot be read and on a database
  // that records a file dir does not have (then nothing is applied).
  static KXBSchemaUpdate update(const KXBRdbmsSettings& settings, const std::filesystem::path& dir);
  // The same; returns the highest version recorded.
  static int apply(const KXBRdbmsSettings& settings, const std::filesystem::path& dir) {
    return update(settings, dir).to;
  }

  // CREATE DATABASE IF NOT EXISTS / DROP DATABASE IF EXISTS, through a connection made
  // with server (its database is ignored). The name must be 1-64 letters, digits or
  // underscores (it cannot be bound, so nothing else is accepted).
  static void createDatabase(const KXBRdbmsSettings& server, const std::string& name);
  static void dropDatabase(const KXBRdbmsSettings& server, const std::string& name);

  // The seeded root of the physical tree, below the global scope.
  static constexpr KXBGUID physicalRootId() noexcept {
    return KXBGUID(0x1D5E6F7A8B9C0D1EULL, 0x9A8B7C6D5E4F3021ULL);
  }
};

}  // namespace KXB
