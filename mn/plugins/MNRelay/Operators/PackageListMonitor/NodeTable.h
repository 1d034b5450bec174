// NodeTable: the package-list monitor's nodes and everything its host callbacks share:
// the node table (each node's mark: it owes a full synchronisation), the management
// node's own package-list subscription, the status subscription and the pass timer.
//
// The management node synchronises itself: its entry is marked at start and again when a
// change set of its own list could not be stored; a pass then stores the whole list the
// host last told (kxb/KXBOwnPackageList.h), and the change sets that come meanwhile are
// left to that pass. A change set that arrives after the pass read the list only repeats
// what it holds, which the catalogue takes as it is (adding a deployment that exists
// updates it).
//
// Only nodes of the group are asked: a node that runs elsewhere, which the environment
// report may well describe, would refuse every request.
//
// Lifetime and threads: counted; the operator, its receivers, the timer and the request
// handlers hold it, so an outcome that arrives after disconnect finds it, marked
// disconnected, and does nothing. Callbacks run on the host's event loop one at a time;
// init and disconnect run on the host's threads, hence the lock. No node call and no
// subscription start runs under it.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "kxb/KXBAccessProviderPrototype.h"
#include "kxb/KXBEnvStatusEvent.h"
#include "kxb/KXBEventLoopPrototype.h"
#include "kxb/KXBLoggedEventSubscriber.h"
#include "kxb/KXBPackageListModificationData.h"
#include "kxb/KXBRefCounter.h"
#include "kxb/KXBSubscriber.h"

namespace KXB::PackageListMonitor {

using PackageListSubscriber = KXBSubscriber<KXBPackageListModificationData>;
using EnvEventSubscriber = KXBLoggedEventSubscriber<KXBEnvStatusEvent>;

// The node's answer that ends the attempts to synchronise it while its entry lasts.
inline constexpr int kAttemptsEnd = 312;

class NodeTable : public KXBRefCounter {
 public:
  NodeTable(KXBAccessProviderSP access, KXBEventLoopPrototype& loop);
  // What the management node's own package-list events go to; before the first addNode.
  // It may hold the table: disconnect lets it go.
  void setPackageListReceiver(boost::intrusive_ptr<KXBReceiver<KXBPackageListModificationData>> receiver);

  // Adds a running node of the group that hosts containers, marked (EID_INVALID: the
  // management node, with its own package-list subscription). A node held already stays
  // as it is; one outside the group is left out (noticed once).
  void addNode(const KXBEID& eid);
  // Follows a node's new status: one that leaves is taken out, one that runs is added.
  void onStatus(const KXBEnvStatusEvent& event);
  // One pass: every marked node is asked for its whole list.
  void pass();
  // The outcome of a node's synchronisation: marked again or not.
  void setMarked(const KXBEID& node, bool marked);
  // A change set of the management node's own list: stored now, or at the next pass.
  void onOwnChange(const KXBPackageListModificationData& change);

  // The status subscription and the timer, for disconnect to end.
  void started(boost::intrusive_ptr<EnvEventSubscriber> subscriber, KXBTimeoutHandlerSP timer);
  // Ends everything; later callbacks do nothing.
  void disconnect(const boost::intrusive_ptr<KXBReceiver<KXBEnvStatusEvent>>& statusReceiver);

 private:
  struct Entry {
    boost::intrusive_ptr<PackageListSubscriber> subscriber;  // the management node's own only
    bool marked = true;                                      // owes a full synchronisation
  };

  std::vector<KXBEID> markedNodes();
  bool inGroup(const KXBEID& key);
  void stopEntry(const Entry& entry);
  boost::intrusive_ptr<PackageListSubscriber> startPackageListMonitor();
  // Sends "synchronize_slave" to the node; 0 when it left. The management node's own
  // list is stored at once instead; 0 when stored.
  int sendSynchronizePackageList(const KXBEID& eid);
  int storeOwnPackages(const KXBEID& own);

  const KXBAccessProviderSP access_;
  KXBEventLoopPrototype& loop_;  // the operator's; closed by the host at detach
  std::mutex mutex_;
  bool connected_ = true;                                      // guarded by mutex_
  std::map<KXBEID, Entry> nodes_;                              // guarded by mutex_
  std::set<KXBEID> outsiders_;                                 // noticed already; guarded by mutex_
  boost::intrusive_ptr<KXBReceiver<KXBPackageListModificationData>> packageListReceiver_;  // guarded by mutex_
  boost::intrusive_ptr<EnvEventSubscriber> statusSubscriber_;  // guarded by mutex_
  KXBTimeoutHandlerSP timer_;                                  // guarded by mutex_
};

using NodeTableSP = boost::intrusive_ptr<NodeTable>;

}  // namespace KXB::PackageListMonitor
