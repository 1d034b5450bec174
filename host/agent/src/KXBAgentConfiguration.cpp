/*
 * Turns the host's configuration file into one checked object, or throws std::runtime_error at the
 * first entry that fails a check. load() parses the text into message_, which the object keeps,
 * and moves a single iterator through the sections; a section entered here is left again before
 * the next one is sought. Sections are optional, but one that is present must be complete where
 * the host depends on it. Relative file names are joined to a folder on the way, so users of the
 * object get paths they can open as they stand.
 */
#include "kxb/KXBAgentConfiguration.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBSocketServer.h"
#include "kxb/KXBUnixListener.h"

namespace KXB {

namespace {

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file named in the configuration: absolute as given, otherwise beside the configuration.
std::string inFolder(const std::string& file, const std::string& configFolder) {
  // Needs a non-empty name, as front() of an empty string is undefined; load() rejects empty names
  // before it calls this.
  return file.front() == '/' ? file : configFolder + "/" + file;
}

// Three forms of a library name: "/opt/a.so" stays as it is, "plugins/a.so" is taken from the
// configuration's folder, and a bare "a.so" from the library folder. A library beside the
// configuration must therefore be written "./a.so".
std::string resolveLibraryPath(const std::string& given, const std::string& configFolder,
                               const std::string& libraryFolder) {
  if (given.front() == '/') return given;
  if (given.find('/') != std::string::npos) return configFolder + "/" + given;
  return libraryFolder + "/" + given;
}

// The group database is asked first, so a group whose name consists of digits wins over the id of
// that number. Otherwise "1001" is taken as the id itself, without a group of that id having to
// exist.
gid_t groupByName(const std::string& name) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->gr_gid;
  const bool numeric = name.find_first_not_of("0123456789") == std::string::npos;
  if (numeric) return static_cast<gid_t>(std::stoul(name));
  throw std::runtime_error("unknown socket group \"" + name + "\"");
}

}  // namespace

KXBAgentConfiguration::~KXBAgentConfiguration() = default;

