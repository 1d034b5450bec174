// get_summary over 10,000 containers below one hardware node, through the "summarym"
// operator (MNRelay.so loaded as the host loads it, the request dispatched as a client's,
// the answer written), beside the bare SQL that reads the same rows (the DISTINCT objects
// below the node from vParents, fetched one by one). Both in one run; prints
// operator/bare (aim: within 2) and the operator's time per request (aim: under 50 ms).
// Counting (the counters alone) and Query (the operator's query alone) show where the
// operator's time goes.
//
// Starts its own private MariaDB in a temporary folder and removes it at the end.
// Run: build/bin/summary_bench [benchmark flags]  (never run by ctest).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <mysql.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "KXBDiskLocations.h"
#include "KXBNodeDiskQuestions.h"
#include "KXBObjectsBelow.h"
#include "KXBSummary.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEnvReport.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestReplySink.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"

namespace {

constexpr int kContainers = 10000;
const KXB::KXBEID kNode(0xBE, 1);
MYSQL* gBare = nullptr;  // the bare SQL's own connection
std::map<std::string, double> gMillis;  // milliseconds per iteration, by benchmark

// Times the loop of a benchmark by the wall clock and keeps its time per iteration.
class LoopTimer {
 public:
  LoopTimer(const char* name, benchmark::State& state)
      : name_(name), state_(state), start_(std::chrono::steady_clock::now()) {}
  ~LoopTimer() {
    if (state_.iterations() == 0) return;
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start_;
    gMillis[name_] = spent.count() / static_cast<double>(state_.iterations());
  }

