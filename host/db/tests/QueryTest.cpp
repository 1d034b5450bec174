// Queries through the binding: filters, projections, joins, sub-selects, aggregates,
// order, and the record writes by key.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Probe.h"
#include "kxb/KXBTestDatabase.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASInserter.h"
#include "sqbind/ASSession.h"
#include "sqbind/ASUpdater.h"

namespace {

// Each test starts from five committed Probe rows and works on them in a transaction of its own.
// Filters are built from the attributes of Probe objects, and a Fetch puts the selected columns
// into the fields of those same objects, so the object named in a query is also where its result
// is read. Two Probe objects in one query stand for two separate uses of the table. Changes made
// by the tests mostly stay uncommitted, and the expected values follow from the rows SetUp
// inserts.
class QueryTest : public ::testing::Test {
 protected:
  // Rows (number, text, big): (1,a,10) (2,b,20) (3,a,30) (4,c,NULL) (5,a,50)
  void SetUp() override {
    Probe::create();
    KXB::KXBRdbmsTran tran;
    const char* texts[] = {"a", "b", "a", "c", "a"};
    for (int n = 1; n <= 5; ++n) {
      Probe p;
      p.number = n;
      p.text = texts[n - 1];
      // Row 4 never gets a big, so the column stays NULL there; the NULL cases below depend on it.
      if (n != 4) p.big = n * 10LL;
      p.guid = Guid(n, 0);
      tran->Insert(p);
    }
    // The tests read through other transactions, which see these rows only once they are
    // committed.
    tran.commit();
  }

  // The numbers of the rows a filter selects, in fetch order.
  std::vector<int> numbers(const std::function<void(ASFilter&, const Probe&)>& setUp) {
    KXB::KXBRdbmsTran tran;
    Probe row;
    ASCursor cursor(*tran, row);
    // The callback gets the same row object the cursor fills, so its conditions refer to the table
    // being read. It has to run before the first Fetch.
    setUp(cursor.Filter(), row);
    std::vector<int> out;
    while (cursor.Fetch()) out.push_back(row.number.Get());
    return out;
  }

