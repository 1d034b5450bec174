// The schema as applied to a fresh database: versions, seed rows, and the views over
// the objects tree.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "schema/objects/ObjectRight.h"
#include "schema/objects/vParents.h"
#include "schema/objects/vSecurity.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"

namespace KXB {
namespace {

// Checks the database schema in two ways: the shipped schema as a test database holds it, and the
// runner that applies numbered SQL files to a database. SchemaTest writes objects and rights
// through a transaction, commits, then reads the recursive views back as sets of ids.
// SchemaFolderTest writes or copies SQL files into a temporary folder, applies them to a second
// database and judges the result by the returned version, the error text or plain statements run
// in a session. Its upgrade tests apply the shipped files up to some number, store rows, then
// apply the later files over them.
class SchemaTest : public ::testing::Test {
 protected:
  // Leaves the commit to the caller, so several objects can go into one transaction. The id's text
  // serves as the name, which keeps names distinct.
  static void addObject(KXBRdbmsTran& tran, const KXBGUID& id, const KXBGUID& parent) {
    BaseObject o;
    o.id = guidToRDBMSGuid(id);
    o.type = 2;
    o.name = id.toString();
    o.parent = guidToRDBMSGuid(parent);
    tran->Insert(o);
  }

  // The ancestors vParents lists for an object.
  static std::set<KXBGUID> ancestors(const KXBGUID& id) {
    // On a thread with an open transaction this object joins it and sees its uncommitted rows as
    // well; otherwise it reads what is committed.
    KXBRdbmsTran tran;
    vParents row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.object) == guidToRDBMSGuid(id));
    // A set makes the comparisons independent of row order, but it also hides an ancestor listed
    // twice.
    std::set<KXBGUID> out;
    while (cursor.Fetch()) out.insert(rdbmsGuidToGuid(row.ancestor.Get()));
    return out;
  }

  KXBTestDatabase db;
};

// Equality after a round trip would also hold if both conversions swapped the halves, so the raw
// bytes are checked separately.
TEST_F(SchemaTest, GuidConversionRoundTripsAndKeepsHalvesInPlace) {
  const KXBGUID ids[] = {KXBGUID(), KXBGUID(1, 2), KXBGUID(~0ULL, 0x0123456789ABCDEFULL), getGlobalScope()};
  for (const KXBGUID& id : ids) EXPECT_EQ(rdbmsGuidToGuid(guidToRDBMSGuid(id)), id) << id.toString();
  Guid g = guidToRDBMSGuid(KXBGUID(0x0102030405060708ULL, 0));
  std::uint64_t first;
  // The first eight raw bytes must be the first half in the machine's own byte order: on a
  // little-endian host 0x0102030405060708 is stored as 08 07 06 05 04 03 02 01.
  std::memcpy(&first, g.Raw(), 8);
  EXPECT_EQ(first, 0x0102030405060708ULL);
}

TEST_F(SchemaTest, SeedsHoldTheGlobalScopeAndThePhysicalRootBelowIt) {
  KXBRdbmsTran tran;
  BaseObject root;
  ASCursor cursor(*tran, root);
  cursor.Filter().Where(root.Attr(root.id) == guidToRDBMSGuid(getGlobalScope()));
  ASSERT_TRUE(cursor.Fetch());
  EXPECT_TRUE(root.parent.IsNull());
  // With the global scope as its sole ancestor, the physical root must be its direct child. The
  // helper joins the transaction already open here.
  EXPECT_EQ(ancestors(KXBSchema::physicalRootId()), std::set<KXBGUID>{getGlobalScope()});
}

TEST_F(SchemaTest, ApplyingAgainChangesNothing) {
  int version = KXBSchema::apply(db.settings(), KXBSchema::defaultDirectory());
  EXPECT_GE(version, 2);
  // apply returns the highest version in the database, so a second run with nothing to add must
  // return the same number.
  EXPECT_EQ(KXBSchema::apply(db.settings(), KXBSchema::defaultDirectory()), version);
}

