// "kxbpkgmonitor": keeps the template catalogue current for the management node and every
// slave of its group that runs containers. It has no commands; it is driven by
//   - environment-status events: a node of the group that starts running is added to the
//     node table, one that stops or goes away is removed;
//   - the management node's own package-list events, applied as they come;
//   - a 15-second timer: every node still marked as owing a full synchronisation is sent
//     "synchronize_slave" of "kxgpkgmonitor"; its answer replaces the node's deployments.
//     The management node is asked nothing: its whole list, as the host last told it,
//     replaces its deployments (at the first pass, and after a change set that could not
//     be stored).
// Beside it, in PackageListMonitor/: the node table (NodeTable), the answer's reader
// (SlavePackageListReader) and the catalogue writes (CatalogueWrites).
//
// A node stays marked until it answers well: a request that cannot leave, an error answer
// other than 312, a time-out, cancel, disconnect or broken connection (-2..-5), an answer
// that cannot be read or a database failure while applying it all have it asked again at
// the next pass. 312 ends the attempts while the entry lasts.
//
// Lifetime and threads: the receivers, the timer and the request handlers hold the
// monitor's node table, never the operator; disconnect ends the subscriptions and the
// timer and marks the table disconnected, so an outcome that arrives later finds nothing
// to do.
#pragma once

#include "PackageListMonitor/NodeTable.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBRequestHandlerAgentPrototype.h"

namespace KXB {

class MNPackageListMonitorOperator : public KXBOperatorAsyncPrototype {
 public:
  void init() override;
  void disconnect(AccesserHandle accesser) override;

  // The host's callbacks. Each holds the monitor's node table, never the operator.
  class envEventReceiver;
  class packageListReceiver;
  class synchronizeNodeMonitor;
  class synchronizeNodeHandler;

 private:
  PackageListMonitor::NodeTableSP state_;
  boost::intrusive_ptr<KXBReceiver<KXBEnvStatusEvent>> statusReceiver_;
};

// The outcome of one node's "synchronize_slave": marks the node again unless it answered
// well or said 312.
class MNPackageListMonitorOperator::synchronizeNodeHandler : public KXBRequestHandlerAgentPrototype {
 public:
  synchronizeNodeHandler(const KXBEID& node, PackageListMonitor::NodeTableSP state)
      : node_(node), state_(std::move(state)) {}
  void handleOk() override;
  void handleError(const KXBRequestErrorData& error) override;

 private:
  const KXBEID node_;
  PackageListMonitor::NodeTableSP state_;
};

}  // namespace KXB
