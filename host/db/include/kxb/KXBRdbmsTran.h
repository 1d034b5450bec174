// KXBRdbmsTran: the database transaction of the host. Construction opens it, commit()
// makes its writes durable, destruction without commit() rolls them back. Its
// operator-> and operator* give the connection (KXBRdbms, an ASSession) on which every
// statement of the transaction runs.
//
// Nesting rule, per thread:
//   - The outermost transaction object of a thread takes one connection from
//     KXBRdbmsPool and opens the database transaction; it alone commits or rolls back.
//   - A transaction object constructed on a thread that already has one open joins it:
//     same connection, same database transaction. Its commit() does nothing (the
//     commit is left to the outermost). Its destruction without commit() marks the
//     whole transaction failed when it may have written or failed, that is when
//       * a statement that may change data ran on the connection while it was open
//         (ASSession::WriteCount: Insert, Update, Delete, updaters, deleters, every
//         Execute but of a plain SELECT; a statement in doubt counts as a write), or
//       * it is destroyed by an exception's unwinding;
//     the outermost commit() then rolls back and throws AException instead of
//     committing. So an inner operation that failed can never be committed by an outer
//     one that ignored the failure. An inner object that only read (cursors, SELECTs)
//     and returned normally leaves the outer one usable: readers need not commit.
//   - An object constructed while the thread's database transaction has already ended
//     (the outermost committed, or rolled back in a failed commit, but is still in
//     scope) opens a new database transaction on the same connection and commits or
//     rolls it back itself, as an outermost would; the connection stays the first
//     object's. Without this its writes would run in autocommit, one statement at a
//     time, and its destruction without commit() could undo none of them.
//   - Objects must be destroyed in the reverse order of construction, on the thread
//     that made them (they are stack objects).
// A connection the server dropped is noticed when the transaction opens: the pool's
// idle connections are then discarded and a new one is made. If it drops later, the
// statement throws AException and the transaction can only fail; the broken connection
// is closed, never reused.
//
// Thread-safety: a transaction object belongs to its thread; threads have independent
// transactions on separate connections.
#pragma once

#include <cstdint>

#include "kxb/KXBRdbms.h"

namespace KXB {

class KXBRdbmsTran {
 public:
  // How an outermost transaction reads: from a snapshot taken at its first plain read (the
  // server's default), or what was committed before each statement (for code that takes
  // row locks as it goes and must see what the locks' previous holders wrote). A joining
  // object keeps the isolation of the transaction it joins.
  enum class Isolation { Snapshot, ReadCommitted };

  // Throws AException when no connection can be had or the transaction cannot open.
  KXBRdbmsTran() : KXBRdbmsTran(Isolation::Snapshot) {}
  explicit KXBRdbmsTran(Isolation isolation);
  ~KXBRdbmsTran();
  KXBRdbmsTran(const KXBRdbmsTran&) = delete;
  KXBRdbmsTran& operator=(const KXBRdbmsTran&) = delete;

  // Outermost: commits (throws AException on failure, or when an inner transaction
  // failed; the transaction is rolled back then). Inner: only records the success.
  void commit();

  KXBRdbms* operator->() const noexcept { return rdbms_; }
  KXBRdbms& operator*() const noexcept { return *rdbms_; }

  // True when this object opened the thread's database transaction (and so commits or
  // rolls it back).
  bool isOutermost() const noexcept { return outermost_; }

  // True while a transaction object is in scope on the calling thread.
  static bool inScopeOnThisThread() noexcept;

 private:
  KXBRdbms* rdbms_;
  bool ownsConnection_;  // took the connection from the pool and gives it back
  bool outermost_;       // opened the database transaction
  bool finished_ = false;  // committed, or (outermost) rolled back by a failed commit
  std::uint64_t writesAtStart_;  // the connection's WriteCount() at construction
  int exceptionsAtStart_;        // std::uncaught_exceptions() at construction
};

}  // namespace KXB
