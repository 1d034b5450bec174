// What the real host says and does about its database at start: a database a newer build
// brought further is refused before anything is written, a start that brings the schema up
// says from which version to which and what it applied, and a configured server is named
// in the log without the credentials that open it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"

namespace KXB {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string fileText(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

class DatabaseStartEndToEndTest : public ::testing::Test {
 protected:
  // The recorded schema files, one "number name" a line, in number order.
  static std::string recorded() {
    KXBRdbmsTran tran;
    ASInt version;
    ASVStr name;
    ASCursor cursor(*tran, "SELECT version, name FROM SchemaVersion ORDER BY version", {}, {&version, &name});
    std::string out;
    while (cursor.Fetch()) out += std::to_string(version.Get()) + " " + name.Get() + "\n";
    return out;
  }

  // The highest recorded version.
  static int highest() {
    KXBRdbmsTran tran;
    ASInt version;
    ASCursor cursor(*tran, "SELECT MAX(version) FROM SchemaVersion", {}, {&version});
    return cursor.Fetch() ? version.Get() : 0;
  }

  static void execute(const std::string& sql) {
    KXBRdbmsTran tran;
    tran->Execute(sql);
    tran.commit();
  }

  // Takes the record of the file that makes every text compare byte by byte away, as if
  // the database had not met it yet: applied again it converts every table to what it
  // already is, so it is harmless. Returns that file's name.
  static std::string forgetAHarmlessFile() {
    std::string name;
    {
      KXBRdbmsTran tran;
      ASVStr n;
      ASCursor cursor(*tran, "SELECT name FROM SchemaVersion WHERE version = 90", {}, {&n});
      if (cursor.Fetch()) name = n.Get();
    }
    execute("DELETE FROM SchemaVersion WHERE version = 90");
    return name;
  }

  std::string log() const { return fileText(host_.state() + "/kxbagent.log"); }
  std::string output() const { return fileText(host_.state() + "/kxbagent.out"); }

  KXBTestDatabase database_;
  KXBTempFolder folder_{"kxbdbstart"};
  KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY};
};

TEST_F(DatabaseStartEndToEndTest, ADatabaseANewerBuildBroughtFurtherIsRefusedAndNothingIsWritten) {
  const int own = highest();  // a fresh database of this build has each of its files
  const std::string forgotten = forgetAHarmlessFile();
  ASSERT_FALSE(forgotten.empty());
  const int newer = own + 1000;
  execute("INSERT INTO SchemaVersion (version, name, applied) VALUES (" + std::to_string(newer) +
          ", '" + std::to_string(newer) + "-of-a-later-build.sql', UTC_TIMESTAMP())");
  const std::string before = recorded();

  try {
    host_.start(EndToEnd::agentConfig(database_.settings(), {"MNRelay"}));
    ADD_FAILURE() << "the host started on a newer database:\n" << host_->diagnostics();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("kxbagent exited with 1 while starting"));
  }
  const std::string line = "the database's schema is at version " + std::to_string(newer) +
                           ", this build's at version " + std::to_string(own) +
                           ": the database records schema files this build does not have (" +
                           std::to_string(newer) + "-of-a-later-build.sql)";
  EXPECT_THAT(log(), HasSubstr(line));
  EXPECT_THAT(output(), HasSubstr(line)) << "whoever started the host sees it";
  EXPECT_THAT(log(), Not(HasSubstr("database schema")));
  // The file this build has and the database lacks was not applied.
  EXPECT_EQ(recorded(), before);
  EXPECT_THAT(recorded(), Not(HasSubstr(forgotten)));
}

TEST_F(DatabaseStartEndToEndTest, AStartSaysFromWhichVersionToWhichAndWhatItApplied) {
  const int newest = highest();
  const std::string name = forgetAHarmlessFile();
  ASSERT_FALSE(name.empty());
  const int from = highest();

  host_.start(EndToEnd::agentConfig(database_.settings(), {"MNRelay"}));
  EXPECT_THAT(log(), HasSubstr("database schema brought from version " + std::to_string(from) + " to " +
                               std::to_string(newest) + ": applied " + name + "\n"));
  EXPECT_EQ(host_->stop(), 0);

  // A start with nothing to do keeps its short line.
  host_.start(EndToEnd::agentConfig(database_.settings(), {"MNRelay"}));
  EXPECT_THAT(log(), HasSubstr("database schema at version " + std::to_string(newest) + "\n"));
}

TEST_F(DatabaseStartEndToEndTest, TheLogNamesTheConfiguredServerWithoutItsCredentials) {
  // A user of its own with a password, as an external server's would be.
  const std::string user = "kxbstart_" + database_.settings().database.substr(5);
  const std::string password = "Pw-in-no-log-4711";
  execute("CREATE USER '" + user + "'@'localhost' IDENTIFIED BY '" + password + "'");
  execute("GRANT ALL ON `" + database_.settings().database + "`.* TO '" + user + "'@'localhost'");
  KXBRdbmsSettings settings = database_.settings();
  settings.user = user;
  std::string config = EndToEnd::agentConfig(settings, {"MNRelay"});
  config.replace(config.find("</user>"), 7, "</user><password>" + password + "</password>");

  host_.start(config);
  execute("DROP USER '" + user + "'@'localhost'");
  EXPECT_THAT(log(), HasSubstr("opened database " + settings.database + " on socket " + settings.socket +
                               ", MariaDB 1"));
  EXPECT_THAT(log(), Not(HasSubstr(password)));
  EXPECT_THAT(log(), Not(HasSubstr(user)));
}

}  // namespace
}  // namespace KXB
