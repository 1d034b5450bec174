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
//     commit is left to the outermost); its destruction without commit() marks the
//     whole transaction failed, and the outermost commit() then rolls back and throws
//     AException instead of committing. So an inner operation that failed can never be
//     committed by an outer one that ignored the failure.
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

#include "kxb/KXBRdbms.h"

namespace KXB {

class KXBRdbmsTran {
 public:
  // Throws AException when no connection can be had or the transaction cannot open.
  KXBRdbmsTran();
  ~KXBRdbmsTran();
  KXBRdbmsTran(const KXBRdbmsTran&) = delete;
  KXBRdbmsTran& operator=(const KXBRdbmsTran&) = delete;

  // Outermost: commits (throws AException on failure, or when an inner transaction
  // failed; the transaction is rolled back then). Inner: only records the success.
  void commit();

  KXBRdbms* operator->() const noexcept { return rdbms_; }
  KXBRdbms& operator*() const noexcept { return *rdbms_; }

  // True when this object opened the thread's transaction.
  bool isOutermost() const noexcept { return outermost_; }

 private:
  KXBRdbms* rdbms_;
  bool outermost_;
  bool finished_ = false;  // committed, or (outermost) rolled back by a failed commit
};

}  // namespace KXB
