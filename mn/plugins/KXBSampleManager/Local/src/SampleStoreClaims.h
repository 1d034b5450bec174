// SampleStoreClaims: which templates of the sample store a change is working on, so that
// changes keep out of each other's way without any lock held while smbclient, a node or
// the database's writes run (one slow share would otherwise stall every sample command).
//   - A change claims the ids it works on (add: the template's id; set, del: theirs; clone:
//     the source and the copy) and waits only while another thread holds one of them.
//   - A synchronisation with the storage claims the store's synchronisation (one at a
//     time) and learns every id another thread claims while it runs: it neither removes a
//     template added after it listed the share nor adds back one deleted meanwhile. It
//     claims each template it removes or adds, like any change.
//   - Unique names are not claimed here: they are reserved
//     (KXBSampleMLocal::reserveUniqueName), and a reservation outlives the row it names.
// A thread may claim again what it holds (the inner claim takes nothing), so no change
// has to know whether its caller claimed already.
//
// Thread-safety: thread-safe; one per process (the store is the process's database and
// share). Nothing waits while holding the internal mutex but for the condition variable.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "kxb/KXBEnvSample.h"

namespace KXB {

class SampleStoreClaims {
 public:
  static SampleStoreClaims& process();

  // The ids a change holds; released when it ends. Moves, does not copy.
  class Claim {
   public:
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&&) = delete;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim();

   private:
    friend class SampleStoreClaims;
    Claim(SampleStoreClaims* claims, KXBGUIDSet taken) : m_claims(claims), m_taken(std::move(taken)) {}
    SampleStoreClaims* m_claims;  // null once moved from
    KXBGUIDSet m_taken;           // what this claim took (not what the thread held already)
  };

  // The store's synchronisation, held by one thread at a time.
  class Synchronisation {
   public:
    Synchronisation(Synchronisation&& other) noexcept;
    Synchronisation& operator=(Synchronisation&&) = delete;
    Synchronisation(const Synchronisation&) = delete;
    Synchronisation& operator=(const Synchronisation&) = delete;
    ~Synchronisation();
    // Whether another thread claimed id since this synchronisation began (or held it then).
    bool touchedByOthers(const KXBGUID& id) const;

   private:
    friend class SampleStoreClaims;
    Synchronisation(SampleStoreClaims* claims, bool own) : m_claims(claims), m_own(own) {}
    SampleStoreClaims* m_claims;  // null once moved from
    bool m_own;                   // false: the thread held the synchronisation already
  };

  // Waits until no other thread holds any of ids, then holds them.
  Claim claimTemplates(const KXBGUIDSet& ids);
  // Waits until no other thread synchronises, then synchronises.
  Synchronisation claimSynchronisation();

 private:
  // REQUIRES: m_mutex held.
  bool heldByOthersLocked(const KXBGUIDSet& ids) const;
  void releaseLocked(const KXBGUIDSet& ids);

  mutable std::mutex m_mutex;
  std::condition_variable m_released;                 // a claim or the synchronisation ended
  std::map<KXBGUID, std::thread::id> m_holders;       // guarded by m_mutex
  std::optional<std::thread::id> m_synchronising;     // guarded by m_mutex
  KXBGUIDSet m_touchedWhileSynchronising;             // guarded by m_mutex; others' claims
};

}  // namespace KXB
