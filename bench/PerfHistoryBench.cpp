// The performance history at the size of a group of 100 nodes with 100 environments each:
//   - one tick of the slave collector that asks every node (each a scripted node on a Unix
//     socket answering 101 samples) and writes the 10,100 rows of the 2-minute level, on a
//     worker as the operator runs it, beside a bare multi-row insert of the same rows (in
//     one transaction, 1,024 rows per statement): the database's own cost of those rows;
//   - one tick of the level tree in which every level aggregates its last period (the
//     first tick of a new tree: the heaviest there is), over rings holding a full year.
// Each is timed after an untimed run of both, as a running operator ticks: the statements a
// connection prepares once, the row buffer and the nodes' first answers are no cost of a
// tick. Both run twice: over a history of one year, then over that history grown by nine more
// years of yearly rows and a year of rows of as many objects that stopped reporting one
// turn of each ring ago (rows the ticks must not read). The rows a tick touches are the
// same both times, so the printed ratios should stay near 1.
//
// Starts its own private MariaDB in a temporary folder and removes it at the end.
// Run: build/bin/perf_history_bench [nodes] [environments per node]  (default 100 100;
// never run by ctest).
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "Perf/KXBPerfDataDBCollector.h"
#include "Perf/KXBPerfDataSlaveCollector.h"
#include "kxb/Clock.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBPerfMonHistoricalValue.h"
#include "kxb/KXBPerfMonHistoryCodec.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBSerialWorker.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBUnixNodeTransport.h"
#include "kxb/RdbmsGuid.h"
#include "schema/performance/HistoricalPerfData.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASExecuteList.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASTime.h"

