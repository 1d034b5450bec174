// KXBOpFactory: makes instances and accessers of one operator. Constructing a factory
// makes the operator known to the host under its id (KXBOperatorRegistry); destroying it
// removes the id. Plug-ins keep theirs in a global handle built by a static initialiser,
// so an operator is known from the plug-in's load to its unload.
//
// A second factory with an id that is already known is logged and stays unregistered
// (the first keeps the id): a static initialiser must not fail the plug-in's load.
//
// Thread-safety: immutable after construction; newOperator/newAccesser from any thread.
#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBAccesserPrototype.h"
#include "kxb/KXBOperatorPrototype.h"
#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBOpFactory : public virtual KXBRefCounter {
 public:
  // hostInteger is host-defined and kept unchanged.
  KXBOpFactory(const char* id, int hostInteger);
  ~KXBOpFactory() override;
  KXBOpFactory(const KXBOpFactory&) = delete;
  KXBOpFactory& operator=(const KXBOpFactory&) = delete;

  virtual KXBOperatorHandle newOperator() = 0;
  virtual KXBAccesserHandle newAccesser(const KXBOperatorHandle& op) = 0;

  const std::string& getID() const noexcept { return m_id; }
  int getHostInteger() const noexcept { return m_hostInteger; }
  // False when another factory held the id at construction.
  bool isRegistered() const noexcept { return m_registered; }

 private:
  const std::string m_id;
  const int m_hostInteger;
  bool m_registered = false;
};

using KXBOpFactoryHandle = boost::intrusive_ptr<KXBOpFactory>;

}  // namespace KXB
