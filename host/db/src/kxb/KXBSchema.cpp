#include "kxb/KXBSchema.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

#include "sqbind/ASCursor.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"
#include "sqbind/ASSession.h"
#include "sqbind/ASTime.h"
#include "sqbind/ASVStr.h"

namespace KXB {

namespace {

class SchemaVersion : public ASRecord {
 public:
  SchemaVersion() : ASRecord(domain()) {}
  static const ASDomain& domain() {
    static const ASDomain d("SchemaVersion",
                            {ASColumnOf<&SchemaVersion::version>("version"),
                             ASColumnOf<&SchemaVersion::name>("name"),
                             ASColumnOf<&SchemaVersion::applied>("applied")},
                            {0});
    return d;
  }
  ASInt version;
  ASVStr name;
  ASTime applied;
};

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool endsWithWord(const std::string& text, std::string_view word) {
  if (text.size() < word.size()) return false;
  const std::size_t at = text.size() - word.size();
  if (at > 0 && !std::isspace(static_cast<unsigned char>(text[at - 1]))) return false;
  return std::equal(word.begin(), word.end(), text.begin() + at,
                    [](char w, char c) { return w == std::toupper(static_cast<unsigned char>(c)); });
}

// Statements of a schema file: a statement ends with a line ending in ';'; lines that
// begin with "--" are comments. The body of a trigger or procedure runs from a line ending
// in BEGIN to a line that is END; and the ';' lines inside it end no statement.
std::vector<std::string> statementsOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read schema file " + file.string());
  std::vector<std::string> statements;
  std::string line, current;
  int depth = 0;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty() || t.rfind("--", 0) == 0) continue;
    current += line;
    current += '\n';
    if (endsWithWord(t, "BEGIN"))
      ++depth;
    else if (depth > 0 && t.size() == 4 && endsWithWord(t, "END;"))
      --depth;
    if (depth == 0 && t.back() == ';') {
      std::string s = trim(current);
      s.pop_back();
      statements.push_back(std::move(s));
      current.clear();
    }
  }
  if (!trim(current).empty()) throw std::runtime_error("schema file " + file.string() + " ends inside a statement");
  return statements;
}

// The number of a file named NNN-what.sql; none for any other name. Plain string code: the
// one pattern is not worth what <regex> costs every build of this file.
std::optional<int> schemaNumber(const std::string& name) {
  static constexpr std::string_view kSuffix = ".sql";
  std::size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  if (digits == 0 || digits >= name.size() || name[digits] != '-') return std::nullopt;
  if (name.size() < digits + 1 + kSuffix.size() ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return std::nullopt;
  if (digits > 9) throw std::runtime_error("the number of schema file " + name + " is too large");
  return std::stoi(name.substr(0, digits));
}

// The files of every group folder of dir, by their number. Numbers are global across groups:
// the version table knows numbers, not groups. A schema file outside a group is refused rather
// than skipped, so a misplaced (or stale) file cannot go unnoticed.
std::map<int, std::filesystem::path> schemaFiles(const std::filesystem::path& dir) {
  std::map<int, std::filesystem::path> files;
  auto add = [&files](const std::filesystem::path& file, int number) {
    auto [at, added] = files.emplace(number, file);
    if (!added)
      throw std::runtime_error("two schema files have the number " + std::to_string(number) + ": " +
                               at->second.string() + " and " + file.string());
  };
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_directory()) {
      if (schemaNumber(entry.path().filename().string()))
        throw std::runtime_error("schema file " + entry.path().string() + " lies outside a group folder");
      continue;
    }
    std::error_code groupEc;
    for (const auto& file : std::filesystem::directory_iterator(entry.path(), groupEc))
      if (auto number = schemaNumber(file.path().filename().string())) add(file.path(), *number);
    if (groupEc)
      throw std::runtime_error("cannot list schema folder " + entry.path().string() + ": " + groupEc.message());
  }
  if (ec) throw std::runtime_error("cannot list schema folder " + dir.string() + ": " + ec.message());
  if (files.empty()) throw std::runtime_error("no schema files in " + dir.string());
  return files;
}

