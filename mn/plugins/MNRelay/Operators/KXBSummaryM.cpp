// The "summarym" operator: "get_summary" counts the hardware nodes and the other
// environments below an object of the objects tree (usually a group) that the caller may
// see, and answers two summaries, "hn_summary" and "ct_summary" (Summary/KXBSummary.h).
//
// Who may see what: a caller holding the summary right on the filter object sees it and
// everything below it; any other caller sees only the objects below it on which the rights
// table grants it that right. The node the operator runs on is never counted. Objects that
// are no environment the host knows are skipped.
//
// Threads: handlers run on the pooled accesser's workers, several at once on this one
// operator object. So every request counts into summaries of its own (made by the
// handler), and the one thing requests share, what the disk counter learnt about the
// nodes' partitions and paths, keeps its own lock (KXBDiskLocations). Failures leave the
// handler as exceptions, which the frame answers: 400 for an unreadable filter, 1 without
// an environment list, 3101 when the database fails; no summary is then written.
#include <sys/types.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "KXBDiskLocations.h"
#include "KXBNodeDiskAgents.h"
#include "KXBObjectsBelow.h"
#include "KXBSummary.h"
#include "kxb/KXBAccessChecker.h"
#include "kxb/KXBAccessPrototype.h"
#include "kxb/KXBConfiguration.h"
#include "kxb/KXBEnv.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBException.h"
#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBOperatorFunctionalPrototype.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBSecurityIds.h"

namespace KXB {

namespace {

constexpr int kFilterElement = 1010;

class KXBSummaryM : public KXBOperatorFunctionalPrototype {
 public:
  KXBSummaryM()
      : questions_([this] { return KXBAccessProviderSP(getLocalAccess()); }), locations_(questions_) {
    const CommandEntry commands[] = {
        {"get_summary", method(&KXBSummaryM::handleGetSummary, 100, 0)},
        {"", {}},
    };
    addCommands(commands);
    setErrorTable(KXBErrors, kErrorDatabase);
  }
  ~KXBSummaryM() override = default;

  void handleGetSummary(KXBMessageIterator* request, KXBMessageIterator* answer) {
    KXBGUID filter;
    if (request->getObj(filter, kFilterElement) != 0)
      KXB_THROW_ERROR(kErrorBadRequest, "summary filter format is invalid");
    const KXBEnvCache::EnvValuesListPtr envs = envCache()->getEnvList();
    if (!envs) KXB_THROW_ERROR(kErrorFailed, "the host's environment list is not available");

    KXBSummary nodeSummary = makeNodeSummary();
    KXBSummary envSummary = makeEnvSummary(locations_, *envs);
    const KXBEID own = getEID();
    const KXBEID groupOwn = KXBConfiguration::getLocalEID();
    const auto addEnvToSummary = [&](const KXBEnvCache::EnvSP& env) {
      if (!env || env->getEID() == own || env->getEID() == groupOwn) return;
      (env->getType() == KXBEnv::type ? nodeSummary : envSummary).add(env);
    };

    const std::optional<uid_t> uid = currentClientUid();
    const bool allowed = KXBAccessChecker::getClientContext(uid).accessCheck(filter, kSummaryRight) == 0;
    const KXBTokenHolder caller(clientToken(uid));
    std::vector<KXBGUID> objects = objectsBelow(filter, allowed, securityIdList(KXBToken::getCurrent()));
    forEachEnv(*envs, objects, addEnvToSummary);
    // The filter itself (a hardware node, say) counts with what lies below it.
    if (allowed) addEnvToSummary(envs->getEnv(KXBEID(filter)));

    if (answer->addChild("summary") != 0) return;
    writeSummary(*answer, "hn_summary", nodeSummary);
    writeSummary(*answer, "ct_summary", envSummary);
    answer->leaveElement();
  }

 private:
  // Calls route with the environment of each object the host knows. In id order: a walk
  // along the host's list for many objects, a lookup each for a few (ten thousand lookups
  // in random order cost more than all the counting).
  template <class Route>
  static void forEachEnv(const KXBEnvCache::EnvValuesList& envs, std::vector<KXBGUID>& objects, const Route& route) {
    std::sort(objects.begin(), objects.end());
    const auto& all = envs.inOrder();
    if (objects.size() * 16 < all.size()) {
      for (const KXBGUID& object : objects) route(envs.getEnv(KXBEID(object)));
      return;
    }
    auto at = all.begin();
    for (const KXBGUID& object : objects) {
      const KXBEID eid(object);
      while (at != all.end() && at->first < eid) ++at;
      if (at == all.end()) return;
      if (at->first == eid) route(at->second);
    }
  }

  static void writeSummary(KXBMessageIterator& at, const char* name, const KXBSummary& summary) {
    if (at.addChild(name) != 0) return;
    KXBSummary::Writer()(at, summary);
    at.leaveElement();
  }

  KXBNodeDiskAgents questions_;
  KXBDiskLocations locations_;  // asks through questions_; both live as long as the operator
};

}  // namespace

const KXBOpFactoryHandle factoryKXBSummaryM =
    newOperatorFactory<KXBSummaryM, const char*, 10, 20, 4, true>("summarym", "", 10);

}  // namespace KXB