TEST_F(SchemaTest, ParentsListEveryAncestorButTheObjectItself) {
  // The tree is global scope > top > middle > leaf, with sibling also directly below top.
  const KXBGUID top(0x10, 1), middle(0x10, 2), leaf(0x10, 3), sibling(0x10, 4);
  {
    // The inner block ends this transaction before the checks, so ancestors() opens its own and
    // reads committed rows.
    KXBRdbmsTran tran;
    addObject(tran, top, getGlobalScope());
    addObject(tran, middle, top);
    addObject(tran, leaf, middle);
    addObject(tran, sibling, top);
    tran.commit();
  }
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // further macro arguments.
  EXPECT_EQ(ancestors(leaf), (std::set<KXBGUID>{middle, top, getGlobalScope()}));
  EXPECT_EQ(ancestors(middle), (std::set<KXBGUID>{top, getGlobalScope()}));
  // The global scope has a null parent, so the climb ends there and it has no ancestors.
  EXPECT_EQ(ancestors(getGlobalScope()), std::set<KXBGUID>{});

  // Everything below top, as the summary asks it: DISTINCT objects by ancestor.
  KXBRdbmsTran tran;
  vParents row;
  ASCursor cursor(*tran);
  // Only the object column is selected, so a fetch fills row.object and row.ancestor must not be
  // read. Leaf has rows for middle, top and the global scope; the filter keeps the one for top.
  cursor.Filter().DistinctProject({row.Attr(row.object)}).Where(row.Attr(row.ancestor) == guidToRDBMSGuid(top));
  std::set<KXBGUID> below;
  while (cursor.Fetch()) below.insert(rdbmsGuidToGuid(row.object.Get()));
  EXPECT_EQ(below, (std::set<KXBGUID>{middle, leaf, sibling}));
}

TEST_F(SchemaTest, ARightOnAnObjectHoldsBelowIt) {
  const KXBGUID top(0x20, 1), middle(0x20, 2), leaf(0x20, 3), other(0x20, 4);
  {
    KXBRdbmsTran tran;
    addObject(tran, top, getGlobalScope());
    addObject(tran, middle, top);
    addObject(tran, leaf, middle);
    addObject(tran, other, getGlobalScope());
    // The single right sits on middle. The view must repeat it for leaf below, but not for top
    // above it or for other in a separate branch.
    ObjectRight r;
    r.sid = "S-1-5-21-7";
    r.object = guidToRDBMSGuid(middle);
    r.rightId = 61;
    tran->Insert(r);
    tran.commit();
  }
  KXBRdbmsTran tran;
  vSecurity sec;
  ASCursor cursor(*tran, sec);
  // The list holds two sids, as for a user together with a group; a row matching either one
  // counts, and here only the first was given a right.
  cursor.Filter().Where(sec.Attr(sec.sid).In(std::vector<std::string>{"S-1-5-21-7", "S-1-1-0"}) &&
                        sec.Attr(sec.rightId) == 61);
  std::set<KXBGUID> granted;
  while (cursor.Fetch()) granted.insert(rdbmsGuidToGuid(sec.object.Get()));
  EXPECT_EQ(granted, (std::set<KXBGUID>{middle, leaf}));
}

// A schema folder of the test's own, applied to a second database on the test's server.
class SchemaFolderTest : public ::testing::Test {
 protected:
  SchemaFolderTest() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kxbschemaXXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    settings_ = db.settings();
    // The suffix keeps this database apart from the one db uses, which matters because these tests
    // start from a database with no schema.
    settings_.database += "_folder";
    KXBSchema::createDatabase(settings_, settings_.database);
  }
  // The destructor's body runs before the members are destroyed, so db still exists while the
  // second database is dropped.
  ~SchemaFolderTest() override {
    KXBSchema::dropDatabase(settings_, settings_.database);
    std::filesystem::remove_all(dir_);
  }

  // An existing file is overwritten. The temporary stream closes at the end of its statement, so
  // the text is on disk before apply reads the folder.
  void write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << text;
  }

  KXBTestDatabase db;
  std::filesystem::path dir_;
  KXBRdbmsSettings settings_;
};

