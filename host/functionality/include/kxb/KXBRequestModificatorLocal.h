// KXBRequestModificatorLocal<K>: the base of every local implementation of kind K
// (for example KXBManagementNodeLocal). A local object stays local and opens no
// transaction across operations: beginTransaction and endTransaction return 0 at once
// (the handler is never called), and remote, exclusive, connection and session ignore
// their arguments. Every public operation of the local class runs in a database
// transaction of its own and turns exceptions into return codes at its edge:
//     try { KXBRdbmsTran tran; ...; tran.commit(); return 0; }
//     catch (const KXBException& e) { return processException(e); }
//     catch (const AException& e) { onRdbmsError(e); return <the kind's internal error>; }
// No data of its own: request state lives in KXBRequestLocal and the local class.
// A local object belongs to the one request that built it; it takes no lock.
//
// The most-derived class constructs the virtual bases (the modificator interface,
// KXBRequest, KXBRequestModificatorImpl<K>, the kind's base interface and K) first.
#pragma once

#include "kxb/KXBRequestLocal.h"
#include "kxb/KXBRequestModificatorImpl.h"

namespace KXB {

template <class K>
class KXBRequestModificatorLocal : public KXBRequestLocal, public virtual KXBRequestModificatorImpl<K> {
 public:
  explicit KXBRequestModificatorLocal(const KXBAccessProviderSP& accessProvider) : KXBRequestLocal(accessProvider) {}
  ~KXBRequestModificatorLocal() override = default;

  int beginTransaction() override { return 0; }
  int endTransaction(const KXBRequestHandlerSP&) override { return 0; }
  K& remote(const std::string&, bool) override { return this->getThis(); }
  K& exclusive() override { return this->getThis(); }
  K& connection(const KXBConnectionSP&) override { return this->getThis(); }
  K& session(const std::string&) override { return this->getThis(); }
};

}  // namespace KXB
