// The ancestors table that triggers keep beside BaseObject, compared with the recursive
// definition after every write: inserts (children before their parents too), moves of
// whole subtrees, deletes, id changes and cycles; what one move or delete reads of a big
// table; and the fill of a database that held objects before the table came.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "schema/objects/ObjectAncestor.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASInserter.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASUpdater.h"

namespace KXB {
namespace {

// The definition the table must equal, the slow way: an object's parent and, while that
// one exists, its parent in turn; never the object itself.
constexpr const char* kDefinitionView =
    "CREATE OR REPLACE VIEW AncestorDefinition (object, ancestor) AS "
    "WITH RECURSIVE up (object, ancestor) AS ("
    " SELECT id, parent FROM BaseObject WHERE parent IS NOT NULL"
    " UNION"
    " SELECT up.object, b.parent FROM up JOIN BaseObject b ON b.id = up.ancestor WHERE b.parent IS NOT NULL)"
    " SELECT object, ancestor FROM up WHERE object <> ancestor";

class AncestorDefinition : public ASRecord {
 public:
  AncestorDefinition() : ASRecord(domain()) {}
  static const ASDomain& domain() {
    static const ASDomain d("AncestorDefinition", {ASColumnOf<&AncestorDefinition::object>("object"),
                                                   ASColumnOf<&AncestorDefinition::ancestor>("ancestor")});
    return d;
  }
  ASGuid object;
  ASGuid ancestor;
};

using Rows = std::set<std::pair<KXBGUID, KXBGUID>>;  // (object, ancestor)

template <class Record>
Rows rowsOf(ASSession& session) {
  Record row;
  ASCursor cursor(session, row);
  Rows rows;
  while (cursor.Fetch()) rows.emplace(rdbmsGuidToGuid(row.object.Get()), rdbmsGuidToGuid(row.ancestor.Get()));
  return rows;
}

std::string describe(const Rows& rows) {
  std::string text;
  for (const auto& [object, ancestor] : rows) text += " " + object.toString() + "<" + ancestor.toString();
  return text;
}

// Fails with the rows that differ when the table is not what the definition gives.
void expectTableFollowsDefinition(ASSession& session) {
  const Rows kept = rowsOf<ObjectAncestor>(session), defined = rowsOf<AncestorDefinition>(session);
  Rows extra, missing;
  for (const auto& row : kept)
    if (!defined.count(row)) extra.insert(row);
  for (const auto& row : defined)
    if (!kept.count(row)) missing.insert(row);
  EXPECT_TRUE(extra.empty() && missing.empty()) << "extra:" << describe(extra) << "\nmissing:" << describe(missing);
}

void insertObject(ASSession& session, const KXBGUID& id, const std::optional<KXBGUID>& parent) {
  BaseObject o;
  o.id = guidToRDBMSGuid(id);
  o.type = 2;
  if (parent) o.parent = guidToRDBMSGuid(*parent);
  session.Insert(o);
}

void setParent(ASSession& session, const KXBGUID& id, const std::optional<KXBGUID>& parent) {
  BaseObject o;
  ASUpdater(session, o)
      .Set(o.Attr(o.parent), parent ? ASGuid(guidToRDBMSGuid(*parent)) : ASGuid())
      .Where(o.Attr(o.id) == guidToRDBMSGuid(id))
      .Execute();
}

class ObjectAncestorTest : public ::testing::Test {
 protected:
  ObjectAncestorTest() {
    KXBRdbmsTran tran;
    tran->Execute(kDefinitionView);
    tran.commit();
  }

  // Runs one write in its own transaction, then compares.
  void step(const std::function<void(ASSession&)>& write) {
    KXBRdbmsTran tran;
    write(*tran);
    tran.commit();
    KXBRdbmsTran check;
    expectTableFollowsDefinition(*check);
  }

  std::set<KXBGUID> ancestors(const KXBGUID& id) {
    KXBRdbmsTran tran;
    std::set<KXBGUID> out;
    for (const auto& [object, ancestor] : rowsOf<ObjectAncestor>(*tran))
      if (object == id) out.insert(ancestor);
    return out;
  }

