// KXBOperatorPrototype: base of every request operator. The host makes instances through
// the operator's factory (KXBOpFactory::newOperator), binds each to an accesser whose
// workers call handleIncoming, and hands it configuration through setConfiguration /
// reconfigure.
//
// Lifetime: an operator's code lives in its plug-in. The registry drops every instance
// (shutdownOperators) before the plug-ins are finalised and unloaded; an instance and its
// accesser hold each other until then (initAccesser(nullptr) breaks the cycle).
//
// Thread-safety: handlers run on the accesser's workers, several at once for a pooled
// accesser, so handlers must not share mutable state without their own lock.
// Configuration changes take configurationLock() exclusively and requests take it
// shared, so a handler never sees a configuration being swapped.
#pragma once

#include <memory>
#include <shared_mutex>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBMessage;
class KXBAccesserPrototype;

class KXBOperatorPrototype : public virtual KXBRefCounter {
 public:
  using AccesserHandle = boost::intrusive_ptr<KXBAccesserPrototype>;

  KXBOperatorPrototype();
  ~KXBOperatorPrototype() override;

  // Binds the accesser; the previous one is released.
  virtual void initAccesser(AccesserHandle accesser);
  virtual const std::string& getID() const { return m_id; }
  virtual void setID(const std::string& id) { m_id = id; }
  // Start-up after the accesser is bound.
  virtual void init() {}
  // Delivers a message to the client of the request this thread runs: an answer (kind 0)
  // or a progress report (kind 1). Without a current request it is dropped.
  virtual void post(KXBMessage* message, int kind);
  // Runs one request. The accesser's worker calls it with the request current on the
  // thread (currentRequest()).
  virtual void handleIncoming(KXBMessage* request, const AccesserHandle& accesser) = 0;
  // Holds a copy of the configuration (null: none); see the .cpp for the steps.
  virtual void setConfiguration(const KXBMessage* configuration);
  // Reads settings from the held configuration; 0 on success.
  virtual int reconfigure() { return 0; }

  // Namespace of the operator's answers: a number or a URI (empty: none).
  void setNamespace(int namespaceId);
  void setNamespace(const std::string& namespaceUri);
  int getNamespaceID() const noexcept { return m_namespaceId; }
  const std::string& getNamespaceURI() const noexcept { return m_namespaceUri; }

  bool isSingleAccesser() const noexcept { return m_singleAccesser; }
  void setSingleAccesser(bool single) noexcept { m_singleAccesser = single; }

  // The held configuration, or null. REQUIRES: configurationLock() held (shared suffices),
  // which is the case inside handlers and reconfigure.
  const KXBMessage* getConfiguration() const noexcept { return m_configuration.get(); }

  std::shared_mutex& configurationLock() const noexcept { return m_configurationLock; }

  KXBOperatorPrototype(const KXBOperatorPrototype&) = delete;
  KXBOperatorPrototype& operator=(const KXBOperatorPrototype&) = delete;

 protected:
  AccesserHandle m_accesser;
  std::string m_id;
  bool m_singleAccesser = false;
  std::unique_ptr<KXBMessage> m_configuration;  // owned copy; null while none is held

 private:
  int m_namespaceId = 0;
  std::string m_namespaceUri;
  mutable std::shared_mutex m_configurationLock;
};

using KXBOperatorHandle = boost::intrusive_ptr<KXBOperatorPrototype>;

}  // namespace KXB
