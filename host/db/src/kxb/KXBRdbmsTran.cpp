#include "kxb/KXBRdbmsTran.h"

#include "kxb/KXBRdbmsRead.h"
#include "kxb/KXBRdbmsSelfCommitting.h"

#include <exception>
#include <memory>

#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsPool.h"

namespace KXB {

namespace {

// The transaction open on this thread, if any.
struct ThreadTransaction {
  std::unique_ptr<KXBRdbms> connection;
  int depth = 0;
  bool open = false;    // a database transaction is open on the connection
  bool failed = false;  // an inner transaction that may have written ended without commit
};

thread_local ThreadTransaction current;

std::unique_ptr<KXBRdbms> openTransaction(bool readCommitted) {
  KXBRdbmsPool& pool = KXBRdbmsPool::instance();
  std::unique_ptr<KXBRdbms> c = pool.acquire();
  try {
    c->Begin(readCommitted);
    return c;
  } catch (const AException&) {
    if (!c->IsBroken()) throw;
  }
  // The idle connection was dead (server restart, idle timeout): so are its siblings.
  c.reset();
  pool.discardIdle();
  c = pool.acquire(true);
  c->Begin(readCommitted);
  return c;
}

}  // namespace

KXBRdbmsTran::KXBRdbmsTran(Isolation isolation)
    : ownsConnection_(current.depth == 0), outermost_(ownsConnection_ || !current.open) {
  const bool readCommitted = isolation == Isolation::ReadCommitted;
  if (ownsConnection_) {
    current.connection = openTransaction(readCommitted);
  } else if (outermost_) {
    current.connection->Begin(readCommitted);
  }
  if (outermost_) {
    current.open = true;
    current.failed = false;
  }
  ++current.depth;
  rdbms_ = current.connection.get();
  writesAtStart_ = rdbms_->WriteCount();
  exceptionsAtStart_ = std::uncaught_exceptions();
}

bool KXBRdbmsTran::inScopeOnThisThread() noexcept { return current.depth > 0; }

void KXBRdbmsTran::commit() {
  if (finished_) return;
  if (!outermost_) {
    finished_ = true;
    return;
  }
  if (current.failed) {
    finished_ = true;
    current.open = false;
    try {
      rdbms_->Rollback();
    } catch (const AException&) {
      // The rollback failing changes nothing: the writes are not committed either way.
    }
    throw AException("the transaction was rolled back: an inner transaction ended without commit");
  }
  rdbms_->Commit();
  finished_ = true;
  current.open = false;
  onRdbmsServed(rdbms_->WriteCount() != writesAtStart_);
}

KXBRdbmsTran::~KXBRdbmsTran() {
  --current.depth;
  if (!outermost_) {
    const bool wrote = rdbms_->WriteCount() != writesAtStart_;
    const bool unwound = std::uncaught_exceptions() > exceptionsAtStart_;
    if (!finished_ && (wrote || unwound)) current.failed = true;
    return;
  }
  bool usable = true;
  if (!finished_) {
    current.open = false;
    try {
      rdbms_->Rollback();
    } catch (const AException&) {
      // A connection that cannot roll back is broken or unusable: do not pool it.
      usable = false;
    }
  }
  if (!ownsConnection_) return;
  std::unique_ptr<KXBRdbms> connection = std::move(current.connection);
  if (!usable) connection.reset();
  KXBRdbmsPool::instance().release(std::move(connection));
}

namespace {

// A pool connection for one call outside any transaction; back to the pool however the
// call ends (the pool closes a broken one instead of keeping it).
struct PoolLease {
  KXBRdbmsPool& pool = KXBRdbmsPool::instance();
  std::unique_ptr<KXBRdbms> connection = pool.acquire();
  ~PoolLease() {
    if (connection) pool.release(std::move(connection));
  }
};

}  // namespace

void readWithoutTransaction(const std::function<void(KXBRdbms&)>& read) {
  if (current.depth > 0) {
    read(*current.connection);
    return;
  }
  PoolLease lease;
  try {
    read(*lease.connection);
    onRdbmsServed(false);
    return;
  } catch (const AException&) {
    if (!lease.connection->IsBroken()) throw;
  }
  // The idle connection was dead (server restart, idle timeout): so are its siblings.
  lease.connection.reset();
  lease.pool.discardIdle();
  lease.connection = lease.pool.acquire(true);
  read(*lease.connection);
  onRdbmsServed(false);
}

void runSelfCommitting(const std::function<void(KXBRdbms&)>& call) {
  if (current.depth > 0) {
    call(*current.connection);
    return;
  }
  PoolLease lease;
  const std::uint64_t writesAtStart = lease.connection->WriteCount();
  try {
    call(*lease.connection);
    onRdbmsServed(lease.connection->WriteCount() != writesAtStart);
  } catch (...) {
    if (lease.connection->IsBroken()) {
      lease.pool.discardIdle();
    } else {
      try {
        lease.connection->Rollback();
      } catch (const AException&) {
        lease.connection.reset();
      }
    }
    throw;
  }
}

}  // namespace KXB