  KXBTestDatabase db;
};

// A seeded random sequence over a dozen ids: parents are picked among all of them (missing
// ones, the object itself and objects below it included), so children come before their
// parents, whole subtrees move, deleted objects leave their subtrees dangling, and cycles
// come and go. The model below only counts which of those the sequence reached.
TEST_F(ObjectAncestorTest, TheTableFollowsTheDefinitionThroughARandomSequenceOfWrites) {
  std::vector<KXBGUID> ids;
  for (std::uint64_t i = 1; i <= 12; ++i) ids.emplace_back(0x30, i);
  std::map<std::string, int> reached;
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::map<KXBGUID, std::optional<KXBGUID>> model;  // id -> parent
    auto hasChildren = [&](const KXBGUID& id) {
      for (const auto& [child, parent] : model)
        if (parent == id) return true;
      return false;
    };
    auto onCycle = [&](const KXBGUID& id) {
      std::set<KXBGUID> seen;
      for (auto at = model.find(id); at != model.end() && at->second && seen.insert(at->first).second;
           at = model.find(*at->second))
        if (*at->second == id) return true;
      return false;
    };
    {
      KXBRdbmsTran tran;
      ASDeleter(*tran, BaseObject()).Execute();  // the seeds too: the ids below are the whole tree
      tran.commit();
    }
    for (int n = 0; n < 150 && !HasFailure(); ++n) {
      const KXBGUID id = ids[pick(ids.size())];
      const std::size_t p = pick(ids.size() + 1);
      const std::optional<KXBGUID> parent = p < ids.size() ? std::optional<KXBGUID>(ids[p]) : std::nullopt;
      const bool exists = model.count(id) > 0;
      const std::size_t what = pick(10);
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(n));
      if (!exists) {
        if (hasChildren(id)) ++reached["insert below which objects wait"];
        step([&](ASSession& s) { insertObject(s, id, parent); });
        model[id] = parent;
      } else if (what < 6) {
        if (hasChildren(id)) ++reached["move of a subtree"];
        if (onCycle(id)) ++reached["move off a cycle"];
        step([&](ASSession& s) { setParent(s, id, parent); });
        model[id] = parent;
        if (onCycle(id)) ++reached["move onto a cycle"];
      } else if (what < 9) {
        if (hasChildren(id)) ++reached["delete of a subtree's top"];
        if (onCycle(id)) ++reached["delete on a cycle"];
        step([&](ASSession& s) {
          BaseObject o;
          ASDeleter(s, o).Where(o.Attr(o.id) == guidToRDBMSGuid(id)).Execute();
        });
        model.erase(id);
      } else {
        const KXBGUID to = ids[pick(ids.size())];
        if (model.count(to)) continue;
        ++reached["id change"];
        step([&](ASSession& s) {
          BaseObject o;
          ASUpdater(s, o).Set(o.Attr(o.id), guidToRDBMSGuid(to)).Where(o.Attr(o.id) == guidToRDBMSGuid(id)).Execute();
        });
        model[to] = model[id];
        model.erase(id);
      }
    }
  }
  for (const char* kind : {"insert below which objects wait", "move of a subtree", "move off a cycle", "move onto a cycle",
                           "delete of a subtree's top", "delete on a cycle", "id change"})
    EXPECT_GT(reached[kind], 0) << "the sequence never reached: " << kind;
}

// A cycle is stored, not refused (a broken tree must stay readable for the walks that
// stop on one): an object on it has the others above it, never itself.
TEST_F(ObjectAncestorTest, ACycleListsTheOtherObjectsOfTheCycle) {
  const KXBGUID a(0x40, 1), b(0x40, 2), c(0x40, 3), leaf(0x40, 4), self(0x40, 5), below(0x40, 6);
  step([&](ASSession& s) {
    insertObject(s, a, getGlobalScope());
    insertObject(s, b, a);
    insertObject(s, c, b);
    insertObject(s, leaf, c);
    insertObject(s, self, self);
    insertObject(s, below, self);
  });
  EXPECT_EQ(ancestors(self), std::set<KXBGUID>{});
  EXPECT_EQ(ancestors(below), std::set<KXBGUID>{self});

  step([&](ASSession& s) { setParent(s, a, c); });
  EXPECT_EQ(ancestors(a), (std::set<KXBGUID>{b, c}));
  EXPECT_EQ(ancestors(c), (std::set<KXBGUID>{a, b}));
  EXPECT_EQ(ancestors(leaf), (std::set<KXBGUID>{a, b, c}));

  step([&](ASSession& s) { setParent(s, b, getGlobalScope()); });  // broken again
  EXPECT_EQ(ancestors(a), (std::set<KXBGUID>{c, b, getGlobalScope()}));
  EXPECT_EQ(ancestors(leaf), (std::set<KXBGUID>{c, b, getGlobalScope()}));
}

// Index entries and rows the session has read so far one after another, all tables
// together: a scan of a table or index counts each row it passes. Probes of an index by
// key are left out: a connection's first call of a stored procedure reads hundreds of
// them to load it, whichever write made the call.
long long rowsRead(ASSession& session) {
  ASInt64 n;
  ASCursor cursor(session,
                  "SELECT CAST(SUM(VARIABLE_VALUE) AS SIGNED) FROM information_schema.SESSION_STATUS"
                  " WHERE VARIABLE_NAME IN ('HANDLER_READ_NEXT', 'HANDLER_READ_PREV', 'HANDLER_READ_RND_NEXT')",
                  {}, {&n});
  return cursor.Fetch() ? n.Get() : -1;
}

// What one write reads, without what asking for the counters reads.
long long rowsReadBy(ASSession& session, const std::function<void()>& write) {
  const long long first = rowsRead(session), before = rowsRead(session);
  write();
  const long long after = rowsRead(session);
  return after - before - (before - first);
}

