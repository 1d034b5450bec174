// KXBTestSampleManager: a stand-in for the own node's sample manager while no sample manager
// library is loaded. Construction registers a local factory in the kit's sample-manager
// multiplexer under the empty name (where KXBSampleMAgent looks for the own node);
// destruction removes it. It counts the calls the disk image library makes and answers
// them with the results the test sets. One per test, on the test's main thread.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include <boost/shared_ptr.hpp>

#include "kxb/KXBFunctionalFactoryLocal.h"
#include "kxb/KXBLibFunctionality.h"
#include "kxb/KXBRequestModificatorLocal.h"
#include "kxb/KXBSampleMBase.h"

namespace KXB {

class KXBTestSampleManager {
 public:
  struct Counters {
    std::atomic<int> syncFileShare{0};
    std::atomic<int> updateTemplatesStatus{0};
    std::atomic<int> syncResult{0};
    std::function<void()> onStatus;  // set on the test's main thread while no call runs
  };

  KXBTestSampleManager() {
    counters().syncFileShare = 0;
    counters().updateTemplatesStatus = 0;
    counters().syncResult = 0;
    counters().onStatus = nullptr;
    multiplexer().registerLocalFactory(boost::shared_ptr<KXBFunctionalFactoryLocal<boost::shared_ptr<KXBSampleM>>>(
                                           new KXBFunctionalFactoryLocalImpl<boost::shared_ptr<KXBSampleM>, Local>),
                                       "");
  }
  ~KXBTestSampleManager() {
    multiplexer().unregisterLocalFactory("");
    counters().onStatus = nullptr;
  }
  KXBTestSampleManager(const KXBTestSampleManager&) = delete;
  KXBTestSampleManager& operator=(const KXBTestSampleManager&) = delete;

  int syncCalls() const { return counters().syncFileShare.load(); }
  int statusCalls() const { return counters().updateTemplatesStatus.load(); }
  // What syncFileShare answers from now on (0 by default).
  void setSyncResult(int result) { counters().syncResult = result; }
  // Runs inside every updateTemplatesStatus call, on the caller's thread: that is, after a
  // probe of the template storage and before its status is stored.
  void setStatusHook(std::function<void()> step) { counters().onStatus = std::move(step); }

 private:
  class Local : public KXBRequestModificatorLocal<KXBSampleM>, public virtual KXBSampleM {
   public:
    explicit Local(const KXBAccessProviderSP& provider) : KXBRequestModificatorLocal<KXBSampleM>(provider) {}
    // Only the storage's two calls are served; the others are not the disk image library's.
    int add(const KXBEnvSample&, KXBGUID*) override { return -1; }
    int del(const KXBGUIDSet&) override { return -1; }
    int get(KXBEnvSampleList*, const KXBGUIDSet&) override { return -1; }
    int set(const KXBGUID&, const KXBEnvSample&, KXBEnvSample*) override { return -1; }
    int importSample(const KXBEID&, const KXBGUID&, KXBEnvSample*) override { return -1; }
    int clone(const KXBGUID&, KXBGUID*) override { return -1; }
    int reinstall(const KXBEID&) override { return -1; }
    int syncFileShare() override {
      ++counters().syncFileShare;
      return counters().syncResult.load();
    }
    int updateTemplatesStatus() override {
      ++counters().updateTemplatesStatus;
      if (counters().onStatus) counters().onStatus();
      return 0;
    }
  };

  static Counters& counters() {
    static Counters c;
    return c;
  }
  static KXBFunctionalMultiplexer<boost::shared_ptr<KXBSampleM>>& multiplexer() {
    return KXBFunctionality<KXBLibFunctionality>::kit().getSampleMMultiplexer();
  }
};

}  // namespace KXB