  KXB::KXBTestDatabase db;
};

TEST_F(QueryTest, ConditionsSelectTheRightRows) {
  using Set = std::function<void(ASFilter&, const Probe&)>;
  struct Case {
    const char* what;
    Set filter;
    std::vector<int> expected;
  };
  // Row 4 shows how NULL behaves: big != 20 keeps 10, 30 and 50 but drops the NULL, as SQL treats
  // that comparison as unknown. An empty In list selects no row.
  const std::vector<Case> cases = {
      {"==", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.text) == "a"); }, {1, 3, 5}},
      {"!=", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.text) != "a"); }, {2, 4}},
      {"<", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.number) < 3); }, {1, 2}},
      {"<=", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.number) <= 3); }, {1, 2, 3}},
      {">", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.big) > 20LL); }, {3, 5}},
      {">=", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.big) >= 20LL); }, {2, 3, 5}},
      {"&&", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.text) == "a" && r.Attr(r.number) > 1); }, {3, 5}},
      {"||", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.number) == 1 || r.Attr(r.text) == "c"); }, {1, 4}},
      {"!", [](ASFilter& f, const Probe& r) { f.Where(!(r.Attr(r.text) == "a")); }, {2, 4}},
      {"In texts", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.text).In(std::vector<std::string>{"b", "c"})); }, {2, 4}},
      {"In guids", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.guid).In(std::vector<Guid>{Guid(2, 0), Guid(5, 0)})); }, {2, 5}},
      {"In nothing", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.number).In(std::vector<int>{})); }, {}},
      {"NULL compares false", [](ASFilter& f, const Probe& r) { f.Where(r.Attr(r.big) != 20LL); }, {1, 3, 5}},
      {"order desc", [](ASFilter& f, const Probe& r) { f.OrderBy(r.Attr(r.number), true); }, {5, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    std::vector<int> got = numbers([&](ASFilter& f, const Probe& r) {
      c.filter(f, r);
      // SQL promises no order without ORDER BY, so cases that set none are sorted by number; the
      // descending case keeps its own order.
      if (f.Order().empty()) f.OrderBy(r.Attr(r.number));
    });
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST_F(QueryTest, SubSelectJoinAndSelfJoin) {
  KXB::KXBRdbmsTran tran;
  // In over a sub-select of another record object of the same table class.
  Probe row, inner;
  {
    ASCursor cursor(*tran, row);
    // The sub-select yields the number 2, the one row with text b. Its own record object keeps its
    // columns apart from those of the outer query.
    cursor.Filter().Where(row.Attr(row.number).In(ASFilter::Select(inner.Attr(inner.number)).Where(inner.Attr(inner.text) == "b")));
    ASSERT_TRUE(cursor.Fetch());
    EXPECT_EQ(row.number.Get(), 2);
    EXPECT_FALSE(cursor.Fetch());
  }
  // Self-join: pairs of rows with the same text, first below second.
  Probe first, second;
  std::set<std::pair<int, int>> pairs;
  ASCursor cursor(*tran);
  cursor.Filter()
      .Project({first.Attr(first.number), second.Attr(second.number)})
      .Where(first.Attr(first.text) == second.Attr(second.text) && first.Attr(first.number) < second.Attr(second.number));
  while (cursor.Fetch()) pairs.emplace(first.number.Get(), second.number.Get());
  // Rows 1, 3 and 5 share the text a. The "less than" condition drops a row paired with itself and
  // the mirrored pairs such as (3, 1).
  EXPECT_EQ(pairs, (std::set<std::pair<int, int>>{{1, 3}, {1, 5}, {3, 5}}));
}

TEST_F(QueryTest, DistinctAndAggregatesGroupByThePlainColumns) {
  KXB::KXBRdbmsTran tran;
  Probe row;
  {
    ASCursor cursor(*tran);
    cursor.Filter().DistinctProject({row.Attr(row.text)}).OrderBy(row.Attr(row.text));
    std::vector<std::string> texts;
    while (cursor.Fetch()) texts.push_back(row.text.Get());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));
  }
  ASCursor cursor(*tran);
  // An aggregate lands in the field of the column it wraps, so the sum of big is read from
  // row.big: for text a that is 10 + 30 + 50 = 90. The plain column text forms the groups.
  cursor.Filter()
      .Project({row.Attr(row.text), ASAttribute::Sum(row.Attr(row.big)), ASAttribute::Max(row.Attr(row.number)),
                ASAttribute::Average(row.Attr(row.real)), ASAttribute::Min(row.Attr(row.id))})
      .OrderBy(row.Attr(row.text));
  ASSERT_TRUE(cursor.Fetch());
  EXPECT_EQ(row.text.Get(), "a");
  EXPECT_EQ(row.big.Get(), 90);
  EXPECT_EQ(row.number.Get(), 5);
  EXPECT_TRUE(row.real.IsNull());  // the average of NULLs
  ASSERT_TRUE(cursor.Fetch());
  EXPECT_EQ(row.text.Get(), "b");
  ASSERT_TRUE(cursor.Fetch());
  EXPECT_EQ(row.text.Get(), "c");
  EXPECT_TRUE(row.big.IsNull());  // the sum of nothing but NULL
  EXPECT_FALSE(cursor.Fetch());
}

TEST_F(QueryTest, UpdateWritesOnlyAssignedColumns) {
  KXB::KXBRdbmsTran tran;
  Probe row;
  {
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.number) == 2);
    ASSERT_TRUE(cursor.Fetch());
  }
  // Another writer changes the text meanwhile; our update must not put "b" back.
  tran->Execute("UPDATE Probe SET text = 'changed' WHERE number = 2");
  // Assigning marks the column for writing, whereas the fetched text "b" counts as unassigned. The
  // id from the fetch picks the row.
  row.big = 99LL;
  row.real.SetNull();  // an assigned NULL is written too
  EXPECT_EQ(tran->Update(row), 1u);

  Probe check;
  ASCursor cursor(*tran, check);
  cursor.Filter().Where(check.Attr(check.number) == 2);
  ASSERT_TRUE(cursor.Fetch());
  EXPECT_EQ(check.text.Get(), "changed");
  EXPECT_EQ(check.big.Get(), 99);

  Probe missing;
  missing.id = 12345;
  missing.text = "x";
  // An id without a row gives a count of 0; the record is not inserted instead.
  EXPECT_EQ(tran->Update(missing), 0u);
  row.big = 99LL;  // same value again: still one matched row
  // MariaDB by default counts changed rows, which would give 0 here, so a result of 1 shows that
  // matched rows are counted.
  EXPECT_EQ(tran->Update(row), 1u);
}