std::unique_ptr<KXBAgentConfiguration> KXBAgentConfiguration::load(const std::string& path,
                                                                   const std::string& libraryFolder) {
  std::unique_ptr<KXBAgentConfiguration> config(new KXBAgentConfiguration());
  // These hold when <socket> or the entry in it is absent; the socket block below overwrites them.
  config->socketGroup_ = KXBUnixListener::kNoGroup;
  config->maxConnections_ = KXBSocketServer::kDefaultMaxConnections;
  config->message_ = std::make_unique<KXBMessage>();
  if (config->message_->fromText(readWholeFile(path)) != 0)
    throw std::runtime_error(path + ": " + getErrorMessage());
  // Puts the configuration's path before the text, so the log line of a failed start tells which
  // file to correct.
  const auto fail = [&path](const std::string& what) { return std::runtime_error(path + ": " + what); };

  KXBMessageIterator it(*config->message_);
  if (it.seek("database") == 0) {
    KXBRdbmsSettings& db = config->database_.emplace();
    it.getValue(db.socket, "socket");
    it.getValue(db.host, "host");
    it.getValue(db.user, "user");
    it.getValue(db.password, "password");
    it.getValue(db.database, "database");
    // The port is looked for first because leaving it out is allowed, while one that is present
    // must lie in 1 to 65535.
    if (it.hasChild("port") == 0) {
      std::int32_t port = 0;
      if (it.getValueInt(port, "port") != 0 || port <= 0 || port > 65535)
        throw fail("database port is not a port number");
      db.port = static_cast<unsigned>(port);
    }
    it.leaveElement();
    struct stat info{};
    // Set when group or others have any permission bit on a file that holds a password: mode 0640
    // gives 040 and counts, 0600 gives 0 and does not. If stat fails, the flag stays false and
    // loading goes on.
    config->passwordExposed_ =
        !db.password.empty() && ::stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0;
  }

  // "/etc/kxb/host.xml" gives "/etc/kxb", and a bare "host.xml" gives ".". For "/host.xml" the
  // folder is empty, which still works because each join adds its own slash.
  const std::string configFolder =
      path.find('/') == std::string::npos ? "." : path.substr(0, path.find_last_of('/'));
  if (it.seek("libraries") == 0) {
    for (int more = it.firstChild("library"); more == 0; more = it.nextSibling("library")) {
      // Declared inside the loop, so a library without a kind cannot take over the kind of the one
      // before it.
      std::string kind;
      std::string file = it.getText();
      if (file.empty()) throw fail("a library without a file name");
      it.getAttribute("kind", kind);
      if (kind != "local" && kind != "plugin")
        throw fail("library " + file + ": kind must be \"local\" or \"plugin\"");
      config->libraries_.push_back(
          {resolveLibraryPath(file, configFolder, libraryFolder),
           kind == "plugin" ? KXBLibraryLoader::Kind::PlugIn : KXBLibraryLoader::Kind::LocalLibrary});
    }
    it.toRoot();
  }

  if (it.seek("socket") == 0) {
    std::string mode;
    if (it.getValue(mode, "mode") == 0) {
      std::size_t used = 0;
      unsigned long bits = 0;
      try {
        bits = std::stoul(mode, &used, 8);
      } catch (const std::exception&) {
        // Text that is no number, or too large a one, is not reported here but falls into the
        // check below, which rejects a count of 0.
        used = 0;
      }
      // The whole text must be octal: "0689" stops at the 8 with 2 of 4 characters used and fails.
      // The test for 0 catches an empty mode, whose length would equal the count. The owner's read
      // and write bits are required, so 0660 passes and 0060 does not.
      if (used != mode.size() || used == 0 || bits > 0777 || (bits & 0600) != 0600)
        throw fail("socket mode \"" + mode + "\" is not an octal mode of at most 0777 with 0600 in it");
      config->socketMode_ = static_cast<mode_t>(bits);
    }
    std::string group;
    if (it.getValue(group, "group") == 0) {
      // Rethrown through fail() so that the message names the configuration file too.
      try {
        config->socketGroup_ = groupByName(group);
      } catch (const std::exception& e) {
        throw fail(e.what());
      }
    }
    if (it.hasChild("max_connections") == 0) {
      std::int32_t max = 0;
      if (it.getValueInt(max, "max_connections") != 0 || max < 1)
        throw fail("socket max_connections is not a whole number of at least 1");
      config->maxConnections_ = static_cast<std::size_t>(max);
    }
    it.toRoot();
  }

  try {
    config->group_ = KXBGroupConfiguration::read(it, configFolder);
  } catch (const std::exception& e) {
    throw fail(e.what());
  }
  if (it.seek("environments") == 0) {
    std::string report;
    // Leaving out the section means no report, and the path stays empty; a section without a file
    // name is an error.
    if (it.getValue(report, "report") != 0 || report.empty())
      throw fail("environments without a <report> file");
    config->environmentReport_ = inFolder(report, configFolder);
    it.toRoot();
  }
  if (it.hasChild("vocabulary") == 0) {
    std::string vocabulary;
    if (it.getValue(vocabulary, "vocabulary") != 0 || vocabulary.empty())
      throw fail("<vocabulary> names no file");
    config->vocabulary_ = inFolder(vocabulary, configFolder);
  }
  if (it.seek("node_vocabularies") == 0) {
    for (int at = it.firstChild("vocabulary"); at == 0; at = it.nextSibling("vocabulary")) {
      std::string file;
      if (it.getValue(file) != 0 || file.empty()) throw fail("<node_vocabularies> has a <vocabulary> naming no file");
      // Kept in file order, which is the order the vocabulary feed works in.
      config->nodeVocabularies_.push_back(inFolder(file, configFolder));
    }
    it.toRoot();
  }
  return config;
}

}  // namespace KXB
