#include "kxb/KXBOperatorRegistry.h"

#include <exception>
#include <mutex>
#include <utility>

#include "kxb/KXBMessage.h"
#include "kxb/KXBOpFactory.h"
#include "kxb/Log2.h"

namespace KXB {

KXBOperatorRegistry& KXBOperatorRegistry::instance() {
  static KXBOperatorRegistry* registry = new KXBOperatorRegistry;  // never destroyed, see header
  return *registry;
}

KXBOperatorRegistry::KXBOperatorRegistry() = default;
KXBOperatorRegistry::~KXBOperatorRegistry() = default;

bool KXBOperatorRegistry::add(KXBOpFactory* factory) {
  if (!factory || factory->getID().empty()) return false;
  std::unique_lock lock(mutex_);
  return entries_.try_emplace(factory->getID(), Entry{factory, nullptr, nullptr}).second;
}

void KXBOperatorRegistry::remove(KXBOpFactory* factory) {
  // A running operator's accesser holds its factory, so a factory reaches its destructor
  // only after shutdown() stopped and dropped that operator: the entry holds no instance.
  std::unique_lock lock(mutex_);
  auto found = entries_.find(factory->getID());
  if (found != entries_.end() && found->second.factory == factory) entries_.erase(found);
}

bool KXBOperatorRegistry::contains(std::string_view id) const {
  std::shared_lock lock(mutex_);
  return entries_.find(id) != entries_.end();
}

std::vector<std::string> KXBOperatorRegistry::ids() const {
  std::shared_lock lock(mutex_);
  std::vector<std::string> result;
  result.reserve(entries_.size());
  for (const auto& [id, entry] : entries_) result.push_back(id);
  return result;
}

int applyConfiguration(KXBOperatorPrototype& op, const KXBMessage* configuration) {
  std::unique_lock lock(op.configurationLock());
  if (op.isDetached()) return 0;  // shut down meanwhile: the operator is not called again
  op.setConfiguration(configuration);
  return op.reconfigure();
}

bool KXBOperatorRegistry::startLocked(const std::string& id, Entry& entry) {
  try {
    KXBOperatorHandle op = entry.factory->newOperator();
    if (!op) return false;
    KXBAccesserHandle accesser = entry.factory->newAccesser(op);
    if (!accesser) return false;
    op->initAccesser(accesser);
    op->initAll();
    if (configuration_) applyConfiguration(*op, configuration_.get());
    entry.op = std::move(op);
    entry.accesser = std::move(accesser);
    return true;
  } catch (const std::exception& e) {
    KXB_LOG2("kxbcontrol").put(1, "[%s] operator failed to start: %s", id.c_str(), e.what());
  } catch (...) {
    KXB_LOG2("kxbcontrol").put(1, "[%s] operator failed to start", id.c_str());
  }
  return false;
}

KXBAccesserHandle KXBOperatorRegistry::accesserFor(std::string_view id) {
  {
    std::shared_lock lock(mutex_);
    auto found = entries_.find(id);
    if (found == entries_.end()) return nullptr;
    if (found->second.accesser) return found->second.accesser;
  }
  std::unique_lock lock(mutex_);
  auto found = entries_.find(id);
  if (found == entries_.end()) return nullptr;
  if (!found->second.accesser && !startLocked(found->first, found->second)) return nullptr;
  return found->second.accesser;
}

KXBOperatorHandle KXBOperatorRegistry::runningOperator(std::string_view id) const {
  std::shared_lock lock(mutex_);
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : found->second.op;
}

void KXBOperatorRegistry::configure(const KXBMessage& configuration) {
  std::vector<KXBOperatorHandle> alreadyRunning;
  {
    std::unique_lock lock(mutex_);
    configuration_.reset(configuration.copy(0));
    for (auto& [id, entry] : entries_) {
      if (entry.op) {
        alreadyRunning.push_back(entry.op);
      } else {
        startLocked(id, entry);  // configured as it starts
      }
    }
  }
  // Outside the registry's lock: a handler holding its operator's configuration lock
  // must not stall every dispatch.
  for (const KXBOperatorHandle& op : alreadyRunning) applyConfiguration(*op, &configuration);
}

void KXBOperatorRegistry::shutdown() {
  std::vector<std::pair<KXBOperatorHandle, KXBAccesserHandle>> running;
  {
    std::unique_lock lock(mutex_);
    for (auto& [id, entry] : entries_) {
      if (entry.op || entry.accesser) running.emplace_back(std::move(entry.op), std::move(entry.accesser));
    }
  }
  // The order the header gives: workers first, so no handler runs while the operator
  // disconnects, then disconnect, then the handles.
  for (auto& [op, accesser] : running) {
    if (accesser) accesser->stop();
    if (op) {
      op->detach(accesser);
      op->initAccesser(nullptr);
    }
  }
}

}  // namespace KXB