// A node with thousands of containers beside a small folder on a second node: a move or
// delete of one object, or of a folder with what lies below it, reads the ancestor rows
// of the objects it moves and a few index probes, however big the table is.
TEST_F(ObjectAncestorTest, AMoveOrDeleteReadsOnlyTheRowsOfTheSubtreeItChanges) {
  const KXBGUID nodeOne(0x60, 1), nodeTwo(0x60, 2), folder(0x60, 3);
  constexpr std::uint64_t kContainers = 3000, kInFolder = 10;
  const auto container = [](std::uint64_t i) { return KXBGUID(0x61, i); };
  const auto inFolder = [](std::uint64_t i) { return KXBGUID(0x62, i); };
  {
    KXBRdbmsTran tran;
    insertObject(*tran, nodeOne, KXBSchema::physicalRootId());
    insertObject(*tran, nodeTwo, KXBSchema::physicalRootId());
    insertObject(*tran, folder, nodeOne);
    BaseObject o;
    ASInserter rows(*tran, {o.Attr(o.id), o.Attr(o.type), o.Attr(o.parent)});
    o.type = 2;
    for (std::uint64_t i = 1; i <= kContainers; ++i) {
      o.id = guidToRDBMSGuid(container(i));
      o.parent = guidToRDBMSGuid(nodeOne);
      rows.Add();
    }
    for (std::uint64_t i = 1; i <= kInFolder; ++i) {
      o.id = guidToRDBMSGuid(inFolder(i));
      o.parent = guidToRDBMSGuid(folder);
      rows.Add();
    }
    rows.Flush();
    tran.commit();
  }
  long long tableRows = 0;
  {
    KXBRdbmsTran tran;
    ASInt64 n;
    ASCursor cursor(*tran, "SELECT COUNT(*) FROM ObjectAncestor", {}, {&n});
    ASSERT_TRUE(cursor.Fetch());
    tableRows = n.Get();
  }
  ASSERT_GT(tableRows, 2 * static_cast<long long>(kContainers));

  const auto remove = [](ASSession& s, const KXBGUID& id) {
    BaseObject o;
    ASDeleter(s, o).Where(o.Attr(o.id) == guidToRDBMSGuid(id)).Execute();
  };
  const struct {
    const char* what;
    std::function<void(ASSession&)> write;
  } cases[] = {
      {"a container moves to the other node", [&](ASSession& s) { setParent(s, container(1), nodeTwo); }},
      {"it moves back", [&](ASSession& s) { setParent(s, container(1), nodeOne); }},
      {"a folder moves with what lies below it", [&](ASSession& s) { setParent(s, folder, nodeTwo); }},
      {"a container below the folder moves out of it", [&](ASSession& s) { setParent(s, inFolder(1), nodeOne); }},
      {"a container loses its parent", [&](ASSession& s) { setParent(s, container(2), std::nullopt); }},
      {"a container is deleted", [&](ASSession& s) { remove(s, container(3)); }},
      {"the folder is deleted, what lay below it stays", [&](ASSession& s) { remove(s, folder); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KXBRdbmsTran tran;
    const long long read = rowsReadBy(*tran, [&] { c.write(*tran); });
    tran.commit();
    // A scan of the table, or of an index of it, reads every one of its rows.
    EXPECT_LT(read, tableRows / 50) << "of " << tableRows << " rows";
    KXBRdbmsTran check;
    expectTableFollowsDefinition(*check);
  }
}

// A database with objects from before the table: the file that brings it fills it with
// what the view gave, dangling links and cycles included, and the triggers go on from there.
TEST(ObjectAncestorUpgradeTest, TheTableStartsWithTheRowsTheViewGave) {
  KXBTestDatabase db;
  char pattern[] = "/tmp/kxbancestorsXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path before = std::filesystem::path(pattern) / "before", all = KXBSchema::defaultDirectory();
  for (const auto& group : std::filesystem::directory_iterator(all)) {
    if (!group.is_directory()) continue;
    std::filesystem::create_directories(before / group.path().filename());
    for (const auto& file : std::filesystem::directory_iterator(group.path()))
      if (std::atoi(file.path().filename().c_str()) < 81)
        std::filesystem::copy_file(file.path(), before / group.path().filename() / file.path().filename());
  }
  KXBRdbmsSettings settings = db.settings();
  settings.database += "_upgrade";
  KXBSchema::createDatabase(settings, settings.database);
  {
    EXPECT_LT(KXBSchema::apply(settings, before), 81);
    ASSession session(settings);
    session.Execute(kDefinitionView);
    const KXBGUID top(0x50, 1), middle(0x50, 2), leaf(0x50, 3), orphan(0x50, 4), x(0x50, 5), y(0x50, 6);
    insertObject(session, top, getGlobalScope());
    insertObject(session, middle, top);
    insertObject(session, leaf, middle);
    insertObject(session, orphan, KXBGUID(0x50, 99));
    insertObject(session, x, y);
    insertObject(session, y, x);

    EXPECT_GE(KXBSchema::apply(settings, all), 81);
    expectTableFollowsDefinition(session);
    setParent(session, middle, orphan);
    insertObject(session, KXBGUID(0x50, 99), KXBSchema::physicalRootId());
    setParent(session, x, leaf);
    expectTableFollowsDefinition(session);
  }
  KXBSchema::dropDatabase(settings, settings.database);
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace KXB
