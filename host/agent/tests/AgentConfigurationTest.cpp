/*
 * Checks how the agent's XML configuration file is read: values, defaults, path resolution and the
 * complaints about unusable input. Each test passes a document to the fixture's load, which writes
 * it to a real file in a fresh folder and hands that to KXBAgentConfiguration::load. Real files
 * matter because the file's mode and folder affect the result. The refusal tests go through tables
 * of documents and compare parts of the exception text, so changed wording in the loader can fail
 * them.
 */
#include "kxb/KXBAgentConfiguration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBUnixListener.h"

namespace KXB {
namespace {

using ::testing::HasSubstr;
using Kind = KXBLibraryLoader::Kind;

class AgentConfigurationTest : public ::testing::Test {
 protected:
  // May be called several times in a test, each call overwriting the same file. The mode is set by
  // chmod after writing, because the umask limits the mode of a new file and an existing file
  // keeps its old one. The default 0600 keeps tests about other matters clear of the exposed
  // password flag.
  std::unique_ptr<KXBAgentConfiguration> load(const std::string& text, mode_t mode = 0600) {
    std::ofstream(path_) << text;
    ::chmod(path_.c_str(), mode);
    return KXBAgentConfiguration::load(path_, "/opt/kxb/lib");
  }
  // Must stay the first member: dir_ refers to the path inside it and path_ is built from it.
  KXBTempFolder folder_{"kxbconfig"};
  const std::string& dir_ = folder_.path();
  const std::string path_ = folder_.file("kxbagent.xml");
};

TEST_F(AgentConfigurationTest, ReadsEverySectionAndResolvesLibraryPaths) {
  const auto config = load(R"(<kxbagent>
      <database><socket>/run/db.sock</socket><port>3307</port><user>kxb</user>
        <password>pw</password><database>mn</database></database>
      <libraries>
        <library kind="local">libMNRelayLocal.so</library>
        <library kind="plugin">plugins/MNRelay.so</library>
        <library kind="plugin">/abs/Other.so</library>
      </libraries>
      <socket><mode>0660</mode><group>0</group></socket>
      <data><management_node><configuration><x>1</x></configuration></management_node></data>
    </kxbagent>)");
  ASSERT_TRUE(config->database().has_value());
  EXPECT_EQ(config->database()->socket, "/run/db.sock");
  EXPECT_EQ(config->database()->port, 3307u);
  EXPECT_EQ(config->database()->user, "kxb");
  EXPECT_EQ(config->database()->password, "pw");
  EXPECT_EQ(config->database()->database, "mn");
  EXPECT_FALSE(config->passwordExposed());
  ASSERT_EQ(config->libraries().size(), 3u);
  // Three rules for paths: a bare local library name is looked up in the library folder given to
  // load, a relative plugin path starts at the configuration file's folder, and an absolute path
  // stays as it is.
  EXPECT_EQ(config->libraries()[0].path, "/opt/kxb/lib/libMNRelayLocal.so");
  EXPECT_EQ(config->libraries()[0].kind, Kind::LocalLibrary);
  EXPECT_EQ(config->libraries()[1].path, dir_ + "/plugins/MNRelay.so");
  EXPECT_EQ(config->libraries()[1].kind, Kind::PlugIn);
  EXPECT_EQ(config->libraries()[2].path, "/abs/Other.so");
  EXPECT_EQ(config->socketMode(), 0660u);
  // A group may be given as a number, here 0, which needs no group name on the test machine.
  EXPECT_EQ(config->socketGroup(), 0u);
  // The whole document stays readable through message(), so sections for single operators reach
  // them without the loader knowing their contents. The starting value 0 for x makes sure that the
  // 1 really was read.
  const std::unique_ptr<const KXBMessageIterator> it(config->message().getIterator());
  std::int32_t x = 0;
  EXPECT_EQ(it->getValueInt(x, "data/management_node/configuration/x"), 0);
  EXPECT_EQ(x, 1);
}

// An empty root element is a complete configuration. The missing database is an empty optional
// rather than a set of blank settings, so callers can tell the two apart.
TEST_F(AgentConfigurationTest, DefaultsWithoutDatabaseOrSocketSection) {
  const auto config = load("<kxbagent/>");
  EXPECT_FALSE(config->database().has_value());
  EXPECT_TRUE(config->libraries().empty());
  EXPECT_EQ(config->socketMode(), 0600u);
  EXPECT_EQ(config->socketGroup(), KXBUnixListener::kNoGroup);
  EXPECT_EQ(config->maxConnections(), 256u);
}

TEST_F(AgentConfigurationTest, ReadsTheConnectionLimit) {
  struct Case {
    const char* socket;
    std::size_t limit;
  };
  // The smallest accepted limit is 1, as 0 is refused in a later test. The last case shows that a
  // socket section without a limit still gets the default of 256.
  const Case cases[] = {
      {"<socket><max_connections>1</max_connections></socket>", 1},
      {"<socket><mode>0600</mode><max_connections>4096</max_connections></socket>", 4096},
      {"<socket><mode>0660</mode></socket>", 256},
  };
  for (const Case& c : cases)
    EXPECT_EQ(load(std::string("<kxbagent>") + c.socket + "</kxbagent>")->maxConnections(), c.limit) << c.socket;
}

// The flag needs both a password and a file others can read: mode 0644 with a password sets it,
// the same mode with only a user does not. Loading succeeds either way, so the flag is a warning
// and not a refusal.
TEST_F(AgentConfigurationTest, APasswordOthersMayReadIsFlagged) {
  EXPECT_TRUE(load("<kxbagent><database><password>pw</password></database></kxbagent>", 0644)
                  ->passwordExposed());
  EXPECT_FALSE(load("<kxbagent><database><user>u</user></database></kxbagent>", 0644)->passwordExposed());
}

// An empty string means that no report is configured. Relative paths start at the configuration
// file's folder, as for plugins, and not at the library folder.
TEST_F(AgentConfigurationTest, TheEnvironmentReportIsOptionalAndResolvedLikeLibraries) {
  EXPECT_EQ("", load("<kxbagent/>")->environmentReport());
  EXPECT_EQ(dir_ + "/state/envs.xml",
            load("<kxbagent><environments><report>state/envs.xml</report></environments></kxbagent>")
                ->environmentReport());
  EXPECT_EQ("/var/lib/envs.xml",
            load("<kxbagent><environments><report>/var/lib/envs.xml</report></environments></kxbagent>")
                ->environmentReport());
}

TEST_F(AgentConfigurationTest, TheVocabularyIsOptionalAndResolvedLikeTheReport) {
  EXPECT_EQ("", load("<kxbagent/>")->vocabulary());
  EXPECT_EQ(dir_ + "/voc.xml", load("<kxbagent><vocabulary>voc.xml</vocabulary></kxbagent>")->vocabulary());
  EXPECT_EQ("/etc/voc.xml", load("<kxbagent><vocabulary>/etc/voc.xml</vocabulary></kxbagent>")->vocabulary());
}

TEST_F(AgentConfigurationTest, NodeVocabulariesAreListedInTheirOrderAndResolvedLikeTheReport) {
  EXPECT_TRUE(load("<kxbagent/>")->nodeVocabularies().empty());
  // The names are given as b before a, so a loader that sorted them would fail here.
  EXPECT_EQ(load("<kxbagent><node_vocabularies><vocabulary>b.xml</vocabulary><vocabulary>/etc/a.xml</vocabulary>"
                 "</node_vocabularies></kxbagent>")
                ->nodeVocabularies(),
            (std::vector<std::string>{dir_ + "/b.xml", "/etc/a.xml"}));
}

// A value that is present but unusable must stop the load rather than fall back to a default: an
// empty max_connections is refused although a missing one gives 256.
TEST_F(AgentConfigurationTest, RefusesWhatItCannotUse) {
  struct Case {
    const char* text;
    const char* complaint;
  };
  // The values sit just outside what is allowed or look nearly right. Port 70000 is above 65535,
  // the mode 0999 has digits that are not octal, and 12abc and 4.5 begin with a valid number, so
  // the whole text must be checked. The limit 99999999999 does not fit in 32 bits.
  const Case cases[] = {
      {"<kxbagent><libraries>", "malformed"},
      {"<kxbagent><libraries><library kind=\"extra\">x.so</library></libraries></kxbagent>", "kind must be"},
      {"<kxbagent><libraries><library kind=\"local\"/></libraries></kxbagent>", "without a file name"},
      {"<kxbagent><database><port>70000</port></database></kxbagent>", "port"},
      {"<kxbagent><socket><mode>0999</mode></socket></kxbagent>", "socket mode"},
      {"<kxbagent><socket><mode>0066</mode></socket></kxbagent>", "socket mode"},  // owner locked out
      {"<kxbagent><socket><group>no-such-group-here</group></socket></kxbagent>", "unknown socket group"},
      {"<kxbagent><socket><max_connections>0</max_connections></socket></kxbagent>", "max_connections"},
      {"<kxbagent><socket><max_connections>-4</max_connections></socket></kxbagent>", "max_connections"},
      {"<kxbagent><socket><max_connections>many</max_connections></socket></kxbagent>", "max_connections"},
      {"<kxbagent><socket><max_connections>12abc</max_connections></socket></kxbagent>", "max_connections"},
      {"<kxbagent><socket><max_connections>4.5</max_connections></socket></kxbagent>", "max_connections"},
      {"<kxbagent><socket><max_connections>99999999999</max_connections></socket></kxbagent>", "max_connections"},
      {"<kxbagent><socket><max_connections/></socket></kxbagent>", "max_connections"},
      {"<kxbagent><environments/></kxbagent>", "environments without a <report>"},
      {"<kxbagent><environments><report></report></environments></kxbagent>", "environments without a <report>"},
      {"<kxbagent><vocabulary/></kxbagent>", "<vocabulary> names no file"},
      {"<kxbagent><node_vocabularies><vocabulary/></node_vocabularies></kxbagent>", "naming no file"},
  };
  for (const Case& c : cases) {
    try {
      load(c.text);
      // Records the failure without leaving the loop, so one run shows every document that was
      // wrongly accepted.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.complaint)) << c.text;
      // The message must also name the file, so that whoever reads it knows which configuration to
      // correct.
      EXPECT_THAT(e.what(), HasSubstr(path_)) << c.text;
    }
  }
  // Calls the loader directly, because the fixture's load would create the file first.
  EXPECT_THROW(KXBAgentConfiguration::load(dir_ + "/missing.xml", "/lib"), std::runtime_error);
}

TEST_F(AgentConfigurationTest, TheGroupNamesTheOwnNodeAndTheSlavesSockets) {
  const std::string own = "0a1b2c3d-0000-4000-8000-000000000001";
  const std::string slave = "0a1b2c3d-0000-4000-8000-000000000002";
  const auto config = load("<kxbagent><group><eid>" + own + "</eid><slave><eid>" + slave +
                           "</eid><socket>node2/kxbagent.sock</socket></slave></group></kxbagent>");
  ASSERT_TRUE(config->group().localEID.has_value());
  EXPECT_EQ(config->group().localEID->toString(), own);
  ASSERT_EQ(config->group().slaves.size(), 1u);
  EXPECT_EQ(config->group().slaves[0].eid.toString(), slave);
  // A relative socket path starts at the configuration file's folder, as the other paths do.
  EXPECT_EQ(config->group().slaves[0].socketPath, dir_ + "/node2/kxbagent.sock");
  EXPECT_FALSE(config->group().slaves[0].peerUid.has_value());  // this process's own
  EXPECT_TRUE(load("<kxbagent/>")->group().slaves.empty());
  // The uid 0 must come back as a value and not as a missing one, which is why peerUid is an
  // optional. The largest case is 2^31 - 1.
  const struct {
    const char* uid;
    uid_t read;
  } uids[] = {{"0", 0}, {"1002", 1002}, {"2147483647", 2147483647}};
  for (const auto& u : uids) {
    const auto withUid = load("<kxbagent><group><slave><eid>" + slave + "</eid><socket>/s</socket><uid>" + u.uid +
                              "</uid></slave></group></kxbagent>");
    // at(0) throws on an empty list, so a lost slave fails the test instead of reading past the
    // end.
    EXPECT_EQ(withUid->group().slaves.at(0).peerUid, std::optional<uid_t>(u.read)) << u.uid;
  }

  // The long path has 121 characters with its slash, more than the 108 bytes of a Unix socket
  // address. The repeated slave has two different sockets, so the identifier alone decides what
  // counts as a duplicate. An empty uid is refused, while leaving the element out is allowed.
  const struct Case {
    const char* what;
    std::string group;
    const char* says;
  } refused[] = {
      {"an id that is no identifier", "<slave><eid>node-2</eid><socket>/s</socket></slave>", "not a node identifier"},
      {"no socket", "<slave><eid>" + slave + "</eid></slave>", "has no <socket>"},
      {"a path no socket address holds", "<slave><eid>" + slave + "</eid><socket>/" + std::string(120, 'x') +
                                             "</socket></slave>", "too long"},
      {"a slave twice", "<slave><eid>" + slave + "</eid><socket>/a</socket></slave><slave><eid>" + slave +
                            "</eid><socket>/b</socket></slave>", "given twice"},
      {"the own node as a slave", "<eid>" + slave + "</eid><slave><eid>" + slave + "</eid><socket>/a</socket></slave>",
       "own node"},
      {"a negative uid", "<slave><eid>" + slave + "</eid><socket>/a</socket><uid>-1</uid></slave>", "not a user id"},
      {"a uid by name", "<slave><eid>" + slave + "</eid><socket>/a</socket><uid>nobody</uid></slave>", "not a user id"},
      {"a uid with a tail", "<slave><eid>" + slave + "</eid><socket>/a</socket><uid>12abc</uid></slave>", "not a user id"},
      {"an empty uid", "<slave><eid>" + slave + "</eid><socket>/a</socket><uid/></slave>", "not a user id"},
      {"a uid out of range", "<slave><eid>" + slave + "</eid><socket>/a</socket><uid>99999999999</uid></slave>",
       "not a user id"},
  };
  for (const Case& c : refused) {
    // Adds the case's description to a failure, since the expectations below do not print the
    // document.
    SCOPED_TRACE(c.what);
    try {
      load("<kxbagent><group>" + c.group + "</group></kxbagent>");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.says));
    }
  }
}

}  // namespace
}  // namespace KXB
