/*
 * Records which thread holds each template id and which one synchronises, all under one mutex.
 * Both claim calls wait on the same condition variable until their own condition holds, then
 * return a guard whose destructor undoes just what that guard took and wakes the waiters. Template
 * claims and the synchronisation don't wait for each other: they meet in the touched set, which
 * claims fill and touchedByOthers reads.
 */
#include "SampleStoreClaims.h"

namespace KXB {

SampleStoreClaims& SampleStoreClaims::process() {
  static SampleStoreClaims claims;
  return claims;
}

bool SampleStoreClaims::heldByOthersLocked(const KXBGUIDSet& ids) const {
  const std::thread::id self = std::this_thread::get_id();
  for (const KXBGUID& id : ids)
    if (const auto held = m_holders.find(id); held != m_holders.end() && held->second != self) return true;
  return false;
}

void SampleStoreClaims::releaseLocked(const KXBGUIDSet& ids) {
  for (const KXBGUID& id : ids) m_holders.erase(id);
}

SampleStoreClaims::Claim SampleStoreClaims::claimTemplates(const KXBGUIDSet& ids) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(m_mutex);
  m_released.wait(lock, [&] { return !heldByOthersLocked(ids); });
  KXBGUIDSet taken;
  // An id this thread already holds fails to emplace and stays out of taken. With A held, claiming
  // A and B takes only B, so ending the inner claim leaves A held.
  for (const KXBGUID& id : ids)
    if (m_holders.emplace(id, self).second) taken.insert(id);
  if (m_synchronising && *m_synchronising != self) m_touchedWhileSynchronising.insert(ids.begin(), ids.end());
  return Claim(this, std::move(taken));
}

SampleStoreClaims::Synchronisation SampleStoreClaims::claimSynchronisation() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(m_mutex);
  if (m_synchronising == self) return Synchronisation(this, false);
  m_released.wait(lock, [&] { return !m_synchronising; });
  m_synchronising = self;
  // A change in flight may add or remove its template after the listing.
  m_touchedWhileSynchronising.clear();
  for (const auto& [id, holder] : m_holders)
    if (holder != self) m_touchedWhileSynchronising.insert(id);
  return Synchronisation(this, true);
}

SampleStoreClaims::Claim::Claim(Claim&& other) noexcept
    : m_claims(std::exchange(other.m_claims, nullptr)), m_taken(std::move(other.m_taken)) {}

SampleStoreClaims::Claim::~Claim() {
  if (!m_claims || m_taken.empty()) return;
  {
    const std::lock_guard lock(m_claims->m_mutex);
    m_claims->releaseLocked(m_taken);
  }
  // Waiters have different conditions (their own ids, or the synchronisation), so all are woken
  // and each checks its own; waking just one might pick a thread that still can't proceed.
  m_claims->m_released.notify_all();
}

SampleStoreClaims::Synchronisation::Synchronisation(Synchronisation&& other) noexcept
    : m_claims(std::exchange(other.m_claims, nullptr)), m_own(other.m_own) {}

SampleStoreClaims::Synchronisation::~Synchronisation() {
  if (!m_claims || !m_own) return;
  {
    const std::lock_guard lock(m_claims->m_mutex);
    m_claims->m_synchronising.reset();
    m_claims->m_touchedWhileSynchronising.clear();
  }
  m_claims->m_released.notify_all();
}

bool SampleStoreClaims::Synchronisation::touchedByOthers(const KXBGUID& id) const {
  const std::lock_guard lock(m_claims->m_mutex);
  return m_claims->m_touchedWhileSynchronising.count(id) != 0;
}

}  // namespace KXB