namespace {

using namespace KXB;
using Steady = std::chrono::steady_clock;
using SlaveCollector = KXBPerfDataSlaveCollector<HistoricalPerfData, KXBPerfMonHistoricalValue>;
using DBCollector = KXBPerfDataDBCollector<HistoricalPerfData>;

constexpr std::time_t kNow = 1'800'000'030;  // 30 seconds into a 2-minute slot
constexpr long long kStaging = -1;           // time id of the rows copied into every slot
constexpr std::time_t kRootRate = 31557600;
const KXBEID kOwnNode(0xB0, 0);

struct LevelShape {
  std::time_t rate;
  std::size_t slots;
};
constexpr LevelShape kRings[] = {{120, 32}, {2880, 32}, {20160, 32}, {86400, 32}, {1051200, 32}};

KXBEID nodeId(int n) { return KXBEID(0xB0, static_cast<std::uint64_t>(n + 1)); }
KXBEID envId(int n, int e) { return KXBEID(0xE0000 + static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(e + 1)); }
KXBGUID departedId(std::size_t i) { return KXBGUID(0xDE, i + 1); }

double seconds(Steady::time_point from) { return std::chrono::duration<double>(Steady::now() - from).count(); }

struct Slot {
  long long timeId;
  std::time_t time;
};

// Every slot of every ring, turnsBack turns of each ring before now.
std::vector<Slot> ringSlots(int turnsBack) {
  std::vector<Slot> slots;
  for (const LevelShape& ring : kRings) {
    const KXBPerfDataCollectorPrototypeT<HistoricalPerfData> level(nullptr, ring.rate, DBCollector::kNeverClean,
                                                                  ring.slots);
    const std::time_t turn = ring.rate * static_cast<std::time_t>(ring.slots);
    for (std::size_t k = 0; k < ring.slots; ++k) {
      const std::time_t time = (kNow / ring.rate - static_cast<std::time_t>(k)) * ring.rate + 1 - turnsBack * turn;
      slots.push_back({level.timeID(time), time});
    }
  }
  return slots;
}

// The yearly rows of the years [from, to) before now.
std::vector<Slot> yearSlots(int from, int to) {
  const KXBPerfDataCollectorPrototypeT<HistoricalPerfData> root(nullptr, kRootRate, DBCollector::kNeverClean,
                                                                2147483647);
  std::vector<Slot> slots;
  for (int y = from; y < to; ++y) {
    const std::time_t time = (kNow / kRootRate - y) * kRootRate + 1;
    slots.push_back({root.timeID(time), time});
  }
  return slots;
}

// A row for every object in every slot, written in key order (time id, time, object) by one
// statement: the history's primary key is filled front to back, not at random.
void fillHistory(const std::vector<KXBGUID>& objects, const std::vector<Slot>& slots) {
  KXBRdbmsTran tran;
  tran->Execute("CREATE TEMPORARY TABLE PerfBenchSlots (timeId BIGINT NOT NULL, time DATETIME NOT NULL)");
  for (const Slot& slot : slots) {
    const ASInt64 id(slot.timeId);
    const ASTime at(slot.time);
    tran->Execute("INSERT INTO PerfBenchSlots (timeId, time) VALUES (?, ?)", {id, at});
  }
  HistoricalPerfData row;
  for (const KXBGUID& object : objects) {
    row.guid = guidToRDBMSGuid(object);
    row.timeId = kStaging;
    row.time = kNow;
    for (std::size_t n = 0; n < HistoricalPerfData::kValues; ++n) row.value(n) = static_cast<double>(n);
    tran->Insert(row);
  }
  const ASInt64 staging(kStaging);
  tran->Execute(
      "INSERT INTO HistoricalPerfData (guid, timeId, time, D0, D1, D2, D3, D4, D5, D6, D7, D8, D9, D10, D11, D12, "
      "D13, D14, D15, D16, D17, D18, D19, D20, D21, D22, D23, D24, D25, D26, D27, D28, D29) "
      "SELECT o.guid, s.timeId, s.time, o.D0, o.D1, o.D2, o.D3, o.D4, o.D5, o.D6, o.D7, o.D8, o.D9, o.D10, o.D11, "
      "o.D12, o.D13, o.D14, o.D15, o.D16, o.D17, o.D18, o.D19, o.D20, o.D21, o.D22, o.D23, o.D24, o.D25, o.D26, "
      "o.D27, o.D28, o.D29 FROM HistoricalPerfData o JOIN PerfBenchSlots s WHERE o.timeId = ? "
      "ORDER BY s.timeId, s.time, o.guid",
      {staging});
  tran->Execute("DELETE FROM HistoricalPerfData WHERE timeId = ?", {staging});
  tran->Execute("DROP TEMPORARY TABLE PerfBenchSlots");
  tran.commit();
}

// Every row of the history holds D1 = 1: their sum counts them without fetching them.
long long historyRows() {
  KXBRdbmsTran tran;
  HistoricalPerfData row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({ASAttribute::Sum(row.Attr(row.D1))});
  return cursor.Fetch() ? static_cast<long long>(row.D1.Get()) : 0;
}

struct Group {
  Group(int nodes, int envs) : folder("kxbperfbench") {
    KXBNodeDirectory::instance().setLocalEID(kOwnNode);
    std::vector<KXBEnv> report;
    const std::array<double, 14> values{1, 30, 60, 4, 8, 5, 10, 6, 12, 50, 2, 10, 1, 7};
    for (int n = 0; n < nodes; ++n) {
      KXBPerfMonBase::HistoricalValues history;
      const KXBPerfMonHistoricalValue sample(kNow - 150, kNow - 30, values);
      history.emplace(nodeId(n), sample);
      report.emplace_back(KXBEnv::type, nodeId(n), EID_INVALID, KXBEnvStatus(6), KXBVEnvConfig(KXBEnvConfig()));
      for (int e = 0; e < envs; ++e) {
        history.emplace(envId(n, e), sample);
        report.emplace_back(KXBEnv::type, envId(n, e), nodeId(n), KXBEnvStatus(6), KXBVEnvConfig(KXBEnvConfig()));
      }
      KXBMessage answer("answer");
      std::unique_ptr<KXBMessageIterator> it(answer.getIterator());
      writePerfMonHistory(*it, history);
      slaves.push_back(std::make_unique<KXBScriptedNode>(folder.file("n" + std::to_string(n) + ".sock")));
      slaves.back()->script("kxbperfmon", "get_history", {KXBScriptedNode::Behaviour::Answer, answer.toText(), {}});
      KXBNodeDirectory::instance().addSlave(nodeId(n), new KXBUnixNodeTransport(slaves.back()->socketPath()));
    }
    envCache()->replaceAll(report);
  }
  ~Group() { KXBNodeDirectory::instance().shutdown(); }

