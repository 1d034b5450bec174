// SampleMPlugInTest: the fixture of the "sample_manager" operator's tests through the
// request router: the real KXBSampleManager.so loaded once per suite, a fresh database per
// test with the mirror's updaters registered (samples are written only through them), a
// library object to look at what the operator stored, and scripted nodes reached through
// the node directory. Environments put into the cache are taken out again at the end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MirrorUpdaters.h"
#include "SampleStoreTest.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBProgressReport.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestCall.h"
#include "kxb/KXBTestPlugIn.h"
#include "kxb/KXBTestReplySink.h"
#include "kxb/KXBUnixNodeTransport.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXNEnv.h"

#ifndef KXB_PLUGIN_DIR
#error "KXB_PLUGIN_DIR must name the folder of KXBSampleManager.so"
#endif

namespace KXB::sample_op_test {

using sample_test::containerSample;
using sample_test::nameOf;
using sample_test::vmSample;

// A sample's message form, as a request carries it.
inline std::string sampleXml(const KXBEnvSample& sample) {
  KXBMessage message;
  EXPECT_EQ(message.fromText("<body/>"), 0);
  const std::unique_ptr<KXBMessageIterator> root(message.getIterator());
  EXPECT_EQ(root->putObj(sample, KXBEnvSample::kElement), 0);
  const std::string text = message.toText();
  const std::size_t from = text.find("<_2291"), to = text.rfind("</_2291>");
  return text.substr(from, to + 8 - from);
}

// A configuration's message form as a request carries it whole, under element id.
inline std::string configXml(int id, const std::shared_ptr<KXBEnvConfig>& config) {
  const std::string sample = sampleXml(KXBEnvSample(KXBGUID(), config));
  const std::size_t from = sample.find("<configuration>") + 15, to = sample.rfind("</configuration>");
  return "<_" + std::to_string(id) + ">" + sample.substr(from, to - from) + "</_" + std::to_string(id) + ">";
}

inline std::string element(int id, const std::string& value) {
  return "<_" + std::to_string(id) + ">" + value + "</_" + std::to_string(id) + ">";
}

class SampleMPlugInTest : public ::testing::Test {
 protected:
  using Outcome = KXBTestOutcome;

  static void SetUpTestSuite() { plugIn_ = new KXBTestPlugIn(KXB_PLUGIN_DIR "/KXBSampleManager.so"); }
  static void TearDownTestSuite() {
    delete plugIn_;
    plugIn_ = nullptr;
  }

  ~SampleMPlugInTest() override {
    drainRequests();
    for (const KXBEID& eid : added_) envCache()->removeEnv(eid);
    KXBNodeDirectory::instance().shutdown();
  }

  static Outcome call(const std::string& command, const std::string& body = "") {
    return callOperator("sample_manager", command, body);
  }

  static std::vector<std::string> values(const std::string& answer, int id) { return elementValues(answer, id); }
  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // Registers the Library Template Storage (flag 0x8) at path, online unless told otherwise.
  KXBGUID addStorage(const std::string& path, const std::string& user, const std::string& password,
                     int status = FileShareOnline) {
    KXBDiskImageLibraryLocal shares{KXBAccessProviderSP()};
    KXBFileShare share;
    share.name = path;
    share.path = path;
    share.flags = static_cast<int>(FileShareTemplateStorage);
    share.user = user;
    share.password = password;
    KXBGUID id;
    EXPECT_EQ(shares.addFileShare(&id, share, false), 0) << getErrorMessage();
    EXPECT_EQ(shares.setFileShareStatus(id, status), 0) << getErrorMessage();
    return id;
  }

  // Stores the samples as they are (no storage files).
  void store(std::initializer_list<KXBEnvSample> list) {
    KXBGUID unused;
    for (const KXBEnvSample& s : list) ASSERT_EQ(library.add(s, &unused, false), 0) << getErrorMessage();
  }
  KXBEnvSampleList stored(const KXBGUIDSet& ids = {}) {
    KXBEnvSampleList out;
    EXPECT_EQ(library.get(&out, ids), 0) << getErrorMessage();
    return out;
  }

  // An environment of the cache below node.
  KXBEID addEnv(const KXBEnvTypeName& type, const KXBEID& parent, const KXBVEnvConfig& config,
                KXBEnvStatus status = KXBEnvStatus()) {
    KXBEID eid;
    eid.generate();
    envCache()->putEnv(KXBEnv(type, eid, parent, status, config));
    added_.push_back(eid);
    return eid;
  }

  // A scripted node at id, served through the node directory.
  KXBScriptedNode& node(const KXBEID& id) {
    nodes_.push_back(std::make_unique<KXBScriptedNode>(folder_.file("node" + std::to_string(nodes_.size()) + ".sock")));
    KXBNodeDirectory::instance().addSlave(id, new KXBUnixNodeTransport(nodes_.back()->socketPath()));
    return *nodes_.back();
  }

  KXBTestDatabase db;
  sample_test::MirrorUpdaters updaters;  // samples are written only through them
  KXBSampleMLocal library{KXBAccessProviderSP()};

 private:
  static inline KXBTestPlugIn* plugIn_ = nullptr;
  std::vector<KXBEID> added_;
  KXBTempFolder folder_;
  std::vector<std::unique_ptr<KXBScriptedNode>> nodes_;
};

}  // namespace KXB::sample_op_test