TEST_F(SchemaFolderTest, GroupsApplyInTheGlobalOrderOfTheirNumbersAndOtherNamesAreIgnored) {
  // By folder name alpha would come first, and its ALTER would find no table.
  write("zeta/001-first.sql", "CREATE TABLE T (a INT NOT NULL);\n");
  write("alpha/002-second.sql", "ALTER TABLE T ADD b INT NULL;\n");
  // Each name breaks one condition: no number, no .sql ending, or a number that is not at the
  // start. Their text would fail as SQL if it were run.
  for (const char* ignored : {"alpha/README.md", "alpha/notes.sql", "alpha/7-x.sql.orig", "alpha/x-7.sql", "README.md"})
    write(ignored, "not SQL at all;\n");
  EXPECT_EQ(KXBSchema::apply(settings_, dir_), 2);

  write("beta/003-third.sql", "ALTER TABLE T ADD c INT NULL;\n");
  EXPECT_EQ(KXBSchema::apply(settings_, dir_), 3);  // only the new file: a rerun of 002 would fail
  EXPECT_EQ(KXBSchema::apply(settings_, dir_), 3);
}

TEST_F(SchemaFolderTest, AFileNumberedBelowAppliedOnesIsAppliedOnce) {
  // Work merged from two branches: 005 reached the database before 003 existed.
  write("alpha/001-first.sql", "CREATE TABLE T (a INT NOT NULL);\n");
  write("gamma/005-fifth.sql", "ALTER TABLE T ADD e INT NULL;\n");
  // Numbers may have gaps: with 001 and 005 the version is 5, the highest number and not the count
  // of files.
  EXPECT_EQ(KXBSchema::apply(settings_, dir_), 5);
  write("beta/003-third.sql", "CREATE TABLE U (c INT NOT NULL);\n");
  // 003 is below the version already reached, so the runner has to look at which files are
  // recorded, not just at the highest number. The result stays 5.
  EXPECT_EQ(KXBSchema::apply(settings_, dir_), 5);  // a rerun of 001 or 005 would fail
  EXPECT_EQ(KXBSchema::apply(settings_, dir_), 5);
  ASSession session(settings_);
  // The insert works only if 003 really created U.
  EXPECT_EQ(session.Execute("INSERT INTO U (c) VALUES (1)"), 1u);
}

TEST_F(SchemaFolderTest, ABodyFromBeginToEndIsOneStatement) {
  // The ';' lines inside a trigger's body, nested blocks too, end no statement.
  write("alpha/001-first.sql",
        "CREATE TABLE T (a INT NOT NULL);\n"
        "CREATE TABLE U (a INT NOT NULL);\n"
        "CREATE TRIGGER T_copy AFTER INSERT ON T FOR EACH ROW\n"
        "BEGIN\n"
        "  IF NEW.a > 0 THEN\n"
        "    INSERT INTO U (a) VALUES (NEW.a);\n"
        "    begin\n"
        "      INSERT INTO U (a) VALUES (-NEW.a);\n"
        "    end;\n"
        "  END IF;\n"
        "END;\n"
        "INSERT INTO T (a) VALUES (3);\n");
  EXPECT_EQ(KXBSchema::apply(settings_, dir_), 1);
  ASSession session(settings_);
  // Inserting 3 into T fires the trigger, which writes 3 and then -3 from the nested block. Two
  // deleted rows prove that the whole body was stored and that the INSERT after it ran as a
  // statement of its own.
  EXPECT_EQ(session.Execute("DELETE FROM U WHERE a IN (3, -3)"), 2u);

  // BEGIN has no matching END, so the file runs out inside the body and must be refused.
  write("alpha/002-open.sql", "CREATE TRIGGER T_open AFTER DELETE ON T FOR EACH ROW\nBEGIN\n  DELETE FROM U;\n");
  try {
    KXBSchema::apply(settings_, dir_);
    ADD_FAILURE() << "applied";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("ends inside a statement"), std::string::npos) << e.what();
  }
}

