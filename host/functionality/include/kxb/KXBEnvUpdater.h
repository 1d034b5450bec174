// KXBEnvUpdater: what writes one kind of environment somewhere else (the management
// node's mirror). The host's environment cache calls the updater registered for an
// environment's type (KXBEnvFactory) when an environment is added (insert), changed
// (update), removed (remove) or re-synchronised (sync), and asks check whether an
// environment should be mirrored at all. Every result is 0 for done; anything else means
// nothing of that call took effect.
//
// Updaters are called on any host thread, several at once: implementations keep no state
// between calls (or guard it). They usually live in a plug-in: see KXBEnvFactory for the
// rule that keeps the host from calling into an unloaded plug-in.
#pragma once

#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kxb/KXBEIDList.h"
#include "kxb/KXBGUID.h"

namespace KXB {

class KXBEnv;

class KXBEnvUpdater {
 public:
  virtual int insert(const KXBEnv& env) const = 0;
  virtual int update(const KXBEnv& env) const = 0;
  virtual int remove(const KXBEID& eid) const = 0;
  // eid valid: the environments below that node are exactly those of keep (an empty set
  // means none). eid invalid: the nodes are exactly those of keep.
  virtual int sync(const KXBEID& eid, const std::set<KXBEID, KXBEnvIDComparator>& keep) const = 0;
  // 0: mirror this environment; -1: leave it out.
  virtual int check(const KXBEnv& env) const = 0;

  // One add (fresh: insert) or change (update) of many passed at once.
  struct Offer {
    const KXBEnv* env;
    bool fresh;
  };
  // Many adds and changes at once, in their order; the result of each offer, as insert or
  // update would give it. An offer that fails changes none of its environment's rows,
  // whatever the others do. An updater that can write many at once overrides this one by
  // one default.
  virtual std::vector<int> refreshMany(const std::vector<Offer>& offers) const {
    std::vector<int> results;
    results.reserve(offers.size());
    for (const Offer& offer : offers) results.push_back(offer.fresh ? insert(*offer.env) : update(*offer.env));
    return results;
  }
  virtual ~KXBEnvUpdater() = default;
};

using KXBEnvUpdaterSP = boost::shared_ptr<KXBEnvUpdater>;

}  // namespace KXB