 private:
  const char* name_;
  benchmark::State& state_;
  std::chrono::steady_clock::time_point start_;
};

// The node and its containers, each with a platform, a status and QoS limits, as the host's
// cache would hold them.
std::vector<KXB::KXBEnv> makeEnvs() {
  std::string report = "<environments><environment><type>hwnode</type><eid>" + kNode.toString() +
                       "</eid><status>6</status><configuration><OS><Platform>Linux</Platform></OS>"
                       "<_2153>taluvenco</_2153></configuration></environment>";
  for (int i = 0; i < kContainers; ++i) {
    report += "<environment><type>taluvenco</type><eid>" + KXB::KXBEID(0xCC, i + 1).toString() + "</eid><parent>" +
              kNode.toString() + "</parent><status>" + (i % 10 ? "6" : "3") +
              "</status><configuration><OS><Platform>Linux</Platform></OS><Veid>" + std::to_string(100 + i) +
              "</Veid><SLMMode>slm</SLMMode><QoSes><Item><Name>slmmemorylimit</Name><Plain>1048576</Plain></Item>"
              "</QoSes></configuration></environment>";
  }
  report += "</environments>";
  std::vector<KXB::KXBEnv> envs;
  std::string error;
  if (KXB::KXBEnvReport::parse(report, envs, error) != 0) throw std::runtime_error(error);
  return envs;
}

// The objects tree rows of the node and its containers.
void writeTree() {
  KXB::KXBRdbmsTran tran;
  const ASGuid node(KXB::guidToRDBMSGuid(kNode)), root(KXB::guidToRDBMSGuid(KXB::KXBSchema::physicalRootId()));
  const ASInt nodeType(1), ctType(2);
  tran->Execute("INSERT INTO BaseObject (id, type, parent) VALUES (?, ?, ?)", {node, nodeType, root});
  for (int i = 0; i < kContainers; ++i) {
    const ASGuid id(KXB::guidToRDBMSGuid(KXB::KXBEID(0xCC, i + 1)));
    tran->Execute("INSERT INTO BaseObject (id, type, parent) VALUES (?, ?, ?)", {id, ctType, node});
  }
  tran.commit();
}

void Operator(benchmark::State& state) {
  KXB::KXBMessage body;
  body.fromText("<body><_1010>" + kNode.toString() + "</_1010></body>");
  std::size_t answerBytes = 0;
  const LoopTimer timer("Operator", state);
  for (auto _ : state) {
    boost::intrusive_ptr<KXB::KXBTestReplySink> sink(new KXB::KXBTestReplySink);
    KXB::dispatchRequest(KXB::makeRequest("summarym", "get_summary", &body),
                         KXB::KXBClientIdentity{geteuid(), getegid(), getpid()}, sink);
    if (!sink->wait() || sink->status().kind != KXB::KXBAnswerStatus::Kind::Result) {
      state.SkipWithError(("no summary: " + sink->answerText()).c_str());
      return;
    }
    answerBytes = sink->answerText().size();
  }
  state.counters["answer_bytes"] = static_cast<double>(answerBytes);
}

// The operator's query alone, through the binding: what the counting adds is Operator - Query.
void Query(benchmark::State& state) {
  std::size_t rows = 0;
  const LoopTimer timer("Query", state);
  for (auto _ : state) rows = KXB::objectsBelow(KXB::KXBGUID(kNode.first(), kNode.second()), true, {}).size();
  state.counters["rows"] = static_cast<double>(rows);
}

// The counting alone, over the same environments: what the operator adds to its query.
class NoDisks : public KXB::KXBNodeDiskQuestions {
  int mountPoints(const KXB::KXBEID&, std::vector<std::string>&) override { return -1; }
  int resolvePath(const KXB::KXBEID&, const std::string&, std::string&) override { return -1; }
};
void Counting(benchmark::State& state) {
  const KXB::KXBEnvCache::EnvValuesListPtr envs = KXB::envCache()->getEnvList();
  NoDisks disks;
  KXB::KXBDiskLocations locations(disks);
  for (auto _ : state) {
    KXB::KXBSummary nodes = KXB::makeNodeSummary();
    KXB::KXBSummary others = KXB::makeEnvSummary(locations, *envs);
    for (const auto& [eid, env] : envs->inOrder()) (env->getType() == KXB::KXBEnv::type ? nodes : others).add(env);
    benchmark::DoNotOptimize(others.count);
  }
}

// The same rows by the client library alone: one prepared statement, the node bound.
void BareSql(benchmark::State& state) {
  MYSQL_STMT* stmt = mysql_stmt_init(gBare);
  const char* sql = "SELECT DISTINCT object FROM vParents WHERE ancestor = ?";
  const Guid node = KXB::guidToRDBMSGuid(kNode);
  unsigned long nodeLength = sizeof node;
  unsigned char object[16];
  unsigned long objectLength = 0;
  MYSQL_BIND param{}, result{};
  param.buffer_type = MYSQL_TYPE_BLOB;
  param.buffer = const_cast<Guid*>(&node);
  param.buffer_length = sizeof node;
  param.length = &nodeLength;
  result.buffer_type = MYSQL_TYPE_BLOB;
  result.buffer = object;
  result.buffer_length = sizeof object;
  result.length = &objectLength;
  if (mysql_stmt_prepare(stmt, sql, std::strlen(sql)) || mysql_stmt_bind_param(stmt, &param)) {
    state.SkipWithError(mysql_stmt_error(stmt));
    mysql_stmt_close(stmt);
    return;
  }
  std::size_t rows = 0;
  const LoopTimer timer("BareSql", state);
  for (auto _ : state) {
    rows = 0;
    if (mysql_stmt_execute(stmt) || mysql_stmt_bind_result(stmt, &result)) {
      state.SkipWithError(mysql_stmt_error(stmt));
      break;
    }
    while (mysql_stmt_fetch(stmt) == 0) ++rows;
    mysql_stmt_free_result(stmt);
  }
  mysql_stmt_close(stmt);
  state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(Operator)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Counting)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Query)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BareSql)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int rc = 0;
  void* plugIn = nullptr;
  try {
    const KXB::BenchDatabase database("kxbsummarybench");
    writeTree();
    const KXB::KXBRdbmsSettings& settings = database.settings();
    gBare = mysql_init(nullptr);
    if (!mysql_real_connect(gBare, nullptr, settings.user.c_str(), nullptr, settings.database.c_str(), 0,
                            settings.socket.c_str(), 0))
      throw std::runtime_error(mysql_error(gBare));
    // Fed before the plug-in is loaded: no updater rewrites the tree written above.
    if (KXB::envCache()->replaceAll(makeEnvs()) != 0) throw std::runtime_error("the cache refused the environments");
    plugIn = dlopen(KXB_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!plugIn) throw std::runtime_error(dlerror());
    auto init = reinterpret_cast<int (*)()>(dlsym(plugIn, "initKXBPlugIn"));
    if (!init || init() != 0) throw std::runtime_error("initKXBPlugIn failed");
    benchmark::RunSpecifiedBenchmarks();
    if (gMillis["Operator"] > 0 && gMillis["BareSql"] > 0)
      std::printf("\nget_summary of %d containers: %.1f ms (aim: under 50); operator/bare SQL: %.2f (aim: within 2)\n",
                  kContainers, gMillis["Operator"], gMillis["Operator"] / gMillis["BareSql"]);
    KXB::drainRequests();
    KXB::shutdownOperators();
    if (auto fini = reinterpret_cast<int (*)()>(dlsym(plugIn, "finiKXBPlugIn"))) fini();
    mysql_close(gBare);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    rc = 1;
  }
  if (plugIn) dlclose(plugIn);
  return rc;
}