TEST_F(SchemaFolderTest, MisplacedOrClashingFilesAreRefusedBeforeAnythingRuns) {
  // The last name has ten digits but the value 1, the same as the good file's. The expected reason
  // is the size, not the clash, so leading zeros do not get a long number through.
  const std::pair<const char*, const char*> cases[] = {
      {"beta/001-twin.sql", "two schema files have the number 1"},
      {"001-loose.sql", "outside a group folder"},
      {"beta/0000000001-huge.sql", "too large"},
  };
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(file);
    // This removes the folder itself too; write() creates it again.
    std::filesystem::remove_all(dir_);
    write("alpha/001-first.sql", "CREATE TABLE T (a INT NOT NULL);\n");
    write(file, "CREATE TABLE U (a INT NOT NULL);\n");
    try {
      KXBSchema::apply(settings_, dir_);
      ADD_FAILURE() << "applied";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(KXBSchema::apply(settings_, dir_ / "none"), std::runtime_error);
  // Nothing ran: the table of the good file can still be made.
  std::filesystem::remove_all(dir_);
  write("alpha/001-first.sql", "CREATE TABLE T (a INT NOT NULL);\n");
  // If a refused case had run its good file, T would exist and this CREATE would fail.
  EXPECT_EQ(KXBSchema::apply(settings_, dir_), 1);
}

TEST_F(SchemaFolderTest, ADatabaseThatRecordsAFileThisBuildLacksIsRefusedBeforeAnythingIsApplied) {
  // A newer build applied 003 (and a parallel branch's 004); this older one has 001 and a
  // 002 of its own that the database has not seen.
  write("alpha/001-first.sql", "CREATE TABLE T (a INT NOT NULL);\n");
  write("beta/003-third.sql", "CREATE TABLE V (a INT NOT NULL);\n");
  write("beta/004-fourth.sql", "CREATE TABLE W (a INT NOT NULL);\n");
  // An ASSERT, because the steps below mean nothing unless 1, 3 and 4 are recorded.
  ASSERT_EQ(KXBSchema::apply(settings_, dir_), 4);
  std::filesystem::remove(dir_ / "beta/003-third.sql");
  std::filesystem::remove(dir_ / "beta/004-fourth.sql");
  write("alpha/002-second.sql", "CREATE TABLE U (a INT NOT NULL);\n");
  try {
    KXBSchema::apply(settings_, dir_);
    ADD_FAILURE() << "applied";
  } catch (const std::runtime_error& e) {
    // The message must give both highest versions, 4 and 2, and name the recorded files that the
    // folder lacks.
    for (const char* part : {"schema is at version 4", "this build's at version 2", "(003-third.sql, 004-fourth.sql)"})
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << part << " in " << e.what();
  }
  // Nothing was written: 002's table can still be made, and the versions are as they were.
  ASSession session(settings_);
  EXPECT_EQ(session.Execute("CREATE TABLE U (a INT NOT NULL)"), 0u);
  // The count is of matched rows, even though no value changes: versions 1, 3 and 4 are recorded,
  // and the next line shows that 2 is not.
  EXPECT_EQ(session.Execute("UPDATE SchemaVersion SET version = version"), 3u);
  EXPECT_EQ(session.Execute("UPDATE SchemaVersion SET version = version WHERE version = 2"), 0u);
}

TEST_F(SchemaFolderTest, WhatAnUpdateAppliedIsReportedWithTheVersionsBeforeAndAfter) {
  write("alpha/001-first.sql", "CREATE TABLE T (a INT NOT NULL);\n");
  const KXBSchemaUpdate made = KXBSchema::update(settings_, dir_);
  // A database with no schema yet counts as version 0.
  EXPECT_EQ(made.from, 0);
  EXPECT_EQ(made.to, 1);
  EXPECT_EQ(made.applied, std::vector<std::string>{"001-first.sql"});
  EXPECT_NE(made.serverVersion.find("MariaDB"), std::string::npos) << made.serverVersion;

  write("gamma/005-fifth.sql", "CREATE TABLE V (a INT NOT NULL);\n");
  write("beta/003-third.sql", "CREATE TABLE U (a INT NOT NULL);\n");
  const KXBSchemaUpdate brought = KXBSchema::update(settings_, dir_);
  EXPECT_EQ(brought.from, 1);
  EXPECT_EQ(brought.to, 5);
  // The applied names come in number order, although 005 was written to the folder first.
  EXPECT_EQ(brought.applied, (std::vector<std::string>{"003-third.sql", "005-fifth.sql"}));

  const KXBSchemaUpdate none = KXBSchema::update(settings_, dir_);
  EXPECT_EQ(none.from, 5);
  EXPECT_EQ(none.to, 5);
  EXPECT_TRUE(none.applied.empty());
}

// The shipped files up to number last, copied into the test's folder.
void copyShippedSchema(const std::filesystem::path& to, int last) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(KXBSchema::defaultDirectory())) {
    const std::string name = entry.path().filename().string();
    // atoi reads the leading digits and stops at the dash, so "042-x.sql" gives 42. A name without
    // a leading number gives 0 and is copied too, but apply ignores it.
    if (!entry.is_regular_file() || entry.path().extension() != ".sql" || std::atoi(name.c_str()) > last) continue;
    const std::filesystem::path target = to / entry.path().parent_path().filename() / name;
    std::filesystem::create_directories(target.parent_path());
    // A second call with a higher limit meets the files of the first call again, and without
    // overwriting the copy would throw.
    std::filesystem::copy_file(entry.path(), target, std::filesystem::copy_options::overwrite_existing);
  }
}

