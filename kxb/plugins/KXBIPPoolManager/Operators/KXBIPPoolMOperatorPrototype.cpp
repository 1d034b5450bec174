/*
 * Connects the operator's command names to handlers that read their arguments, make one library
 * call through callLocal and write the answer. A required argument that can't be read ends the
 * request in refuse, before any library object is built; a non-zero code from the library goes out
 * through addReply. Apart from the requests, tick ends expired leases on the worker until
 * disconnect sets stopping_. Handlers share only the default lease time, which reconfigure
 * replaces.
 */
#include "KXBIPPoolMOperatorPrototype.h"

#include <optional>
#include <string>
#include <vector>

#include "KXBIPPoolMErrors.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBColumnLimits.h"
#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBIPPoolMCodes.h"
#include "kxb/KXBIPPoolMLocal.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"
#include "kxb/Log2.h"
#include "kxb/ippool/PoolLeases.h"
#include "schema/objects/BaseObject.h"

namespace KXB {

// Initialised while the library loads. The operator's constructor reads KXBIPPoolMErrors, which
// another source file initialises, so an operator must not be created before loading has finished.
KXBOpFactoryHandle factoryKXBIPPoolMOperatorPrototype =
    newOperatorFactory<KXBIPPoolMOperatorPrototype, int, 10, 20, 4, true>("ip_poolm", 306, 10);

// Passes are logged at trace level: a tick every few seconds is no news.
KXBIPPoolMOperatorPrototype::KXBIPPoolMOperatorPrototype()
    : KXBPeriodicOperatorPrototype(kSweepSeconds, "ip_poolm sweep", Log2::Trace) {
  using Op = KXBIPPoolMOperatorPrototype;
  // Binds the names clients send to the member functions; a new handler needs its own row here.
  const CommandEntry entries[] = {
      {"create_ip_pool", method(&Op::createIPPool, 100, 0)},
      {"list_ip_pool", method(&Op::listIPPool, 100, 0)},
      {"destroy_ip_pool", method(&Op::destroyIPPool, 100, 0)},
      {"set_ip_pool", method(&Op::setIPPool, 100, 0)},
      {"add_ip_pool_range", method(&Op::addIPPoolRange, 100, 0)},
      {"del_ip_pool_range", method(&Op::delIPPoolRange, 100, 0)},
      {"slice_ip_pool_range", method(&Op::sliceIPPoolRange, 100, 0)},
      {"allocate_ip", method(&Op::allocateIP, 100, 0)},
      {"release_ip", method(&Op::releaseIP, 100, 0)},
      {"get_ip_pool_usage", method(&Op::getIPPoolUsage, 100, 0)},
      {"", KXBOpMethodInfo{}},
  };
  addCommands(entries);
  setErrorTable(KXBIPPoolMErrors, IPPoolCode::kInternal);
}

KXBIPPoolMOperatorPrototype::~KXBIPPoolMOperatorPrototype() = default;

// Nothing in this class sets stopping_ back to false, so an instance that was disconnected once
// never sweeps again.
void KXBIPPoolMOperatorPrototype::disconnect(AccesserHandle accesser) {
  // First the flag: the sweep in progress sees it before its next batch, so the base's wait
  // for the worker lasts one batch at most.
  stopping_.store(true);
  KXBPeriodicOperatorPrototype::disconnect(accesser);
}

int KXBIPPoolMOperatorPrototype::reconfigure() {
  const std::unique_ptr<const KXBMessageIterator> section = configurationSection();
  // Leaves before the base's reconfigure too, so without a section the base isn't asked to read
  // its settings either.
  if (!section) return 0;
  int value = 0;
  readSetting(*section, "default_allocation_timeout", value);
  // A request already running keeps the value it loaded; later ones use the new value.
  default_allocation_timeout.store(value);
  return KXBPeriodicOperatorPrototype::reconfigure();
}

// By the time this runs, callLocal has destroyed its library object, so the error text must live
// outside that object. Another library call placed between the two could replace the text.
void KXBIPPoolMOperatorPrototype::addReply(KXBMessageIterator* answer, int code) {
  answerResult(answer, code, getErrorMessage());
}

// The handlers return void, so they cast the result away and use the call to answer and leave in
// one statement.
bool KXBIPPoolMOperatorPrototype::refuse(KXBMessageIterator* answer, const char* text) {
  answerResult(answer, kErrorBadRequest, text);
  return false;
}

namespace {

// Builds a new library object for each call and returns the call's code unchanged. The call
// finishes before this returns, so handlers can let their lambdas capture local variables by
// reference.
template <class Call>
int callLocal(int defaultLeaseSeconds, Call&& call) {
  KXBIPPoolMLocal local(defaultLeaseSeconds, KXBAccessProviderSP());
  return call(local);
}

// Turns the reader's 0 for success into true.
bool readRanges(const KXBMessageIterator& request, KXBIPRangeList& ranges) {
  return request.getObject(ranges, KXBReaderList(KXBIPRange::Reader(), KXBIPPoolMOperatorPrototype::kRangeElement,
                                                 KXBReaderRequired)) == 0;
}

// A name or description the pool's object row cannot hold is the client's mistake, named
// here before the store would refuse it as a failure of ours.
std::optional<std::string> overlongText(const KXBIPPool& pool) {
  // This row is never stored; it only supplies the columns whose limits the two texts are measured
  // against.
  BaseObject row;
  return firstOverflow({{"name of ip_pool", row.Attr(row.name), pool.name},
                        {"description of ip_pool", row.Attr(row.description), pool.description}});
}

}  // namespace

void KXBIPPoolMOperatorPrototype::createIPPool(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBIPPool pool;
  if (request->getObj(pool, kPoolElement) != 0) return (void)refuse(answer, "can't read ip_pool");
  // The optional lives until the end of the if statement, so the text is still valid while refuse
  // uses it.
  if (const auto overlong = overlongText(pool)) return (void)refuse(answer, overlong->c_str());
  KXBGUID id;
  const int result = callLocal(defaultAllocationTimeout(), [&](KXBIPPoolMLocal& l) { return l.createIPPool(&id, pool); });
  // Only a failure goes through addReply; success is answered by the id alone, without an ok
  // element.
  if (result != 0) return addReply(answer, result);
  answer->putObj(id, kIdElement);
}

void KXBIPPoolMOperatorPrototype::listIPPool(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBGUIDList ids, objects;
  // The results of both reads are ignored: a missing or unreadable list is no error, and the
  // library gets whatever the lists then hold.
  request->getObject(ids, KXBReaderSet(KXBGUID::Reader(), kIdElement, KXBReaderOptional));
  request->getObject(objects, KXBReaderSet(KXBGUID::Reader(), kObjectElement, KXBReaderOptional));
  KXBIPPoolList pools;
  const int result =
      callLocal(defaultAllocationTimeout(), [&](KXBIPPoolMLocal& l) { return l.listIPPool(&pools, ids, objects); });
  if (result != 0) return addReply(answer, result);
  answer->putObject(pools, KXBWriterList(KXBIPPool::Writer(), kPoolElement));
}

void KXBIPPoolMOperatorPrototype::destroyIPPool(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBGUIDList ids;
  // A successful read isn't taken as proof that there is an id, so an empty list is refused as
  // well.
  if (request->getObject(ids, KXBReaderSet(KXBGUID::Reader(), kIdElement, KXBReaderRequired)) != 0 || ids.empty())
    return (void)refuse(answer, "atleast one id must be specified");
  addReply(answer, callLocal(defaultAllocationTimeout(), [&](KXBIPPoolMLocal& l) { return l.destroyIPPool(ids); }));
}

// No separate id is read: the pool element itself has to say which pool is meant. Texts are
// checked as on creation.
void KXBIPPoolMOperatorPrototype::setIPPool(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBIPPool pool;
  if (request->getObj(pool, kPoolElement) != 0) return (void)refuse(answer, "can't read ip_pool");
  if (const auto overlong = overlongText(pool)) return (void)refuse(answer, overlong->c_str());
  addReply(answer, callLocal(defaultAllocationTimeout(), [&](KXBIPPoolMLocal& l) { return l.setIPPool(pool); }));
}

void KXBIPPoolMOperatorPrototype::addIPPoolRange(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBGUID id;
  KXBIPRangeList ranges;
  // The id is read before the ranges, so a request with both unreadable is told about the id only.
  if (request->getObj(id, kIdElement) != 0) return (void)refuse(answer, "can't read ip pool id");
  if (!readRanges(*request, ranges)) return (void)refuse(answer, "can't read ranges");
  addReply(answer,
           callLocal(defaultAllocationTimeout(), [&](KXBIPPoolMLocal& l) { return l.addIPPoolRange(id, ranges); }));
}

void KXBIPPoolMOperatorPrototype::delIPPoolRange(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBGUID id;
  KXBIPRangeList ranges;
  if (request->getObj(id, kIdElement) != 0) return (void)refuse(answer, "can't read ip pool id");
  if (!readRanges(*request, ranges)) return (void)refuse(answer, "can't read ranges");
  addReply(answer,
           callLocal(defaultAllocationTimeout(), [&](KXBIPPoolMLocal& l) { return l.delIPPoolRange(id, ranges); }));
}

void KXBIPPoolMOperatorPrototype::sliceIPPoolRange(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBGUID id, destination;
  KXBIPRangeList ranges;
  if (request->getObj(id, kIdElement) != 0) return (void)refuse(answer, "can't read ip pool id");
  if (request->getObj(destination, kDestinationElement) != 0)
    return (void)refuse(answer, "can't read destination ip pool id");
  if (!readRanges(*request, ranges)) return (void)refuse(answer, "can't read ranges");
  // id and destination have the same type, so the compiler won't notice if they are swapped in
  // this call.
  addReply(answer, callLocal(defaultAllocationTimeout(),
                             [&](KXBIPPoolMLocal& l) { return l.sliceIPPoolRange(id, destination, ranges); }));
}

void KXBIPPoolMOperatorPrototype::allocateIP(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBAllocateIPParams params;
  if (request->getObj(params) != 0) return (void)refuse(answer, "can't read allocation parameters");
  KXBIPPoolAllocationList allocations;
  const int result =
      callLocal(defaultAllocationTimeout(), [&](KXBIPPoolMLocal& l) { return l.allocateIP(&allocations, params); });
  // Returns before the list is written, so allocations collected by a call that then failed are
  // not sent.
  if (result != 0) return addReply(answer, result);
  answer->putObject(allocations, KXBWriterList(KXBIPPoolAllocation::Writer(), kAllocationElement));
}

// The addresses are passed on as text; their form isn't checked here.
void KXBIPPoolMOperatorPrototype::releaseIP(KXBMessageIterator* request, KXBMessageIterator* answer) {
  std::vector<std::string> addresses;
  if (request->getObject(addresses, KXBReaderList(KXBStringReader(), kAddressElement, KXBReaderRequired)) != 0)
    return (void)refuse(answer, "can't read IP address list");
  addReply(answer, callLocal(defaultAllocationTimeout(), [&](KXBIPPoolMLocal& l) { return l.releaseIP(addresses); }));
}

void KXBIPPoolMOperatorPrototype::getIPPoolUsage(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBGUIDList ids;
  request->getObject(ids, KXBReaderSet(KXBGUID::Reader(), kIdElement, KXBReaderOptional));
  KXBIPRange range;
  // The range is optional too: if it is absent, the library gets a default-constructed one.
  request->getObj(range, kUsageRangeElement);
  // hasChild gives 0 when the element is there. Its presence alone asks for details; its content
  // is not read.
  const bool details = request->hasChild(kAllocationElement) == 0;
  KXBIPPoolUsageList usages;
  const int result = callLocal(defaultAllocationTimeout(),
                               [&](KXBIPPoolMLocal& l) { return l.getIPPoolUsage(&usages, ids, range, details); });
  if (result != 0) return addReply(answer, result);
  answer->putObject(usages, KXBWriterList(KXBIPPoolUsage::Writer(), kUsageElement));
}

void KXBIPPoolMOperatorPrototype::tick() {
  if (stopping_.load()) return;  // queued before disconnect
  const std::string task = "sweep";
  std::size_t ended = 0;
  // The budget spreads a large backlog over ticks: 12,000 ended leases go as 5,000, 5,000 and
  // 2,000 if no more end meanwhile. The lambda is the sweep's permission to go on and turns false
  // on disconnect.
  const int result = ippool::sweepEndedLeases(kSweepBudget, [this] { return !stopping_.load(); }, ended);
  // Three failing ticks followed by a good one log a Warning, two Trace lines and a Notice. failed
  // and succeeded must get the same task name, or the end of a streak would not be matched with
  // its start.
  if (result != 0) {
    // The database down or busy fails every tick alike.
    const bool first = sweepFailures_.failed(task);
    KXB_LOG2("KXBIPPoolManager")
        .put(first ? Log2::Warning : Log2::Trace,
             "[ip_poolm] can't end the leases whose time is up: %s (%d); the next ticks try again", getErrorMessage(),
             result);
  } else if (sweepFailures_.succeeded(task)) {
    KXB_LOG2("KXBIPPoolManager").put(Log2::Notice, "[ip_poolm] leases whose time is up are ended again");
  }
  // Stands outside both branches because a sweep that fails midway may already have ended some
  // leases.
  if (ended > 0) KXB_LOG2("KXBIPPoolManager").put(Log2::Trace, "[ip_poolm] ended %zu leases whose time was up", ended);
}

}  // namespace KXB