  KXBTempFolder folder;
  std::vector<std::unique_ptr<KXBScriptedNode>> slaves;
};

// The rows of the slot a tick at kNow writes: gone before each tick, so that the tick and
// the bare insert both write the same rows into the same history.
void clearTickSlot() {
  const KXBPerfDataCollectorPrototypeT<HistoricalPerfData> level(nullptr, 120, 3960, 32);
  KXBRdbmsTran tran;
  const ASInt64 slot(level.timeID(kNow));
  tran->Execute("DELETE FROM HistoricalPerfData WHERE timeId = ?", {slot});
  tran.commit();
}

// One slave collector tick that asks every node, until every answer is stored. The tick
// and the writes run on a worker, as the operator runs them; the loop here only delivers
// the answers.
double slaveTick() {
  clearTickSlot();
  const boost::intrusive_ptr<KXBOperatorAsyncPrototype> op(new KXBOperatorAsyncPrototype);
  const auto collector = boost::make_shared<SlaveCollector>(op.get(), 120, 3960, 32);
  const auto worker = std::make_shared<KXBSerialWorker>("perf bench");
  collector->setWorker(worker);
  std::atomic<bool> done{false};
  std::atomic<bool> checking{true};
  const Steady::time_point start = Steady::now();
  worker->post([&] {
    collector->timer(kNow);
    checking = false;
  });
  while (!done) {
    if (hostEventLoop().runDue() == 0) usleep(200);
    if (!checking.exchange(true)) {
      worker->post([&] {
        done = collector->pendingNodes().empty();
        checking = false;
      });
    }
  }
  const double elapsed = seconds(start);
  worker->close();
  return elapsed;
}

// The rows the tick wrote, taken out of the history and written again by bare multi-row
// inserts: what the database needs for those rows alone.
double bareInsert() {
  const KXBPerfDataCollectorPrototypeT<HistoricalPerfData> level(nullptr, 120, 3960, 32);
  std::vector<HistoricalPerfData> rows;
  {
    KXBRdbmsTran tran;
    HistoricalPerfData row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.timeId) == ASOperand(static_cast<long long>(level.timeID(kNow))) &&
                          row.Attr(row.time) == ASOperand(ASTime(kNow)));
    while (cursor.Fetch()) rows.push_back(row);
    const ASInt64 slot(level.timeID(kNow));
    const ASTime at(kNow);
    tran->Execute("DELETE FROM HistoricalPerfData WHERE timeId = ? AND time = ?", {slot, at});
    tran.commit();
  }
  const auto statement = [](std::size_t count) {
    std::string columns = "guid, timeId, time";
    std::string group = "(?, ?, ?";
    for (std::size_t n = 0; n < HistoricalPerfData::kValues; ++n) {
      columns += ", D" + std::to_string(n);
      group += ", ?";
    }
    group += ")";
    std::string sql = "INSERT INTO HistoricalPerfData (" + columns + ") VALUES " + group;
    for (std::size_t i = 1; i < count; ++i) sql += ", " + group;
    return sql;
  };
  constexpr std::size_t kBatch = 1024;
  const std::string full = statement(kBatch);
  const std::string rest = statement(rows.size() % kBatch);
  const Steady::time_point start = Steady::now();
  KXBRdbmsTran tran;
  std::vector<const ASValue*> params;
  for (std::size_t first = 0; first < rows.size(); first += kBatch) {
    const std::size_t count = std::min(kBatch, rows.size() - first);
    params.clear();
    for (std::size_t i = first; i < first + count; ++i)
      for (std::size_t c = 0; c < rows[i].Domain().Size(); ++c) params.push_back(&rows[i].Value(c));
    ASExecuteList(*tran, count == kBatch ? full : rest, params);
  }
  tran.commit();
  return seconds(start);
}