TEST_F(SchemaFolderTest, ASharesKeyOnPathAndFlagsKeepsTheSharesStoredTwiceBeforeIt) {
  copyShippedSchema(dir_, 41);
  KXBSchema::apply(settings_, dir_);
  ASSession session(settings_);
  // UUID() without its dashes is 32 hex digits, which UNHEX turns into a 16-byte id. The paths are
  // bound as parameters, so their backslashes need no SQL escaping.
  const char* insert = "INSERT INTO FileShare (id, name, path, flags) VALUES (UNHEX(REPLACE(UUID(), '-', '')), ?, ?, ?)";
  const struct {
    const char* name;
    const char* path;
    int flags;
  } rows[] = {{"first", "\\\\srv\\isos", 4}, {"again", "\\\\srv\\isos", 4}, {"thrice", "\\\\srv\\isos", 4},
              {"other flags", "\\\\srv\\isos", 8}, {"other path", "\\\\srv\\more", 4}};
  const auto add = [&](const char* name, const char* path, int flags) {
    const ASVStr n(name), p(path);
    const ASInt f(flags);
    return session.Execute(insert, {n, p, f});
  };
  for (const auto& row : rows) add(row.name, row.path, row.flags);

  copyShippedSchema(dir_, 42);
  KXBSchema::apply(settings_, dir_);
  // Counted as the rows a no-op update matches.
  EXPECT_EQ(session.Execute("UPDATE FileShare SET flags = flags"), 5u) << "every share stays";
  // Three rows share one path and flags: one stays under the key and the other two are marked. A
  // row that differs in either path or flags is no duplicate.
  EXPECT_EQ(session.Execute("UPDATE FileShare SET flags = flags WHERE registered_twice = 1"), 2u);
  try {
    add("a fourth", "\\\\srv\\isos", 4);
    ADD_FAILURE() << "a share of a stored path and flags was inserted";
  } catch (const AException& e) {
    // 1062 is the server's duplicate key error, so the insert failed on the key and not for some
    // other reason.
    EXPECT_EQ(e.code(), 1062u) << e.what();
  }
  EXPECT_EQ(add("new", "\\\\srv\\new", 4), 1u);
}

// What of the database's tables and columns does not compare texts byte by byte, trailing
// blanks included: "table collation" or "table.column collation".
std::vector<std::string> textsThatPad(ASSession& session) {
  std::vector<std::string> out;
  ASVStr what, collation;
  // Columns without text have a null collation and drop out. Table collations are checked as well,
  // since a column added later without a collation of its own takes its table's.
  ASCursor columns(session,
                   "SELECT CONCAT(table_name, '.', column_name), collation_name FROM information_schema.columns "
                   "WHERE table_schema = DATABASE() AND collation_name IS NOT NULL "
                   "UNION ALL SELECT table_name, table_collation FROM information_schema.tables "
                   "WHERE table_schema = DATABASE() AND table_type = 'BASE TABLE'",
                   {}, {&what, &collation});
  while (columns.Fetch())
    if (collation.Get() != "utf8mb4_nopad_bin") out.push_back(what.Get() + " " + collation.Get());
  return out;
}

