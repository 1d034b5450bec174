// KXBRdbmsTran and the pool on a real server: commit and rollback, nesting on one
// thread, transactions of two threads at once, and a connection the server drops.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <stdexcept>
#include <thread>

#include "Probe.h"
#include "kxb/KXBDeadlockRetry.h"
#include "kxb/KXBRdbmsPool.h"
#include "kxb/KXBRdbmsRead.h"
#include "kxb/KXBRdbmsSelfCommitting.h"
#include "kxb/KXBTestDatabase.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASSession.h"

namespace {

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override { Probe::create(); }

  static void insert(KXB::KXBRdbmsTran& tran, int number) {
    Probe p;
    p.number = number;
    tran->Insert(p);
  }

  static int rows(ASSession& session) {
    Probe any;
    ASCursor all(session, any);
    int n = 0;
    while (all.Fetch()) ++n;
    return n;
  }

  // Number of committed rows, seen from a transaction of its own (on a thread with no
  // open transaction).
  static int committedRows() {
    KXB::KXBRdbmsTran tran;
    return rows(*tran);
  }

  KXB::KXBTestDatabase db;
};

TEST_F(TransactionTest, AWriteThatThrowsHalfWayCommitsNothing) {
  try {
    KXB::KXBRdbmsTran tran;
    insert(tran, 1);
    insert(tran, 2);
    Probe tooLong;
    tooLong.text = std::string(100, 'z');
    tran->Insert(tooLong);
    tran.commit();
    FAIL() << "the insert of too long a text did not throw";
  } catch (const AException&) {
  }
  EXPECT_EQ(committedRows(), 0);

  {
    KXB::KXBRdbmsTran tran;
    insert(tran, 1);
  }  // no commit: rolled back
  EXPECT_EQ(committedRows(), 0);
}

TEST_F(TransactionTest, NestedObjectsJoinTheOutermost) {
  {
    KXB::KXBRdbmsTran outer;
    insert(outer, 1);
    {
      KXB::KXBRdbmsTran inner;
      EXPECT_FALSE(inner.isOutermost());
      EXPECT_EQ(&*inner, &*outer);
      insert(inner, 2);
      inner.commit();  // left to the outermost
    }
    EXPECT_EQ(rows(*outer), 2);  // seen from inside: the same transaction
    outer.commit();
  }
  EXPECT_EQ(committedRows(), 2);

  // An inner object that wrote and ended without commit fails the whole.
  KXB::KXBRdbmsTran outer;
  insert(outer, 3);
  {
    KXB::KXBRdbmsTran inner;
    insert(inner, 4);
  }
  EXPECT_THROW(outer.commit(), AException);
  EXPECT_EQ(committedRows(), 2);
}

