// get_summary through the real kxbagent (with MNRelay, its environments from a report file
// and the shipped vocabulary) and the real kxbctl, on a fresh database of the run's server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace {

// The same id is used for the reported node, as the parent of both containers and as the filter of
// the request, which is what ties the three together.
const char* const kNode = "00000000-0000-0000-0000-000000000101";

// The node names one child type besides its own, which leads to the key "kx.hn.vt". The containers
// differ in status, in alert and in the case of their platform name, so each counter has something
// to tell apart or to merge.
std::string report() {
  return std::string("<environments>") +
         "<environment><type>hwnode</type><eid>" + kNode +
         "</eid><status>6</status><configuration><OS><Platform>Linux</Platform></OS><_2153>taluvenco</_2153>"
         "</configuration></environment>"
         "<environment><type>taluvenco</type><eid>00000000-0000-0000-0000-000000000201</eid><parent>" + kNode +
         "</parent><status>6</status><alert>1</alert><configuration><OS><Platform>Linux</Platform></OS>"
         "<Veid>201</Veid></configuration></environment>"
         "<environment><type>taluvenco</type><eid>00000000-0000-0000-0000-000000000202</eid><parent>" + kNode +
         "</parent><status>3</status><configuration><OS><Platform>linux</Platform></OS><Veid>202</Veid>"
         "</configuration></environment></environments>";
}

// The count of a summary and the count of one "type/key" entry in it (-1: absent).
long long entryOf(const KXB::KXBMessage& answer, const std::string& summary, const std::string& type,
                  const std::string& key) {
  // The iterator is owned here and refers to the answer, which the caller keeps alive during the
  // call.
  std::unique_ptr<const KXB::KXBMessageIterator> it(answer.getIterator());
  if (it->seek("summary/" + summary) != 0) return -1;
  if (type.empty()) {
    // An empty type asks for the summary's own count. The -1 stays if the value cannot be read.
    std::int32_t count = -1;
    it->getValueInt(count, 1040);
    return count;
  }
  for (int more = it->firstChild(1029); more == 0; more = it->nextSibling(1029)) {
    std::string text;
    std::int64_t count = -1;
    // An entry matches only if its type, its key and a readable count are all there; otherwise the
    // search goes on and may end with -1.
    if (it->getTypeName() == type && it->getValue(text, 1026) == 0 && text == key && it->getValueInt64(count, 1259) == 0)
      return count;
  }
  return -1;
}

TEST(SummaryEndToEndTest, TheClientGetsBothSummariesOfANode) {
  KXB::KXBTestDatabase database;
  KXB::KXBTempFolder folder{"kxbsum"};
  // Cuts the file name off the example configuration's path, as the shipped vocabulary is taken
  // from the same folder.
  const std::string examples = std::string(KXB_EXAMPLE_CONFIG).substr(0, std::string(KXB_EXAMPLE_CONFIG).rfind('/'));
  // The stream is a temporary and closes at the end of this statement, so the report is fully
  // written before the agent starts.
  std::ofstream(folder.file("envs.xml")) << report();
  KXB::KXBEndToEndHost host(folder, KXB_AGENT_BINARY, KXB_CTL_BINARY);
  host.start(KXB::EndToEnd::agentConfig(
      database.settings(), {"MNRelay"},
      KXB::EndToEnd::reportSection("envs.xml") + "<vocabulary>" + examples + "/kxbvocabulary.xml</vocabulary>"));

  const KXB::KXBProgramRun run =
      host.ctl("summarym", "get_summary", std::string("<body><_1010>") + kNode + "</_1010></body>");
  // Stops here on failure, since parsing the output would only hide the cause; the agent's
  // diagnostics are printed with it.
  ASSERT_EQ(0, run.exitCode) << run.out << run.err << host->diagnostics();
  KXB::KXBMessage answer;
  ASSERT_EQ(0, answer.fromText(run.out)) << run.out;
  EXPECT_EQ(1, entryOf(answer, "hn_summary", "", "")) << run.out;
  EXPECT_EQ(1, entryOf(answer, "hn_summary", "env_vt_type", "kx.hn.vt")) << run.out;
  EXPECT_EQ(2, entryOf(answer, "ct_summary", "", "")) << run.out;
  EXPECT_EQ(1, entryOf(answer, "ct_summary", "env_status_type", "running")) << run.out;
  // Status 3 gets the name "down" from the shipped vocabulary, so this also checks that the agent
  // loaded it.
  EXPECT_EQ(1, entryOf(answer, "ct_summary", "env_status_type", "down")) << run.out;
  EXPECT_EQ(1, entryOf(answer, "ct_summary", "env_alerted_type", "alerted")) << run.out;
  // "Linux" and "linux" are merged into one key with a count of 2.
  EXPECT_EQ(2, entryOf(answer, "ct_summary", "env_platform_type", "linux")) << run.out;

  // A body without a node id must be refused. The message is looked for in both output streams, so
  // the check does not depend on which one carries it.
  const KXB::KXBProgramRun bad = host.ctl("summarym", "get_summary", "<body/>");
  EXPECT_NE(std::string::npos, (bad.out + bad.err).find("summary filter format is invalid")) << bad.out << bad.err;
}

}  // namespace