TEST_F(SchemaFolderTest, EveryTextComparesByteByByteWhateverTheServersDefaultAndOnAnUpgradedDatabase) {
  // A configured server's database may default to anything; this one to a padding,
  // case-blind one. Part of the schema was applied, and a setting stored, before the rest.
  ASSession session(settings_);
  // Tables created without a collation of their own take the database's default, so this must come
  // before the first apply.
  session.Execute("ALTER DATABASE `" + settings_.database + "` CHARACTER SET latin1 COLLATE latin1_swedish_ci");
  copyShippedSchema(dir_, 10);
  KXBSchema::apply(settings_, dir_);
  const char* insert = "INSERT INTO HNsettings (node, name, value) VALUES (?, ?, ?)";
  const ASGuid node(guidToRDBMSGuid(KXBGUID(0x20, 1)));
  const ASVStr t("t"), one("one"), tBlank("t "), two("two");
  session.Execute(insert, {node, t, one});

  // INT_MAX sets no limit: the rest of the shipped files go over the ten-file state and its stored
  // row.
  copyShippedSchema(dir_, INT_MAX);
  KXBSchema::apply(settings_, dir_);
  EXPECT_EQ(textsThatPad(session), std::vector<std::string>{});
  // The names the padding took for one are two keys, each found by itself.
  EXPECT_EQ(session.Execute(insert, {node, tBlank, two}), 1u);
  for (const auto& [name, value] : {std::pair<const char*, const char*>{"t", "one"}, {"t ", "two"}}) {
    const ASVStr key(name);
    ASVStr found;
    // Under a padding comparison "t" would match both rows; exactly one value must come back for
    // each key.
    ASCursor cursor(session, "SELECT value FROM HNsettings WHERE node = ? AND name = ?", {&node, &key}, {&found});
    std::vector<std::string> values;
    while (cursor.Fetch()) values.push_back(found.Get());
    EXPECT_EQ(values, std::vector<std::string>{value}) << "'" << name << "'";
  }
}

TEST_F(SchemaFolderTest, TheKeyOnTheTemplateStorageKeepsTheStorageSharesStoredBeforeIt) {
  copyShippedSchema(dir_, 92);
  KXBSchema::apply(settings_, dir_);
  ASSession session(settings_);
  const auto add = [&](const char* path, int flags) {
    const ASVStr p(path);
    const ASInt f(flags);
    return session.Execute(
        "INSERT INTO FileShare (id, name, path, flags) VALUES (UNHEX(REPLACE(UUID(), '-', '')), 'share', ?, ?)",
        {p, f});
  };
  const struct {
    const char* path;
    // Flags 8, 12 and 8 contain the bit 8, and 4 does not, so three of these shares compete for
    // the one place under the new key.
    int flags;
  } before[] = {{"\\\\srv\\a", 8}, {"\\\\srv\\b", 12}, {"\\\\srv\\c", 8}, {"\\\\srv\\d", 4}};
  for (const auto& row : before) add(row.path, row.flags);

  copyShippedSchema(dir_, 93);
  KXBSchema::apply(settings_, dir_);
  // Counted as the rows a no-op update matches.
  EXPECT_EQ(session.Execute("UPDATE FileShare SET flags = flags"), 4u) << "every share stays";
  // The rows with bit 8 that lose the place stay stored but unmarked, which is how the key can be
  // added over them.
  EXPECT_EQ(session.Execute("UPDATE FileShare SET flags = flags WHERE template_storage = 1"), 1u)
      << "one storage under the key";
  const struct {
    const char* path;
    int flags;
    // With the place taken, a new share is refused if its flags contain 8, as 8 and 15 do; 4 and 0
    // do not and are stored.
    bool stored;
  } after[] = {{"\\\\srv\\e", 8, false}, {"\\\\srv\\f", 15, false}, {"\\\\srv\\g", 4, true}, {"\\\\srv\\h", 0, true}};
  for (const auto& row : after) {
    try {
      EXPECT_EQ(add(row.path, row.flags), 1u);
      // Reached only when the insert did not throw, so a share that should have been refused fails
      // here, and one refused wrongly fails in the handler.
      EXPECT_TRUE(row.stored) << row.path << " with flags " << row.flags << " was stored";
    } catch (const AException& e) {
      EXPECT_FALSE(row.stored) << e.what();
      EXPECT_EQ(e.code(), 1062u) << e.what();
    }
  }
}

}  // namespace
}  // namespace KXB