TEST_F(TransactionTest, AnInnerObjectWithoutCommitFailsTheOuterOnlyWhenItMayHaveWrittenOrFailed) {
  using Tran = KXB::KXBRdbmsTran;
  struct Case {
    const char* what;
    std::function<void(Tran&)> inner;
    bool failsOuter;
  };
  const Case cases[] = {
      {"nothing", [](Tran&) {}, false},
      {"a cursor", [](Tran& t) { rows(*t); }, false},
      {"a SELECT run as a statement", [](Tran& t) { t->Execute("  (select COUNT(*) FROM Probe)"); }, false},
      {"an insert", [](Tran& t) { insert(t, 9); }, true},
      {"an update that matched no row", [](Tran& t) {
         Probe p;
         p.id = 123456;
         p.number = 1;
         t->Update(p);
       }, true},
      {"a deleter that matched no row", [](Tran& t) {
         Probe p;
         ASDeleter(*t, p).Where(p.Attr(p.id) == 123456).Execute();
       }, true},
      {"a statement other than SELECT", [](Tran& t) { t->Execute("SET @selected = 1"); }, true},
      {"a read, then a joined writer that committed", [](Tran& t) {
         rows(*t);
         Tran writer;
         insert(writer, 9);
         writer.commit();
       }, true},
      {"a read, then an exception", [](Tran& t) {
         rows(*t);
         throw std::runtime_error("the caller's own failure");
       }, true},
      {"a read that failed", [](Tran& t) { t->Execute("SELECT * FROM NoSuchTable"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = committedRows();
    bool outerFailed = false;
    {
      Tran outer;
      insert(outer, 1);
      try {
        Tran inner;
        c.inner(inner);
      } catch (const std::exception&) {
      }
      try {
        outer.commit();
      } catch (const AException&) {
        outerFailed = true;
      }
    }
    EXPECT_EQ(outerFailed, c.failsOuter);
    EXPECT_EQ(committedRows(), before + (c.failsOuter ? 0 : 1));
  }
}

TEST_F(TransactionTest, AnObjectMadeAfterTheOutermostCommittedIsATransactionOfItsOwn) {
  KXB::KXBRdbmsTran outer;
  insert(outer, 1);
  outer.commit();
  {
    // Its writes must be all or nothing, not committed one statement at a time.
    KXB::KXBRdbmsTran later;
    EXPECT_TRUE(later.isOutermost());
    EXPECT_EQ(&*later, &*outer);
    insert(later, 2);
  }  // no commit: rolled back
  EXPECT_EQ(rows(*outer), 1);
  {
    KXB::KXBRdbmsTran later;
    insert(later, 3);
    {
      KXB::KXBRdbmsTran inner;
      EXPECT_FALSE(inner.isOutermost());
      insert(inner, 4);
      inner.commit();
    }
    later.commit();
  }
  EXPECT_EQ(committedRows(), 3);
}

TEST_F(TransactionTest, TwoThreadsHaveTransactionsOfTheirOwn) {
  // Thread A holds an uncommitted row while thread B commits its own; A then rolls
  // back. Only B's row remains, and neither saw the other's connection.
  std::atomic<int> step{0};
  unsigned long connectionA = 0, connectionB = 0;
  std::thread a([&] {
    KXB::KXBRdbmsTran tran;
    connectionA = tran->ConnectionId();
    insert(tran, 1);
    step = 1;
    while (step != 2) std::this_thread::yield();
  });
  std::thread b([&] {
    while (step != 1) std::this_thread::yield();
    KXB::KXBRdbmsTran tran;
    connectionB = tran->ConnectionId();
    insert(tran, 2);
    tran.commit();
    step = 2;
  });
  a.join();
  b.join();
  EXPECT_NE(connectionA, connectionB);
  KXB::KXBRdbmsTran tran;
  Probe row;
  ASCursor cursor(*tran, row);
  ASSERT_TRUE(cursor.Fetch());
  EXPECT_EQ(row.number.Get(), 2);
  EXPECT_FALSE(cursor.Fetch());
}

TEST_F(TransactionTest, ManyThreadsWriteConcurrently) {
  constexpr int kThreads = 8, kRows = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kRows; ++i) {
        KXB::KXBRdbmsTran tran;
        insert(tran, t * 1000 + i);
        tran.commit();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(committedRows(), kThreads * kRows);
  EXPECT_LE(KXB::KXBRdbmsPool::instance().idleCount(), static_cast<std::size_t>(kThreads));
}

TEST_F(TransactionTest, ADroppedConnectionFailsItsTransactionAndIsReplaced) {
  unsigned long victim = 0;
  {
    KXB::KXBRdbmsTran tran;
    victim = tran->ConnectionId();
  }  // back in the pool, idle
  ASSERT_EQ(KXB::KXBRdbmsPool::instance().idleCount(), 1u);

  auto kill = [&](unsigned long id) {
    ASSession admin(db.settings());
    ASInt64 target(static_cast<long long>(id));
    admin.Execute("KILL CONNECTION ?", {target});
  };

  // Dropped while idle: the next transaction notices at its start and gets a new one.
  kill(victim);
  {
    KXB::KXBRdbmsTran tran;
    EXPECT_NE(tran->ConnectionId(), victim);
    insert(tran, 1);
    tran.commit();
  }
  EXPECT_EQ(committedRows(), 1);

  // Dropped inside a transaction: its statements and commit fail, never succeed.
  bool failed = false;
  try {
    KXB::KXBRdbmsTran tran;
    victim = tran->ConnectionId();
    insert(tran, 2);
    kill(victim);
    insert(tran, 3);
    tran.commit();
  } catch (const AException&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(committedRows(), 1);
  KXB::KXBRdbmsTran tran;
  EXPECT_NE(tran->ConnectionId(), victim);
}

// A read of one statement needs no transaction: outside one it runs in autocommit on a pool
// connection (which goes back to the pool), inside one it reads there, uncommitted rows
// included; and an idle connection the server dropped costs it a second try, not a failure.
TEST_F(TransactionTest, AReadWithoutTransactionOpensNoneJoinsAnOpenOneAndOutlivesADroppedIdleConnection) {
  const auto inTransaction = [](ASSession& session) {
    ASInt64 open;
    ASCursor cursor(session, "SELECT @@in_transaction", {}, {&open});
    EXPECT_TRUE(cursor.Fetch());
    return open.Get() != 0;
  };
  unsigned long reader = 0;
  int calls = 0;
  const auto read = [&](KXB::KXBRdbms& db) {
    ++calls;
    reader = db.ConnectionId();
    EXPECT_FALSE(inTransaction(db));
    EXPECT_EQ(rows(db), 0);
  };
  KXB::readWithoutTransaction(read);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(KXB::KXBRdbmsPool::instance().idleCount(), 1u) << "the connection went back to the pool";

  {
    KXB::KXBRdbmsTran tran;
    insert(tran, 1);
    KXB::readWithoutTransaction([&](KXB::KXBRdbms& db) {
      EXPECT_EQ(db.ConnectionId(), tran->ConnectionId());
      EXPECT_TRUE(inTransaction(db));
      EXPECT_EQ(rows(db), 1) << "the transaction's own row";
    });
  }  // rolled back

  ASSession admin(db.settings());
  ASInt64 target(static_cast<long long>(reader));
  admin.Execute("KILL CONNECTION ?", {target});
  calls = 0;
  const unsigned long dropped = reader;
  KXB::readWithoutTransaction(read);
  EXPECT_EQ(calls, 2);
  EXPECT_NE(reader, dropped);
}

// A procedure that keeps its own transaction when called outside one (as a one-round-trip
// write does): runSelfCommitting gives it a pool connection in autocommit, and when the call
// fails half-way the connection goes back to the pool with nothing of it open or kept; inside
// a transaction the call joins it and its rows go with that transaction's rollback.
TEST_F(TransactionTest, ASelfCommittingCallKeepsNothingOfAFailureAndJoinsAnOpenTransaction) {
  {
    KXB::KXBRdbmsTran tran;
    tran->Execute("CREATE PROCEDURE ProbeAdd(n INT, fail INT) BEGIN "
                  "DECLARE own INT DEFAULT @@in_transaction = 0; "
                  "IF own THEN START TRANSACTION; END IF; "
                  "INSERT INTO Probe (number) VALUES (n); "
                  "IF fail = 1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'half-way'; END IF; "
                  "IF own THEN COMMIT; END IF; END");
    tran.commit();
  }
  const auto add = [](int n, int fail) {
    KXB::runSelfCommitting([&](KXB::KXBRdbms& db) {
      const ASInt number(n), failing(fail);
      db.Execute("CALL ProbeAdd(?, ?)", {number, failing});
    });
  };
  add(1, 0);
  EXPECT_EQ(committedRows(), 1);
  EXPECT_THROW(add(2, 1), AException);
  EXPECT_EQ(KXB::KXBRdbmsPool::instance().idleCount(), 1u) << "the connection went back to the pool";
  // The next user of that connection: had the failed call's transaction stayed open, this
  // transaction's START would commit its row.
  {
    KXB::KXBRdbmsTran tran;
    insert(tran, 3);
  }  // rolled back
  EXPECT_EQ(committedRows(), 1);

  {
    KXB::KXBRdbmsTran tran;
    add(4, 0);
    EXPECT_EQ(rows(*tran), 2) << "the call's row, in the open transaction";
  }  // rolled back, the call's row with it
  EXPECT_EQ(committedRows(), 1);
}

// Two writers that lock two rows in opposite order: the server picks one as the deadlock's
// victim and rolls it back; run again, it waits for the other and both succeed. Inside a
// caller's transaction the error goes on at once: that transaction is lost.
TEST_F(TransactionTest, ADeadlocksVictimRunsAgainWhenItOpenedTheTransaction) {
  {
    KXB::KXBRdbmsTran tran;
    insert(tran, 1);
    insert(tran, 2);
    tran.commit();
  }  // ids 1 and 2 (the table is new): each update locks its row by the key alone
  std::atomic<int> attempts{0};
  std::latch bothHoldOne(2);
  const auto lockBoth = [&](int first, int second) {
    return KXB::retryDeadlockVictim([&] {
      const bool firstTry = attempts++ < 2;
      KXB::KXBRdbmsTran tran;
      const ASInt a(first), b(second);
      tran->Execute("UPDATE Probe SET `real` = 1 WHERE id = ?", {a});
      if (firstTry) bothHoldOne.arrive_and_wait();
      tran->Execute("UPDATE Probe SET `real` = 1 WHERE id = ?", {b});
      tran.commit();
      return 0;
    });
  };
  int one = -1, two = -1;
  std::thread t1([&] { one = lockBoth(1, 2); });
  std::thread t2([&] { two = lockBoth(2, 1); });
  t1.join();
  t2.join();
  EXPECT_EQ(one, 0);
  EXPECT_EQ(two, 0);
  EXPECT_EQ(attempts.load(), 3) << "the victim ran once more";

  int inside = 0;
  KXB::KXBRdbmsTran outer;
  EXPECT_THROW(KXB::retryDeadlockVictim([&]() -> int {
                 ++inside;
                 throw AException(KXB::kDeadlockError, "40001", "Deadlock found");
               }),
               AException);
  EXPECT_EQ(inside, 1);
}

}  // namespace