// The first tick of a new level tree: every level aggregates its last period.
double treeTick() {
  const DBCollector::Handle leaf(new DBCollector(nullptr, 120, DBCollector::kNeverClean, 32));
  const DBCollector::Handle root(new DBCollector(nullptr, kRootRate, DBCollector::kNeverClean, 2147483647));
  DBCollector::Handle level = root;
  for (const std::time_t rate : {1051200, 86400, 20160, 2880}) level = level->addChild(nullptr, rate, 32);
  level->addChild(leaf);
  const Steady::time_point start = Steady::now();
  root->timer(kNow);
  return seconds(start);
}

void printSlaveTick(double tick, double bare) {
  std::printf("  slave collector tick: %8.3f s (aim: under 1 s)\n", tick);
  std::printf("  bare multi-row insert of its rows: %8.3f s\n", bare);
  std::printf("  tick / bare insert:   %8.2f (aim: at most 1.5)\n", tick / bare);
}

}  // namespace

int main(int argc, char** argv) {
  const int nodes = argc > 1 ? std::atoi(argv[1]) : 100;
  const int envs = argc > 2 ? std::atoi(argv[2]) : 100;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result as it comes, also into a file
  try {
    const BenchDatabase database("kxbperfbench");
    Clock::setOverride(Clock::time_point(std::chrono::seconds(kNow)));
    const Group group(nodes, envs);
    std::vector<KXBGUID> objects{kOwnNode.toGUID()};
    for (int n = 0; n < nodes; ++n) {
      objects.push_back(nodeId(n).toGUID());
      for (int e = 0; e < envs; ++e) objects.push_back(envId(n, e).toGUID());
    }
    std::printf("nodes: %d, environments per node: %d, objects: %zu\n", nodes, envs, objects.size());

    Steady::time_point start = Steady::now();
    fillHistory(objects, [] {
      std::vector<Slot> slots = ringSlots(0);
      for (const Slot& year : yearSlots(0, 1)) slots.push_back(year);
      return slots;
    }());
    const long long smallRows = historyRows();
    std::printf("history of one year: %lld rows (filled in %.1f s)\n", smallRows, seconds(start));
    slaveTick();  // the warm-up (see the top)
    bareInsert();
    const double slaveSmall = slaveTick();
    const double bareSmall = bareInsert();
    const double treeSmall = treeTick();
    printSlaveTick(slaveSmall, bareSmall);
    std::printf("  level tree tick:      %8.3f s\n", treeSmall);

    start = Steady::now();
    std::vector<KXBGUID> departed;
    for (std::size_t i = 0; i < objects.size(); ++i) departed.push_back(departedId(i));
    fillHistory(departed, ringSlots(1));
    fillHistory(objects, yearSlots(1, 10));  // nine more years of yearly rows
    const long long largeRows = historyRows();
    std::printf("history grown to:    %lld rows (filled in %.1f s)\n", largeRows, seconds(start));
    const double slaveLarge = slaveTick();
    const double bareLarge = bareInsert();
    const double treeLarge = treeTick();
    printSlaveTick(slaveLarge, bareLarge);
    std::printf("  level tree tick:      %8.3f s\n", treeLarge);
    std::printf("history size ratio:              %.2f\n", static_cast<double>(largeRows) / smallRows);
    std::printf("slave tick ratio (grown/year):   %.2f (aim: about 1)\n", slaveLarge / slaveSmall);
    std::printf("level tree ratio (grown/year):   %.2f (aim: about 1)\n", treeLarge / treeSmall);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
