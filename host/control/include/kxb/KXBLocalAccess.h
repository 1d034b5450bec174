// KXBLocalAccess: the access of one operator (KXBOperatorPrototype::getLocalAccess). Its
// timers and deliveries run on its own view of an event loop, and it keeps the connections
// it opened, so close() (the operator's detach) ends everything that could call into the
// operator: the view's timers and queued tasks, and every subscription of its connections.
// connect() shares one connection per node; connectWithInfo() opens a new one each time.
// Connections to other nodes come from the node directory's transports.
// Thread-safety: all members are thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "kxb/KXBAccessPrototype.h"
#include "kxb/KXBEventConnection.h"
#include "kxb/KXBEventLoopView.h"

namespace KXB {

class KXBLocalAccess : public KXBAccessPrototype {
 public:
  explicit KXBLocalAccess(KXBEventLoopPrototype& loop);
  ~KXBLocalAccess() override;

  KXBAccessSP getAccess() override;
  KXBAsyncConnectionSP connect(const KXBEID& eid, const std::string& name) override;
  KXBAsyncConnectionSP connectWithInfo(const KXBEID& eid, const KXBEID& second, const KXBConnectionHandlerSP& handler,
                                       const KXBConnectivityInfo* info) override;
  int addTimeoutHandler(const KXBTimeoutHandlerSP& handler) override;
  KXBEventLoopPrototype& getEventLoop() override { return view_; }

  // Ends everything the access started; see the brief. Later calls do nothing.
  void close();
  bool isClosed() const;

 private:
  // shared: the one connection of connect() per node, opened anew once closed.
  KXBAsyncConnectionSP open(const KXBEID& eid, bool shared);

  KXBEventLoopView view_;
  mutable std::mutex mutex_;
  bool closed_ = false;                                                // guarded by mutex_
  std::vector<boost::intrusive_ptr<KXBEventConnection>> connections_;  // guarded by mutex_
  std::map<KXBEID, boost::intrusive_ptr<KXBEventConnection>> shared_;   // guarded by mutex_; own node under EID_INVALID
};

}  // namespace KXB