void checkDatabaseName(const std::string& name) {
  bool ok = !name.empty() && name.size() <= 64 &&
            std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
  if (!ok) throw AException("invalid database name");
}

KXBRdbmsSettings withoutDatabase(KXBRdbmsSettings s) {
  s.database.clear();
  return s;
}

}  // namespace

std::filesystem::path KXBSchema::defaultDirectory() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&KXBSchema::defaultDirectory), &info) || !info.dli_fname)
    throw std::runtime_error("cannot find the path of the database library");
  return std::filesystem::path(info.dli_fname).parent_path().parent_path() / "share" / "kxb" / "schema";
}

KXBSchemaUpdate KXBSchema::update(const KXBRdbmsSettings& settings, const std::filesystem::path& dir) {
  auto files = schemaFiles(dir);
  // A schema change may rebuild a large table: no limit on waiting for its statements.
  KXBRdbmsSettings unlimited = settings;
  unlimited.readTimeout = 0;
  unlimited.writeTimeout = 0;
  ASSession session(unlimited);
  KXBSchemaUpdate update;
  {
    ASVStr version;
    ASCursor cursor(session, "SELECT VERSION()", {}, {&version});
    if (cursor.Fetch()) update.serverVersion = version.Get();
  }
  session.Execute(
      "CREATE TABLE IF NOT EXISTS SchemaVersion (version INT NOT NULL PRIMARY KEY, "
      "name VARCHAR(255) NOT NULL, applied DATETIME NOT NULL) "
      "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_nopad_bin");
  // Every file not recorded yet is applied, also one whose number lies below files applied
  // before (work merged from parallel branches): skipping it would leave its tables out
  // for good.
  std::set<int> applied;
  std::string unknown;  // recorded files this build does not have
  {
    SchemaVersion row;
    ASCursor cursor(session, row);
    while (cursor.Fetch()) {
      applied.insert(row.version.Get());
      if (!files.count(row.version.Get())) unknown += (unknown.empty() ? "" : ", ") + row.name.Get();
    }
  }
  update.from = applied.empty() ? 0 : *applied.rbegin();
  if (!unknown.empty())
    throw std::runtime_error("the database's schema is at version " + std::to_string(update.from) +
                             ", this build's at version " + std::to_string(files.rbegin()->first) +
                             ": the database records schema files this build does not have (" + unknown +
                             "), so a newer build has changed it; start that build, or restore a backup "
                             "of the database made before it");
  for (const auto& [number, file] : files) {
    if (applied.count(number)) continue;
    for (const std::string& statement : statementsOf(file)) session.Execute(statement);
    SchemaVersion row;
    row.version = number;
    row.name = file.filename().string();
    row.applied = std::time(nullptr);
    session.Insert(row);
    applied.insert(number);
    update.applied.push_back(file.filename().string());
  }
  update.to = applied.empty() ? 0 : *applied.rbegin();
  return update;
}

void KXBSchema::createDatabase(const KXBRdbmsSettings& server, const std::string& name) {
  checkDatabaseName(name);
  ASSession session(withoutDatabase(server));
  session.Execute("CREATE DATABASE IF NOT EXISTS `" + name + "`");
  // What a table, routine or variable made without a character set of its own gets, also in
  // a database made before: the schema's files name theirs, so a configured database's
  // default does not matter, but the private one is ours to set.
  session.Execute("ALTER DATABASE `" + name + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin");
}

void KXBSchema::dropDatabase(const KXBRdbmsSettings& server, const std::string& name) {
  checkDatabaseName(name);
  ASSession session(withoutDatabase(server));
  session.Execute("DROP DATABASE IF EXISTS `" + name + "`");
}

}  // namespace KXB