// A transaction reads its snapshot; a locking read reads what is committed now, so a row
// another writer deleted meanwhile is gone for it (and an insert that refers to it would
// fail).
TEST_F(QueryTest, ALockingReadSeesARowDeletedAfterTheSnapshot) {
  const auto readNumbers = [](KXB::KXBRdbmsTran& tran, bool locking) {
    Probe row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.number)}).OrderBy(row.Attr(row.number));
    // A shared locking read bypasses the snapshot and takes the latest committed rows, holding
    // locks on them until the transaction ends.
    if (locking) cursor.Filter().LockInShareMode();
    std::vector<int> out;
    while (cursor.Fetch()) out.push_back(row.number.Get());
    return out;
  };
  KXB::KXBRdbmsTran tran;
  // InnoDB fixes the snapshot at the first plain read, so this must come before the delete;
  // otherwise the later plain read would show four rows.
  ASSERT_EQ(readNumbers(tran, false).size(), 5u);  // the snapshot begins
  // The join makes sure the delete is committed before either read below runs.
  std::thread([] {
    KXB::KXBRdbmsTran other;
    other->Execute("DELETE FROM Probe WHERE number = 2");
    other.commit();
  }).join();
  EXPECT_EQ(readNumbers(tran, false), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(readNumbers(tran, true), (std::vector<int>{1, 3, 4, 5}));
}

TEST_F(QueryTest, DeleteUpdaterAndDeleterCountRows) {
  KXB::KXBRdbmsTran tran;
  Probe row;
  EXPECT_EQ(ASUpdater(*tran, row).Set(row.Attr(row.real), 1.5).Where(row.Attr(row.text) == "a").Execute(), 3u);
  // Set also takes a column as its value: row 4 gets its own number, 4, in place of the NULL in
  // big.
  EXPECT_EQ(ASUpdater(*tran, row).Set(row.Attr(row.big), row.Attr(row.number)).Where(row.Attr(row.number) == 4).Execute(), 1u);
  EXPECT_EQ(ASDeleter(*tran, row).Where(row.Attr(row.real) == 1.5).Execute(), 3u);
  EXPECT_EQ(ASDeleter(*tran, row).Where(row.Attr(row.real) == 1.5).Execute(), 0u);

  std::vector<int> left;
  {
    ASCursor cursor(*tran, row);
    cursor.Filter().OrderBy(row.Attr(row.number));
    while (cursor.Fetch()) left.push_back(static_cast<int>(row.big.IsNull() ? -1 : row.big.Get()));
  }
  // Rows 1, 3 and 5 are gone; row 2 keeps 20 and row 4 holds the copied 4. A NULL would show up as
  // -1.
  EXPECT_EQ(left, (std::vector<int>{20, 4}));

  Probe key;
  {
    ASCursor cursor(*tran, key);
    cursor.Filter().Where(key.Attr(key.number) == 2);
    ASSERT_TRUE(cursor.Fetch());
  }
  EXPECT_EQ(tran->Delete(key), 1u);
  // The record still holds its id after the first delete, so the second names a row that no longer
  // exists and counts 0.
  EXPECT_EQ(tran->Delete(key), 0u);
  EXPECT_THROW(tran->Delete(Probe()), AException);  // a NULL key names no row
}

