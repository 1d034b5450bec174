/*
 * Enters a factory in the operator registry when constructed and takes it out when destroyed.
 */
#include "kxb/KXBOpFactory.h"

#include "kxb/KXBOperatorRegistry.h"
#include "kxb/Log2.h"

namespace KXB {

KXBOpFactory::KXBOpFactory(const char* id, int hostInteger) : m_id(id ? id : ""), m_hostInteger(hostInteger) {
  m_registered = KXBOperatorRegistry::instance().add(this);
  if (!m_registered) {
    KXB_LOG2("kxbcontrol").put(1, "[%s] operator id is already registered; this factory stays unknown", m_id.c_str());
  }
}

KXBOpFactory::~KXBOpFactory() {
  // A factory refused as a duplicate has no entry of its own to remove.
  if (m_registered) KXBOperatorRegistry::instance().remove(this);
}

}  // namespace KXB
