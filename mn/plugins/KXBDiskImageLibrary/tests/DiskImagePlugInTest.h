// DiskImagePlugInTest: the fixture of the plug-in's tests through the request router: the
// real KXBDiskImageLibrary.so loaded once per suite, a fresh database and fresh share folders
// per test, the clock set (and stepped by the tests), and the operators configured with the
// run's smbd port. Each test ends with the operators shut down, so the next one starts them
// anew with its own configuration.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kxb/Clock.h"
#include "kxb/KXBDiskImageLibraryTest.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBProgressReport.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBTestCall.h"
#include "kxb/KXBTestPlugIn.h"
#include "kxb/KXBTestReplySink.h"
#include "kxb/KXBTestShares.h"

#ifndef KXB_PLUGIN_DIR
#error "KXB_PLUGIN_DIR must name the folder of KXBDiskImageLibrary.so"
#endif

namespace KXB {

class DiskImagePlugInTest : public KXBDiskImageLibraryTest {
 protected:
  static constexpr long kNow = 1800000000;

  using Outcome = KXBTestOutcome;

  static void SetUpTestSuite() { plugIn_ = new KXBTestPlugIn(KXB_PLUGIN_DIR "/KXBDiskImageLibrary.so"); }
  static void TearDownTestSuite() {
    delete plugIn_;
    plugIn_ = nullptr;
  }

  DiskImagePlugInTest() {
    Clock::setOverride(Clock::clock::from_time_t(kNow));
    configure();
  }
  ~DiskImagePlugInTest() override {
    drainRequests();
    shutdownOperators();
    Clock::clearOverride();
  }

  // Hands the operators the plug-in's section with the smbd's port and these settings.
  void configure(const std::string& settings = "") const {
    KXBMessage configuration;
    ASSERT_EQ(configuration.fromText("<kxbagent><data><disk_image_library><configuration><smb_port>" +
                                     std::to_string(shares.clientSettings().port) + "</smb_port>" + settings +
                                     "</configuration></disk_image_library></data></kxbagent>"),
              0);
    configureOperators(configuration);
  }

  static Outcome call(const std::string& command, const std::string& body = "") {
    return callOperator("disk_image_library", command, body);
  }

  static std::vector<std::string> values(const std::string& answer, int id) { return elementValues(answer, id); }

  static KXBGUID guidOf(const std::string& text) {
    KXBGUID id;
    EXPECT_TRUE(id.fromString(text)) << text;
    return id;
  }

  KXBTestShares shares;

 private:
  static inline KXBTestPlugIn* plugIn_ = nullptr;
};

}  // namespace KXB