TEST_F(QueryTest, AnInserterWritesEveryRowAddedWhateverTheStatementSizes) {
  // Around a full statement and its halves: each row once, with its own values, NULLs too.
  for (const int rows : {0, 1, 3, 255, 256, 257, 700}) {
    SCOPED_TRACE(rows);
    KXB::KXBRdbmsTran tran;
    Probe row;
    // Clears the five rows of SetUp, and does so in each round, because the previous round's
    // transaction was never committed.
    ASDeleter(*tran, row).Execute();
    ASInserter inserter(*tran, {row.Attr(row.number), row.Attr(row.text), row.Attr(row.big)});
    for (int n = 0; n < rows; ++n) {
      row.number = n;
      row.text = "t" + std::to_string(n);
      // The row object is reused, so even rows must reset big; otherwise row 2 would repeat the
      // 1000 of row 1.
      if (n % 2) row.big = n * 1000LL;
      else row.big.SetNull();
      inserter.Add();
    }
    // Rows that do not fill a statement are written here, so the flush has to come before the
    // read. With 0 rows there is nothing to write.
    inserter.Flush();
    ASCursor cursor(*tran, row);
    cursor.Filter().OrderBy(row.Attr(row.number));
    int next = 0;
    while (cursor.Fetch()) {
      EXPECT_EQ(row.number.Get(), next);
      EXPECT_EQ(row.text.Get(), "t" + std::to_string(next));
      EXPECT_EQ(row.big.IsNull(), next % 2 == 0);
      if (next % 2) {
        EXPECT_EQ(row.big.Get(), next * 1000LL);
      }
      ++next;
    }
    // The counter is both the expected number and the row count, so a lost or doubled row shows up
    // in either check.
    EXPECT_EQ(next, rows);
  }
  // Only plain columns can be written.
  Probe a;
  KXB::KXBRdbmsTran tran;
  EXPECT_NO_THROW(ASInserter(*tran, {a.Attr(a.number), a.Attr(a.text)}));
  // The constructor itself rejects the aggregate, before any row is added.
  EXPECT_THROW(ASInserter(*tran, {a.Attr(a.number), ASAttribute::Max(a.Attr(a.big))}), AException);
}

TEST_F(QueryTest, NestedCursorsOnOneSession) {
  KXB::KXBRdbmsTran tran;
  Probe outer, inner;
  ASCursor a(*tran, outer);
  a.Filter().Where(outer.Attr(outer.text) == "a").OrderBy(outer.Attr(outer.number));
  int pairs = 0;
  while (a.Fetch()) {
    // The same statement text while the first is open: it gets its own statement.
    ASCursor b(*tran, inner);
    b.Filter().Where(inner.Attr(inner.text) == "a").OrderBy(inner.Attr(inner.number));
    while (b.Fetch()) ++pairs;
    // Writes on the session while the outer cursor is still open. It changes a column that neither
    // query filters or sorts by, so both keep selecting the same rows.
    tran->Execute("UPDATE Probe SET `real` = 1 WHERE id = ?", {outer.id});
  }
  // Three outer rows with text a, each meeting the same three inner rows, make 9.
  EXPECT_EQ(pairs, 9);
}

TEST_F(QueryTest, ACursorOverACallReadsItsResultAndAnErrorRaisedAfterTheRows) {
  {
    KXB::KXBRdbmsTran tran;
    // The signal comes after the SELECT, so a caller receives the rows first and the error behind
    // them.
    tran->Execute("CREATE PROCEDURE ProbeTexts(t VARCHAR(40), fail INT) BEGIN "
                  "SELECT number FROM Probe WHERE text = t ORDER BY number; "
                  "IF fail = 1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'after the rows'; END IF; END");
    tran.commit();
  }
  KXB::KXBRdbmsTran tran;
  const ASVStr text("a");
  for (int round = 0; round < 2; ++round) {  // the second call reuses the prepared statement
    ASInt zero(0), number;
    ASCursor cursor(*tran, "CALL ProbeTexts(?, ?)", {&text, &zero}, {&number});
    std::vector<int> got;
    while (cursor.Fetch()) got.push_back(number.Get());
    EXPECT_EQ(got, (std::vector<int>{1, 3, 5}));
  }
  {
    ASInt one(1), number;
    ASCursor cursor(*tran, "CALL ProbeTexts(?, ?)", {&text, &one}, {&number});
    ASSERT_TRUE(cursor.Fetch());
    EXPECT_EQ(number.Get(), 1);
    EXPECT_TRUE(cursor.Fetch());
    EXPECT_TRUE(cursor.Fetch());
    // The three rows 1, 3 and 5 have been read; the fourth Fetch, which would otherwise report the
    // end, meets the signal and throws.
    EXPECT_THROW(cursor.Fetch(), AException);
  }
  {
    ASInt zero(0), number;
    ASCursor cursor(*tran, "CALL ProbeTexts(?, ?)", {&text, &zero}, {&number});
    ASSERT_TRUE(cursor.Fetch());  // closed before its end: the rest of the call is read then
  }
  // Running another statement shows the session is usable after the half-read call; results left
  // unread on the connection would make the client library refuse it.
  EXPECT_EQ(tran->Execute("UPDATE Probe SET `real` = 2 WHERE text = ?", {text}), 3u);
}

}  // namespace
