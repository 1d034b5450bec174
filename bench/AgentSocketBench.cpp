// Requests per second and median latency of "management_node" get_hn_settings through the host's
// socket, with 1 and 8 concurrent clients, beside a bare echo of the same request bytes over the
// same kind of socket (same framing, same per-connection threads, no parsing, no operator, no
// database). The summary at the end prints both and their ratio; hn_lookup, which answers without
// touching the database, shows what the host itself adds. Aim: with one client, a median under
// 1 ms for get_hn_settings and under 0.5 ms for hn_lookup.
//
// The benchmark starts a real kxbagent with MNRelay on its own private MariaDB in a temporary
// state folder (a few seconds), stores three settings of one node and then only reads them.
// Run: build/bin/agent_socket_bench  (Google Benchmark flags apply; never run by ctest).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kxb/KXBAgentProcess.h"
#include "kxb/KXBFrameChannel.h"
#include "kxb/KXBHostClient.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBSocketServer.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBUnixListener.h"

namespace {

const char kNode[] = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";

std::string requestText(const std::string& command, const std::string& settings) {
  KXB::KXBMessage body;
  body.fromText(std::string("<body><_1866>") + kNode + "</_1866>" + settings + "</body>");
  return KXB::makeRequest("management_node", command, &body)->toText();
}

const std::string kGetRequest = requestText("get_hn_settings", "");
// Same operator, same path through parse, dispatch and the operator's worker, but no database
// work: hn_lookup always answers error 424. The host's own share of a request.
const std::string kLookupRequest = requestText("hn_lookup", "");

std::string hostSocket;  // set by main before the benchmarks run
std::string echoSocket;

double medianMicroseconds(std::vector<double>& latencies) {
  if (latencies.empty()) return 0;
  auto middle = latencies.begin() + static_cast<std::ptrdiff_t>(latencies.size() / 2);
  std::nth_element(latencies.begin(), middle, latencies.end());
  return *middle;
}

// One connection per benchmark thread; every request waits for its answer before the next.
void runRequests(benchmark::State& state, const std::string& socket, const std::string& request) {
  KXB::KXBHostClient client(socket);
  std::vector<double> latencies;
  latencies.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::string answer = client.call(request);
    latencies.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
  // Each client's median, averaged over the clients.
  state.counters["median_us"] = benchmark::Counter(medianMicroseconds(latencies), benchmark::Counter::kAvgThreads);
}

void BM_HostGetHnSettings(benchmark::State& state) { runRequests(state, hostSocket, kGetRequest); }
void BM_HostHnLookup(benchmark::State& state) { runRequests(state, hostSocket, kLookupRequest); }
void BM_BareEcho(benchmark::State& state) { runRequests(state, echoSocket, kGetRequest); }

BENCHMARK(BM_HostGetHnSettings)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_HostHnLookup)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_BareEcho)->Threads(1)->Threads(8)->UseRealTime();

// Keeps the last result of each benchmark for the side-by-side summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter()
      : ConsoleReporter(::isatty(1) ? OO_ColorTabular : OO_Tabular) {}

  struct Result {
    double requestsPerSecond = 0;
    double medianUs = 0;
  };
  std::map<std::string, Result> results;  // by "name/threads:N/real_time"

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      Result& result = results[run.benchmark_name()];
      if (auto it = run.counters.find("items_per_second"); it != run.counters.end())
        result.requestsPerSecond = it->second.value;
      if (auto it = run.counters.find("median_us"); it != run.counters.end())
        result.medianUs = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printSummary() const {
    std::printf("\n%-8s %-16s %12s %12s %8s %12s %12s\n", "clients", "request", "host req/s",
                "echo req/s", "ratio", "host med us", "echo med us");
    for (const int threads : {1, 8}) {
      const std::string suffix = "/real_time/threads:" + std::to_string(threads);
      const auto echo = results.find("BM_BareEcho" + suffix);
      if (echo == results.end()) continue;
      for (const auto& [name, label] : {std::pair{"BM_HostGetHnSettings", "get_hn_settings"},
                                        std::pair{"BM_HostHnLookup", "hn_lookup"}}) {
        const auto host = results.find(name + suffix);
        if (host == results.end()) continue;
        std::printf("%-8d %-16s %12.0f %12.0f %8.2f %12.1f %12.1f\n", threads, label,
                    host->second.requestsPerSecond, echo->second.requestsPerSecond,
                    echo->second.requestsPerSecond / std::max(host->second.requestsPerSecond, 1.0),
                    host->second.medianUs, echo->second.medianUs);
      }
    }
    std::printf("ratio: echo requests per second over host requests per second. hn_lookup does no\n"
                "database work: it is the host's own share (parse, dispatch, worker, answer).\n"
                "management_node has a single accesser, so its requests run one at a time.\n"
                "aim: with 1 client, a median under 1000 us for get_hn_settings and under 500 us for\n"
                "hn_lookup (the echo's median is the socket's own share of them).\n");
  }
};

void echoFrames(const std::shared_ptr<KXB::KXBFrameChannel>& channel, const ucred&) {
  char type;
  std::string payload;
  while (channel->receive(type, payload) == KXB::KXBFrameChannel::ReceiveStatus::Frame)
    channel->send(KXB::KXBFrameType::Answer, payload);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int status = 0;
  try {
    const KXB::KXBTempFolder folder("kxbbench");  // outlives the host, which runs in it
    KXB::KXBAgentProcess host(KXB_AGENT_BINARY, KXB_AGENT_CONFIG, folder.file("state"));
    hostSocket = host.socketPath();
    {
      KXB::KXBHostClient client(hostSocket);
      const std::string stored = client.call(requestText(
          "set_hn_settings",
          "<_1017><_1010>dns</_1010><_1018>10.0.0.53</_1018></_1017>"
          "<_1017><_1010>ntp</_1010><_1018>pool.ntp.org</_1018></_1017>"
          "<_1017><_1010>zone</_1010><_1018>eu-west</_1018></_1017>"));
      if (stored.find("<ok") == std::string::npos) throw std::runtime_error("storing settings failed: " + stored);
      std::printf("get_hn_settings answers: %s\n", client.call(kGetRequest).c_str());
    }
    echoSocket = folder.file("echo.sock");
    KXB::KXBUnixListener echoListener(echoSocket, 0600, KXB::KXBUnixListener::kNoGroup);
    KXB::KXBSocketServer echoServer(echoListener, echoFrames);
    echoServer.start();

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    host.stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "agent_socket_bench: %s\n", e.what());
    status = 1;
  }
  benchmark::Shutdown();
  return status;
}
