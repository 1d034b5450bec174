// Values through the binding: every type with and without NULL, texts that would break
// spliced SQL, and the limits the server enforces.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Probe.h"
#include "kxb/KXBTestDatabase.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASSession.h"

namespace {

// Checks that values written through the binding come back unchanged, and that a refused write
// leaves nothing behind. Each test gets its own fixture: the database member is constructed first,
// then SetUp creates the Probe table in it. Tests write through a transaction's session and read
// with a cursor that fills the record it was built on. What another transaction is to read must be
// committed first.
class ValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { Probe::create(); }

  // Reads the row with the id back into a fresh record.
  Probe readBack(int id) {
    KXB::KXBRdbmsTran tran;
    Probe row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.id) == id);
    EXPECT_TRUE(cursor.Fetch());
    // The id must match exactly one row. The row is returned after this fetch, so reaching the end
    // must leave its values in place.
    EXPECT_FALSE(cursor.Fetch());
    return row;
  }

  KXB::KXBTestDatabase db;
};

TEST_F(ValuesTest, EveryTypeRoundTripsWithValuesAndNull) {
  Probe full;
  // All the bytes differ, so a swapped or shifted byte would show up in the comparison.
  full.guid = Guid(0x0102030405060708ULL, 0xF0E0D0C0B0A09080ULL);
  full.number = INT_MIN;
  full.big = LLONG_MAX;
  full.fixed = "abc";
  full.text = "hello";
  full.real = -1.25e-300;
  full.time = std::time_t(1700000000);
  Probe empty;  // every column NULL but the generated id
  {
    KXB::KXBRdbmsTran tran;
    tran->Insert(full);
    // Read before the next insert, which would replace the last generated id.
    full.id = static_cast<int>(tran->GetInsertId());
    tran->Insert(empty);
    empty.id = static_cast<int>(tran->GetInsertId());
    tran.commit();
  }
  ASSERT_NE(full.id.Get(), empty.id.Get());

  Probe a = readBack(full.id.Get());
  EXPECT_TRUE(a.guid.Get() == full.guid.Get());
  EXPECT_EQ(a.number.Get(), INT_MIN);
  EXPECT_EQ(a.big.Get(), LLONG_MAX);
  EXPECT_EQ(a.fixed.Get(), "abc");
  EXPECT_EQ(a.text.Get(), "hello");
  EXPECT_EQ(a.real.Get(), -1.25e-300);
  EXPECT_EQ(a.time.Get(), 1700000000);
  // The expected text is 1700000000 in UTC, so a shift to local time would fail here.
  EXPECT_EQ(a.time.getstr(), "2023-11-14 22:13:20");
  for (std::size_t i = 0; i < a.Size(); ++i) EXPECT_TRUE(a.Value(i).IsNotNull()) << "column " << i;

  Probe b = readBack(empty.id.Get());
  // Starts at 1 because column 0 is the generated id, which is never NULL.
  for (std::size_t i = 1; i < b.Size(); ++i) EXPECT_TRUE(b.Value(i).IsNull()) << "column " << i;
  EXPECT_EQ(b.text.Get(), "");
  EXPECT_EQ(b.number.Get(), 0);
}

TEST_F(ValuesTest, FetchingNullOverAValueMakesItNullAndEmpty) {
  Probe stored;
  {
    KXB::KXBRdbmsTran tran;
    tran->Insert(stored);
    stored.id = static_cast<int>(tran->GetInsertId());
    tran.commit();
  }
  KXB::KXBRdbmsTran tran;
  Probe row;
  // Stale values make the test meaningful: a fetch that merely skipped NULL columns would leave
  // them standing.
  row.text = "left over";
  row.number = 7;
  ASCursor cursor(*tran, row);
  cursor.Filter().Where(row.Attr(row.id) == stored.id);
  ASSERT_TRUE(cursor.Fetch());
  EXPECT_TRUE(row.text.IsNull());
  EXPECT_EQ(row.text.Get(), "");
  EXPECT_TRUE(row.number.IsNull());
  EXPECT_FALSE(row.text.IsAssigned());
}

TEST_F(ValuesTest, HostileTextIsStoredAndFoundUnchanged) {
  // The explicit length 8 keeps the bytes after the embedded NUL; without it the string would end
  // at "nul".
  const std::string texts[] = {
      "it's",
      "back\\slash\\",
      std::string("nul\0byte", 8),
      "'; DROP TABLE Probe; --",
      "\" OR 1=1 #",
      "%_*",
  };
  for (const std::string& t : texts) {
    KXB::KXBRdbmsTran tran;
    Probe p;
    p.text = t;
    tran->Insert(p);
    tran.commit();
  }
  KXB::KXBRdbmsTran tran;
  for (const std::string& t : texts) {
    Probe row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.text) == t);
    ASSERT_TRUE(cursor.Fetch()) << t;
    EXPECT_EQ(row.text.Get(), t);
    EXPECT_EQ(row.text.Get().size(), t.size());
    EXPECT_FALSE(cursor.Fetch()) << t;
  }
}

TEST_F(ValuesTest, TextLongerThanTheFetchBufferIsReadWhole) {
  KXB::KXBRdbmsTran tran;
  // 100003 characters exceed the 65535 bytes a plain TEXT column holds. MariaDB commits implicitly
  // on ALTER TABLE, so it comes before the insert.
  tran->Execute("ALTER TABLE Probe MODIFY text MEDIUMTEXT NULL");
  Probe p;
  p.text = std::string(100000, 'x') + "end";
  tran->Insert(p);
  Probe row;
  ASCursor cursor(*tran, row);
  ASSERT_TRUE(cursor.Fetch());
  EXPECT_EQ(row.text.Get().size(), 100003u);
  EXPECT_EQ(row.text.Get().substr(100000), "end");
}

// Each case must fail with AException and leave nothing of its transaction behind.
TEST_F(ValuesTest, ServerRefusalsThrowAndKeepNothing) {
  struct Case {
    const char* what;
    void (*write)(ASSession&);
  };
  const Case cases[] = {
      {"value longer than its column",
       [](ASSession& s) {
         Probe p;
         p.text = std::string(41, 'y');
         s.Insert(p);
       }},
      {"NULL where none is allowed",
       [](ASSession& s) {
         ASGuid node(Guid(1, 1));
         ASVStr noName;
         s.Execute("INSERT INTO HNsettings (node, name, value) VALUES (?, ?, 'v')", {node, noName});
       }},
      {"duplicate key",
       [](ASSession& s) {
         Probe p;
         // Collides with the Guid(5, 5) row committed before the loop.
         p.guid = Guid(5, 5);
         s.Insert(p);
       }},
  };
  {
    KXB::KXBRdbmsTran tran;
    Probe p;
    p.guid = Guid(5, 5);
    tran->Insert(p);
    tran.commit();
  }
  for (const Case& c : cases) {
    bool thrown = false;
    try {
      KXB::KXBRdbmsTran tran;
      Probe before;
      // The text doubles as the search key below, so it must itself fit the column.
      before.text = c.what;  // written first, must vanish with the failure
      tran->Insert(before);
      c.write(*tran);
      tran.commit();
    } catch (const AException& e) {
      thrown = true;
      EXPECT_NE(e.code(), 0u) << c.what;
      EXPECT_STRNE(e.what(), "") << c.what;
    }
    EXPECT_TRUE(thrown) << c.what;
    // The failed transaction was already destroyed while the exception unwound, so this one sees
    // only what outlived it.
    KXB::KXBRdbmsTran tran;
    Probe row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.text) == c.what);
    EXPECT_FALSE(cursor.Fetch()) << c.what;
  }
}

}  // namespace
