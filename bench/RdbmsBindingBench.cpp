// The sqbind binding against the raw MariaDB C API on the same statements: insert of a
// row, select of a row by key, update of a row by key, each one statement per
// iteration in autocommit. Raw uses one prepared statement per kind with binds set up
// once; the binding goes its whole way (SQL text, statement cache, binds, fetch into
// the record). The summary prints binding/raw per statement; it should stay below 1.2.
//
// Starts its own private MariaDB in a temporary folder and removes it at the end.
// Run: build/bin/rdbms_binding_bench  (Google Benchmark flags apply; never run by ctest).
#include <benchmark/benchmark.h>
#include <mysql.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "kxb/KXBPrivateMariaDb.h"
#include "kxb/KXBSchema.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"
#include "sqbind/ASSession.h"
#include "sqbind/ASVStr.h"

namespace {

// Loaded ids run from 0 to kRows - 1, so n % kRows hits an existing row however long a run lasts:
// iteration 1000 returns to id 0.
constexpr int kRows = 1000;  // rows present for select and update

class BenchRow : public ASRecord {
 public:
  BenchRow() : ASRecord(domain()) {}
  // Called while the ASRecord base is being constructed, before id, name and value exist. It can
  // be, because it is static and describes the columns by member pointers; one ASDomain then
  // serves all rows.
  static const ASDomain& domain() {
    static const ASDomain d("BenchRow",
                            {ASColumnOf<&BenchRow::id>("id"), ASColumnOf<&BenchRow::name>("name"),
                             ASColumnOf<&BenchRow::value>("value")},
                            {0});
    return d;
  }
  ASInt id;
  ASVStr name;
  ASInt64 value;
};

// Filled in by main once the database exists; every benchmark opens its own connection from it, so
// it must be set before the benchmarks run.
KXB::KXBRdbmsSettings gSettings;

// One raw prepared statement with its parameter and result binds.
struct RawStatement {
  RawStatement(MYSQL* mysql, const char* sql) : stmt(mysql_stmt_init(mysql)) {
    if (mysql_stmt_prepare(stmt, sql, std::strlen(sql))) throw std::runtime_error(mysql_stmt_error(stmt));
  }
  // Each benchmark declares its RawStatement after its RawConnection, so the statement closes
  // first, while the connection is still open.
  ~RawStatement() { mysql_stmt_close(stmt); }
  // The values are read through the bind pointers at execute time, so a caller changes the bound
  // variable and calls again without rebuilding params.
  void execute(MYSQL_BIND* params) {
    if (mysql_stmt_bind_param(stmt, params) || mysql_stmt_execute(stmt)) throw std::runtime_error(mysql_stmt_error(stmt));
  }
  MYSQL_STMT* stmt;
};

struct RawConnection {
  RawConnection() : mysql(mysql_init(nullptr)) {
    // With a null host the connection goes through the server's Unix socket. CLIENT_FOUND_ROWS
    // makes an UPDATE report matched rows rather than changed ones.
    if (!mysql_real_connect(mysql, nullptr, gSettings.user.c_str(), nullptr, gSettings.database.c_str(), 0,
                            gSettings.socket.c_str(), CLIENT_FOUND_ROWS))
      throw std::runtime_error(mysql_error(mysql));
  }
  ~RawConnection() { mysql_close(mysql); }
  MYSQL* mysql;
};

void bindInt(MYSQL_BIND& b, int* v) {
  std::memset(&b, 0, sizeof b);
  b.buffer_type = MYSQL_TYPE_LONG;
  b.buffer = v;
}
void bindLong(MYSQL_BIND& b, long long* v) {
  std::memset(&b, 0, sizeof b);
  b.buffer_type = MYSQL_TYPE_LONGLONG;
  b.buffer = v;
}
// For a parameter, *length says how many bytes to send (8 for "row name"). For a result, capacity
// limits what is written and *length receives the value's size.
void bindText(MYSQL_BIND& b, char* text, unsigned long capacity, unsigned long* length) {
  std::memset(&b, 0, sizeof b);
  b.buffer_type = MYSQL_TYPE_STRING;
  b.buffer = text;
  b.buffer_length = capacity;
  b.length = length;
}

// Google Benchmark may call a function several times to find its iteration count, so the counters
// are global: restarting them would repeat primary keys. The raw range has room for 1,000,000
// inserts before it reaches the binding's.
int gRawKey = 1000000, gBindingKey = 2000000;

void InsertRaw(benchmark::State& state) {
  RawConnection c;
  RawStatement s(c.mysql, "INSERT INTO BenchRow (id, name, value) VALUES (?, ?, ?)");
  int id = 0;
  char name[32] = "row name";
  unsigned long length = std::strlen(name);
  long long value = 7;
  MYSQL_BIND params[3];
  bindInt(params[0], &id);
  bindText(params[1], name, sizeof name, &length);
  bindLong(params[2], &value);
  for (auto _ : state) {
    id = gRawKey++;
    s.execute(params);
  }
}

void InsertBinding(benchmark::State& state) {
  ASSession session(gSettings);
  BenchRow row;
  for (auto _ : state) {
    // The fields are assigned inside the loop, so filling the record counts towards the binding's
    // time.
    row.id = gBindingKey++;
    row.name = "row name";
    row.value = 7LL;
    session.Insert(row);
  }
}

void SelectRaw(benchmark::State& state) {
  RawConnection c;
  RawStatement s(c.mysql, "SELECT id, name, value FROM BenchRow WHERE id = ?");
  int key = 0, id = 0;
  char name[256];
  unsigned long length = 0;
  long long value = 0;
  MYSQL_BIND params[1], results[3];
  bindInt(params[0], &key);
  bindInt(results[0], &id);
  bindText(results[1], name, sizeof name, &length);
  bindLong(results[2], &value);
  std::string fetched;
  int n = 0;
  for (auto _ : state) {
    key = n++ % kRows;
    s.execute(params);
    if (mysql_stmt_store_result(s.stmt) || mysql_stmt_bind_result(s.stmt, results)) throw std::runtime_error("fetch");
    // Any nonzero result ends the run, the end of the rows and a truncated column included.
    if (mysql_stmt_fetch(s.stmt) != 0) throw std::runtime_error("no row");
    // The length comes from the fetch, so no terminator is needed in the buffer.
    fetched.assign(name, length);
    mysql_stmt_free_result(s.stmt);
  }
  benchmark::DoNotOptimize(fetched);
}

void SelectBinding(benchmark::State& state) {
  ASSession session(gSettings);
  BenchRow row;
  int n = 0;
  for (auto _ : state) {
    ASCursor cursor(session, row);
    // % binds tighter than ==, so the id is compared with n++ % kRows, the same key sequence as in
    // SelectRaw.
    cursor.Filter().Where(row.Attr(row.id) == n++ % kRows);
    if (!cursor.Fetch()) throw std::runtime_error("no row");
  }
  benchmark::DoNotOptimize(row.name.Get());
}

void UpdateRaw(benchmark::State& state) {
  RawConnection c;
  RawStatement s(c.mysql, "UPDATE BenchRow SET value = ? WHERE id = ?");
  int key = 0;
  long long value = 0;
  MYSQL_BIND params[2];
  bindLong(params[0], &value);
  bindInt(params[1], &key);
  int n = 0;
  for (auto _ : state) {
    key = n % kRows;
    // Iteration 3 writes 3 to id 3 and iteration 1003 writes 1003 there, so later passes change
    // the row instead of storing an equal value.
    value = n++;
    s.execute(params);
  }
}

void UpdateBinding(benchmark::State& state) {
  ASSession session(gSettings);
  BenchRow row;
  int n = 0;
  for (auto _ : state) {
    row.id = n % kRows;
    row.value = static_cast<long long>(n++);
    session.Update(row);
  }
}

// Benchmarks run in the order registered, so the table has already grown by both insert runs
// before the first select.
BENCHMARK(InsertRaw)->MinTime(1.0);
BENCHMARK(InsertBinding)->MinTime(1.0);
BENCHMARK(SelectRaw)->MinTime(1.0);
BENCHMARK(SelectBinding)->MinTime(1.0);
BENCHMARK(UpdateRaw)->MinTime(1.0);
BENCHMARK(UpdateBinding)->MinTime(1.0);

// Prints the usual table, then binding/raw per statement.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // function_name carries no suffix for the minimum time, so the key is plain "InsertRaw"; a
    // later report under the same name replaces the earlier one.
    for (const Run& r : runs) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nbinding/raw (should stay below 1.2):\n");
    for (const char* what : {"Insert", "Select", "Update"}) {
      auto raw = times_.find(std::string(what) + "Raw");
      auto binding = times_.find(std::string(what) + "Binding");
      // A pair is skipped when a benchmark filter left out either half.
      if (raw == times_.end() || binding == times_.end() || raw->second <= 0) continue;
      std::printf("  %-7s %.3f\n", what, binding->second / raw->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char dir[] = "/tmp/kxbbenchXXXXXX";
  if (!mkdtemp(dir)) return 1;
  int rc = 0;
  {
    // The inner block destroys the server before its folder is removed. The option spares each
    // commit a log flush, so disk syncs don't drown the difference being measured.
    KXB::KXBPrivateMariaDb server(dir, {"--innodb-flush-log-at-trx-commit=0"});
    try {
      server.start();
      KXB::KXBSchema::createDatabase(server.settings(), "bench");
      gSettings = server.settings("bench");
      ASSession setup(gSettings);
      setup.Execute("CREATE TABLE BenchRow (id INT NOT NULL PRIMARY KEY, name VARCHAR(64), value BIGINT)");
      for (int i = 0; i < kRows; ++i) {
        BenchRow row;
        row.id = i;
        row.name = "row " + std::to_string(i);
        row.value = 0LL;
        setup.Insert(row);
      }
      RatioReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      rc = 1;
    }
    // Reached after a failed run too; an error here is printed but leaves rc as it is.
    try {
      server.stop();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
  }
  std::filesystem::remove_all(dir);
  return rc;
}
