// KXBOperatorPrototype: base of every request operator. The host makes instances through
// the operator's factory (KXBOpFactory::newOperator), binds each to an accesser whose
// workers call handleIncoming, and hands it configuration through setConfiguration /
// reconfigure.
//
// Lifetime: an operator's code lives in its plug-in. The registry drops every instance
// (shutdownOperators) before the plug-ins are finalised and unloaded; an instance and its
// accesser hold each other until then (initAccesser(nullptr) breaks the cycle). Before it
// drops an instance the registry detaches it: disconnect runs once, after the last
// handler returned, and from then on the host calls nothing of the operator (no handler,
// no configuration) until the instance is gone.
//
// Thread-safety: handlers run on the accesser's workers, several at once for a pooled
// accesser, so handlers must not share mutable state without their own lock.
// Configuration changes take configurationLock() exclusively and requests take it
// shared, so a handler never sees a configuration being swapped.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBGUID.h"
#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBMessage;
class KXBAccesserPrototype;
class KXBAccessPrototype;
class KXBEventLoopPrototype;
class KXBLocalAccess;
class KXBPendingRequest;

class KXBOperatorPrototype : public virtual KXBRefCounter {
 public:
  using AccesserHandle = boost::intrusive_ptr<KXBAccesserPrototype>;

  KXBOperatorPrototype();
  ~KXBOperatorPrototype() override;

  // Binds the accesser; the previous one is released.
  virtual void initAccesser(AccesserHandle accesser);
  virtual const std::string& getID() const { return m_id; }
  virtual void setID(const std::string& id) { m_id = id; }
  // A packet to another node (target, kind, body text, flags). This host has no channel
  // between nodes: requests to other nodes go through their own agents. Sends nothing and
  // returns nonzero.
  virtual int genPacket(const std::string& target, int kind, const std::string& body, int flags);
  // Start-up after the accesser is bound (the operator's own).
  virtual void init() {}
  // The whole start-up the registry runs once per instance: init. Bases that set up more
  // around the operator's own init do it here.
  virtual void initAll();
  // Delivers a message to the client of the request this thread runs: an answer (kind 0)
  // or a progress report (kind 1). Without a current request it is dropped. For what runs
  // below a handler without the request at hand (a library's progress); the frame answers
  // through the request it holds.
  virtual void post(KXBMessage* message, int kind);
  // Runs one request and answers it through request. The accesser's worker calls it with
  // the request also current on the thread (currentRequest()).
  virtual void handleIncoming(KXBPendingRequest& request) = 0;
  // An event for the subscribers of topic (message, kind, topic). Nothing in this host
  // subscribes to operators' events, so the base drops it.
  virtual void notify(KXBMessage* message, int kind, const std::string& topic);
  // The operator's last call from the host (see detach): stop whatever the operator runs
  // on its own. The base runs nothing of its own and does nothing.
  virtual void disconnect(AccesserHandle accesser);
  // Holds a copy of the configuration (null: none) and refreshes the own node id from it;
  // see the .cpp for the steps.
  virtual void setConfiguration(const KXBMessage* configuration);
  // Reads settings from the held configuration; 0 on success.
  virtual int reconfigure() { return 0; }

  // The own node's id as the configuration gives it ("data/eid"); EID_LOCAL until one
  // does. resetWhenAbsent: a configuration (or none) without the key returns the id to
  // EID_LOCAL; otherwise the id stays. REQUIRES: configurationLock() held exclusively
  // (setConfiguration runs under it).
  void updateEID(bool resetWhenAbsent);
  const KXBEID& getEID() const noexcept { return m_eid; }
  // How many times updateEID ran on this instance (diagnostics).
  unsigned eidUpdateCount() const noexcept { return m_eidUpdates; }

  // Ends the host's use of the operator: marks it detached under the configuration lock,
  // so configuration is no longer applied, then calls disconnect once (later calls do
  // nothing) and closes the local access, holding none of the operator's locks, so the
  // operator's timers they wait for may still read the configuration or the access. The
  // registry calls it once, after the accesser's workers are joined.
  void detach(const AccesserHandle& accesser);
  // REQUIRES: configurationLock() held (shared suffices).
  bool isDetached() const noexcept { return m_detached; }

  // The operator's access to the host (timers, event connections, the provider of its
  // requests to other nodes), made on first use on the host's event loop. detach closes
  // it after disconnect: its timers, queued callbacks and subscriptions end, and
  // getAccess() of it gives null from then on. Thread-safe.
  boost::intrusive_ptr<KXBAccessPrototype> getLocalAccess();
  // The event loop of the local access.
  KXBEventLoopPrototype& getEventLoop();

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
  KXBEID m_eid = EID_LOCAL;  // guarded by m_configurationLock
  unsigned m_eidUpdates = 0;  // guarded by m_configurationLock
  bool m_detached = false;    // guarded by m_configurationLock
  mutable std::shared_mutex m_configurationLock;
  std::mutex m_accessMutex;
  boost::intrusive_ptr<KXBLocalAccess> m_localAccess;  // guarded by m_accessMutex; made on first use
  bool m_accessClosed = false;                          // guarded by m_accessMutex; set by detach
};

using KXBOperatorHandle = boost::intrusive_ptr<KXBOperatorPrototype>;

}  // namespace KXB
