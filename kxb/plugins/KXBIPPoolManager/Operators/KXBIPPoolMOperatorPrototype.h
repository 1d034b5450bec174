// KXBIPPoolMOperatorPrototype: the "ip_poolm" operator (namespace 306, pooled accesser
// 10/20/4): ten commands over KXBIPPoolMLocal, one library call each.
//   create_ip_pool      1657 pool                       -> 1010 the pool's id
//   list_ip_pool        1010 ids, 2183 object ids       -> 1657 pools
//   destroy_ip_pool     1010 ids (at least one)         -> ok
//   set_ip_pool         1657 pool                       -> ok
//   add/del_ip_pool_range   1010 id, 1662 ranges        -> ok
//   slice_ip_pool_range 1010 id, 2170 destination, 1662 ranges -> ok
//   allocate_ip         the command element's own children (KXBAllocateIPParams) -> 2178 allocations
//   release_ip          1262 addresses (at least one)   -> ok
//   get_ip_pool_usage   1010 ids, 1253 range, 2178 present = details -> 1138 usages
// An unreadable argument answers 400 with what could not be read; a failed call answers
// its code through KXBIPPoolMErrors with the library's last-error text.
//
// Sweep: an allocation takes an ended lease's address as a free one, but the rows of ended
// leases nobody takes over are ended outside any request: every kSweepSeconds the timer
// (the periodic base's, on the host's event loop) queues one sweep on the operator's worker
// (ippool::sweepEndedLeases, at most kSweepBudget leases, a batch per transaction); what is
// left goes at the next tick. A failing sweep is logged when the failures start and when
// they end, not at every tick.
//
// Threads: handlers run on the pooled accesser's workers, each with a KXBIPPoolMLocal of
// its own on its stack. The one shared value, default_allocation_timeout, is written by
// reconfigure while handlers may read it, so it is atomic. The sweep runs on the periodic
// base's worker: on a request worker, requests would queue behind it; on the event loop,
// every other operator's timers and request outcomes would wait for its database work.
// disconnect turns the sweep's keepGoing false before the base waits for the worker, so a
// host that stops waits for one batch at most.
#pragma once

#include <atomic>
#include <cstddef>

#include "kxb/KXBFailureStreaks.h"
#include "kxb/KXBOpFactory.h"
#include "kxb/KXBPeriodicOperatorPrototype.h"

namespace KXB {

class KXBMessageIterator;

class __attribute__((visibility("default"))) KXBIPPoolMOperatorPrototype : public KXBPeriodicOperatorPrototype {
 public:
  static constexpr int kNamespace = 306;
  static constexpr int kPoolElement = 1657;
  static constexpr int kIdElement = 1010;
  static constexpr int kObjectElement = 2183;
  static constexpr int kDestinationElement = 2170;
  static constexpr int kRangeElement = 1662;
  static constexpr int kUsageRangeElement = 1253;
  static constexpr int kAddressElement = 1262;
  static constexpr int kAllocationElement = 2178;
  static constexpr int kUsageElement = 1138;
  // Seconds between sweeps. An ended lease blocks nothing meanwhile (an allocation takes
  // its address over), but an allocation looks for the lowest of its pool's ended leases
  // among the rows still there: a second keeps them few under any allocation rate a node
  // sees (with 5 s, 32 clients on 5-second leases ran 13 % slower than on long ones), and a
  // tick that finds nothing costs an index probe a pool and writes nothing.
  static constexpr int kSweepSeconds = 1;
  // Leases one sweep ends at most: 5,000 take about a quarter of a second, so a tick ends
  // well before the next one even after a mass of leases ended together (their rest goes
  // at the next ticks).
  static constexpr std::size_t kSweepBudget = 5000;

  KXBIPPoolMOperatorPrototype();
  ~KXBIPPoolMOperatorPrototype() override;

  // Stops the sweep (one in progress ends after its batch), then the base's timer and worker.
  void disconnect(AccesserHandle accesser) override;

  // Reads "default_allocation_timeout" of the section data/ip_poolm/configuration: no
  // section keeps the value, a section without a readable key sets 0.
  int reconfigure() override;
  int defaultAllocationTimeout() const noexcept { return default_allocation_timeout.load(); }

  // Answers a local call's code: 0 the ok element, otherwise the error with the
  // last-error text the call left (read once, right after the call).
  void addReply(KXBMessageIterator* answer, int code);

  void createIPPool(KXBMessageIterator* request, KXBMessageIterator* answer);
  void listIPPool(KXBMessageIterator* request, KXBMessageIterator* answer);
  void destroyIPPool(KXBMessageIterator* request, KXBMessageIterator* answer);
  void setIPPool(KXBMessageIterator* request, KXBMessageIterator* answer);
  void addIPPoolRange(KXBMessageIterator* request, KXBMessageIterator* answer);
  void delIPPoolRange(KXBMessageIterator* request, KXBMessageIterator* answer);
  void sliceIPPoolRange(KXBMessageIterator* request, KXBMessageIterator* answer);
  void allocateIP(KXBMessageIterator* request, KXBMessageIterator* answer);
  void releaseIP(KXBMessageIterator* request, KXBMessageIterator* answer);
  void getIPPoolUsage(KXBMessageIterator* request, KXBMessageIterator* answer);

 protected:
  // One sweep of ended leases, on the worker.
  void tick() override;

 private:
  // Answers 400 with text (directly, not through the last-error text) and returns false.
  bool refuse(KXBMessageIterator* answer, const char* text);

  std::atomic<int> default_allocation_timeout{0};  // seconds; 0: the library's default
  std::atomic<bool> stopping_{false};               // the sweep's keepGoing turns false
  KXBFailureStreaks sweepFailures_;
};

// Registers "ip_poolm" with the host from the plug-in's load to its unload.
extern __attribute__((visibility("default"))) KXBOpFactoryHandle factoryKXBIPPoolMOperatorPrototype;

}  // namespace KXB
