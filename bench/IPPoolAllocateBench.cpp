// allocate_ip of one address at a time through KXBIPPoolMLocal from a named pool, beside the
// minimal SQL of one lease (delete its pool's ended leases, insert one) in the same run: in an empty
// /24, /8 and /64, in a /8 that is 95 % leased and a /64 with 1,000,000 leases, and in a
// /8 holding 1,000,000 configured addresses; the first allocations after a
// release low in the full /8; and 8 clients on 8 pools against one client on one (and the
// minimal SQL with 8 clients, for how far the database itself goes there). Counts only
// successful allocations; each case runs several rounds in turn with rounds of what it is
// compared with, and keeps the best of each. Its own private database; the fills are bulk
// SQL.
// Then the work of one pool that others must not wait for, each beside what it is compared
// with: the next allocations after 5,000 ended leases of one pool; a mixed load of 32
// clients with 5 s leases beside the same load with 3,600 s leases; a pool made and a range
// added over the full /8 beside the bare INSERT ... SELECT of its free ranges, with an
// allocation in another pool meanwhile; an allocation without a named pool among 1,000
// pools beside a named one, and a named one beside a loop of unnamed ones; 100,000
// noted addresses settled by the next allocation; with every commit written to disk as the
// host's database server does it, the slowest allocation in a pool while the sweep ends
// 5,000 of its leases beside its slowest with nothing ending; and allocations in a pool
// whose 4,000 ended leases lie above 1,000 live ones beside the same pool with nothing ended.
// Usage: ippool_allocate_bench [allocations per round, 2000] [pools [cases]]
// "pools" runs only the cases of one pool's work beside others; cases, when given, names
// those to run among ended, mixed, writes, notes, unnamed, sweep and above (comma-separated).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchDatabase.h"
#include "kxb/IPv6Format.h"
#include "kxb/KXBIPPoolMLocal.h"
#include "kxb/KXBRdbmsPool.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/ippool/PoolLeases.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASSession.h"
#include "sqbind/ASTime.h"
#include "sqbind/ASVStr.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

KXB::KXBGUID makePool(const std::string& name, const std::string& start, const std::string& end) {
  KXB::KXBIPPool pool;
  pool.name = name;
  KXB::KXBIPRange r;
  r.start = KXB::KXBIPv6(start);
  r.end = KXB::KXBIPv6(end);
  pool.ranges = KXB::KXBIPRangeList{r};
  KXB::KXBGUID id;
  KXB::KXBIPPoolMLocal local(3600, KXB::KXBAccessProviderSP());
  if (local.createIPPool(&id, pool) != 0) throw std::runtime_error("can't create a pool");
  return id;
}

// Leases `count` addresses from start up (low half only), as allocations would have left
// them, and moves the pool's free range above them.
void fillLeases(const KXB::KXBGUID& pool, const std::string& start, long long count) {
  const KXB::IPv6Format::Numeric base{KXB::KXBIPv6(start)};
  const ASInt64 high(static_cast<long long>(base.high()));
  const ASTime until(std::time(nullptr) + 360000);
  constexpr long long kChunk = 1000000;  // one statement stays well within the read timeout
  for (long long done = 0; done < count; done += kChunk) {
    KXB::KXBRdbmsTran tran;
    const ASInt64 low(static_cast<long long>(base.low()) + done);
    const ASGuid id(KXB::guidToRDBMSGuid(pool));
    tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, pool) SELECT ? + seq, ?, ?, ? FROM seq_0_to_" +
                      std::to_string(std::min(kChunk, count - done) - 1),
                  {low, until, high, id});
    tran.commit();
  }
  KXB::KXBRdbmsTran tran;
  const ASGuid id(KXB::guidToRDBMSGuid(pool));
  const ASInt64 newLow(static_cast<long long>(base.low() + static_cast<std::uint64_t>(count)));
  tran->Execute("UPDATE IPPoolFree SET startLow = ?, startKey = UNHEX(CONCAT(LPAD(HEX(startHigh), 16, '0'), "
                "LPAD(HEX(?), 16, '0'))) WHERE pool = ?",
                {newLow, newLow, id});
  tran.commit();
}

// count addresses from start configured on one device, before the pool that holds them.
void fillConfigured(const std::string& start, long long count) {
  const KXB::IPv6Format::Numeric base{KXB::KXBIPv6(start)};
  KXB::KXBRdbmsTran tran;
  tran->Execute("INSERT IGNORE INTO BaseObject (id, type, name) VALUES (UNHEX('00000000000000000000000000000B01'), 2, 'b')");
  tran->Execute("INSERT INTO NetDevice (owner, name) SELECT UNHEX('00000000000000000000000000000B01'), 'eth0' FROM DUAL "
                "WHERE NOT EXISTS (SELECT 1 FROM NetDevice)");
  if (count == 0) {
    tran.commit();
    return;
  }
  const ASInt64 low(static_cast<long long>(base.low()));
  tran->Execute("INSERT INTO IPAddress (low, high, netDevice) SELECT ? + seq, 0, (SELECT MAX(id) FROM NetDevice) "
                "FROM seq_0_to_" + std::to_string(count - 1),
                {low});
  tran.commit();
}

// Successful allocations per second in one round: `threads` clients each on its pool of
// `pools` (taken in turn), one address at a time. After the round the addresses are
// released again (not timed), so every round finds the pools as the first.
double allocateRound(const std::vector<KXB::KXBGUID>& pools, int total, int threads) {
  std::vector<std::vector<std::string>> taken(static_cast<std::size_t>(threads));
  std::vector<std::thread> workers;
  const Clock::time_point start = Clock::now();
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      KXB::KXBAllocateIPParams params;
      params.poolId = pools[static_cast<std::size_t>(t) % pools.size()];
      params.count = 1;
      for (int i = t; i < total; i += threads) {
        KXB::KXBIPPoolMLocal local(3600, KXB::KXBAccessProviderSP());
        KXB::KXBIPPoolAllocationList out;
        if (local.allocateIP(&out, params) != 0) continue;
        for (const auto& a : out) taken[static_cast<std::size_t>(t)].push_back(a.address);
      }
    });
  }
  for (auto& w : workers) w.join();
  const double elapsed = seconds(start);
  std::size_t done = 0;
  KXB::KXBIPPoolMLocal local(3600, KXB::KXBAccessProviderSP());
  for (const auto& mine : taken) {
    done += mine.size();
    if (local.releaseIP(mine) != 0) throw std::runtime_error("can't release");
  }
  if (done != static_cast<std::size_t>(total)) std::fprintf(stderr, "only %zu of %d allocations succeeded\n", done, total);
  return static_cast<double>(done) / elapsed;
}

// The minimal SQL of one lease in one round, `threads` clients at once: per lease one
// transaction that deletes the ended leases of its pool and inserts the lease.
double minimalRound(int total, int threads) {
  static std::atomic<long long> next{0};
  std::vector<std::thread> workers;
  const Clock::time_point start = Clock::now();
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const ASGuid pool(KXB::guidToRDBMSGuid(KXB::KXBGUID(0xb0, static_cast<std::uint64_t>(t))));
      for (int i = t; i < total; i += threads) {
        // Read committed, as the library's transactions: no gap locks between the clients.
        KXB::KXBRdbmsTran tran(KXB::KXBRdbmsTran::Isolation::ReadCommitted);
        const ASTime now(std::time(nullptr));
        tran->Execute("DELETE FROM IPPoolTempLease WHERE pool = ? AND endDate < ?", {pool, now});
        const ASInt64 low(0x0b000000LL + next++), high(0);
        const ASTime until(std::time(nullptr) + 3600);
        const ASVStr text("11.0.0.0");
        tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, ip, pool) VALUES (?, ?, ?, ?, ?)",
                      {low, until, high, text, pool});
        tran.commit();
      }
    });
  }
  for (auto& w : workers) w.join();
  return total / seconds(start);
}

// The best of kRounds rounds of each of two measurements, their rounds taken in turn, so
// that a ratio of the two compares them under the same load of the machine.
template <class A, class B>
std::pair<double, double> bestInTurn(A a, B b) {
  double bestA = 0, bestB = 0;
  for (int round = 0; round < kRounds; ++round) {
    bestA = std::max(bestA, a());
    bestB = std::max(bestB, b());
  }
  return {bestA, bestB};
}


// The key of an address in SQL, from its two columns.
#define BENCH_KEY(high, low) "UNHEX(CONCAT(LPAD(HEX(" high "), 16, '0'), LPAD(HEX(" low "), 16, '0')))"

// The pool's free rows become [first + skip, last] (low halves of an IPv4 pool): its
// addresses below are used, as leases or configured addresses the pool does not know of
// yet would leave them.
void resetFree(const KXB::KXBGUID& pool, const std::string& first, long long skip, const std::string& last) {
  KXB::KXBRdbmsTran tran;
  const ASGuid id(KXB::guidToRDBMSGuid(pool));
  const ASInt64 start(static_cast<long long>(KXB::IPv6Format::Numeric{KXB::KXBIPv6(first)}.low()) + skip);
  const ASInt64 end(static_cast<long long>(KXB::IPv6Format::Numeric{KXB::KXBIPv6(last)}.low()));
  tran->Execute("DELETE FROM IPPoolFree WHERE pool = ?", {id});
  tran->Execute("INSERT INTO IPPoolFree (pool, startKey, endKey, startLow, startHigh) VALUES (?, " BENCH_KEY("0", "?")
                ", " BENCH_KEY("0", "?") ", ?, 0)",
                {id, start, end, start});
  tran.commit();
}

// Deletes every lease of the pools (as releases would, untimed).
void dropLeases(const std::vector<KXB::KXBGUID>& pools) {
  KXB::KXBRdbmsTran tran;
  for (const KXB::KXBGUID& pool : pools) {
    const ASGuid id(KXB::guidToRDBMSGuid(pool));
    tran->Execute("DELETE FROM IPPoolTempLease WHERE pool = ?", {id});
  }
  tran.commit();
}

// One allocation from the pool (or from no named pool), in milliseconds; released after.
double oneAllocationMs(const KXB::KXBGUID& pool) {
  KXB::KXBIPPoolMLocal local(3600, KXB::KXBAccessProviderSP());
  KXB::KXBAllocateIPParams params;
  params.poolId = pool;
  KXB::KXBIPPoolAllocationList out;
  const Clock::time_point start = Clock::now();
  if (local.allocateIP(&out, params) != 0 || out.empty()) throw std::runtime_error("an allocation failed");
  const double ms = seconds(start) * 1000;
  if (local.releaseIP({out[0].address}) != 0) throw std::runtime_error("can't release");
  return ms;
}

// count allocations of one address from the pool, each kept; their milliseconds.
std::vector<double> keptAllocationsMs(const KXB::KXBGUID& pool, int count) {
  KXB::KXBIPPoolMLocal local(3600, KXB::KXBAccessProviderSP());
  KXB::KXBAllocateIPParams params;
  params.poolId = pool;
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    KXB::KXBIPPoolAllocationList out;
    const Clock::time_point start = Clock::now();
    if (local.allocateIP(&out, params) != 0 || out.empty()) throw std::runtime_error("an allocation failed");
    ms.push_back(seconds(start) * 1000);
  }
  return ms;
}

// count leases of the pool from its first address up (low halves of an IPv4 pool), the
// first `live` of them ending in an hour, the others ended ten seconds ago; its free rows
// start above them.
void fillLeasesEndingAt(const KXB::KXBGUID& pool, const std::string& first, const std::string& last, long long live,
                        long long count) {
  {
    KXB::KXBRdbmsTran tran;
    const ASGuid id(KXB::guidToRDBMSGuid(pool));
    const ASInt64 low(static_cast<long long>(KXB::IPv6Format::Numeric{KXB::KXBIPv6(first)}.low())), lives(live);
    const ASTime until(std::time(nullptr) + 3600), ended(std::time(nullptr) - 10);
    tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, pool) SELECT ? + seq, IF(seq < ?, ?, ?), 0, ? "
                  "FROM seq_0_to_" + std::to_string(count - 1),
                  {low, lives, until, ended, id});
    tran.commit();
  }
  resetFree(pool, first, count, last);
}

// While alive, the database server writes every commit's log to disk before it answers,
// as the host's own server does (this benchmark's server does not, for its bulk fills).
class DurableCommits {
 public:
  explicit DurableCommits(const KXB::KXBRdbmsSettings& settings) : admin_(settings) {
    admin_.Execute("SET GLOBAL innodb_flush_log_at_trx_commit = 1");
  }
  ~DurableCommits() {
    try {
      admin_.Execute("SET GLOBAL innodb_flush_log_at_trx_commit = 0");
    } catch (...) {
    }
  }
  DurableCommits(const DurableCommits&) = delete;
  DurableCommits& operator=(const DurableCommits&) = delete;

 private:
  ASSession admin_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The bare set-based SQL of a range's free ranges: its used addresses (leases and
// configured ones) in number order between two sentinels, each gap a free range, written
// into a table of their own. Seconds.
double bareFreeRanges(const std::string& first, const std::string& last) {
  const ASInt64 a(static_cast<long long>(KXB::IPv6Format::Numeric{KXB::KXBIPv6(first)}.low()));
  const ASInt64 b(static_cast<long long>(KXB::IPv6Format::Numeric{KXB::KXBIPv6(last)}.low()));
  KXB::KXBRdbmsTran tran;
  tran->Execute("CREATE TEMPORARY TABLE IF NOT EXISTS BenchFree (startLow BIGINT, endLow BIGINT)");
  tran->Execute("DELETE FROM BenchFree");
  const Clock::time_point start = Clock::now();
  tran->Execute("INSERT INTO BenchFree SELECT prev + 1, u - 1 FROM (SELECT u, LAG(u) OVER (ORDER BY u) AS prev FROM "
                "(SELECT ? - 1 AS u UNION ALL SELECT ? + 1 UNION ALL SELECT ipLow FROM IPPoolTempLease WHERE ipHigh = 0 "
                "AND ipLow BETWEEN ? AND ? UNION ALL SELECT low FROM IPAddress WHERE high = 0 AND low BETWEEN ? AND ?) "
                "used) neighbours WHERE u > prev + 1",
                {a, b, a, b, a, b});
  tran.commit();
  return seconds(start);
}

// Runs work while another thread allocates from probe one address at a time; the work's
// seconds and the probe's slowest allocation in milliseconds.
template <class Work>
std::pair<double, double> besideAProbe(const KXB::KXBGUID& probe, Work work) {
  std::atomic<bool> done{false};
  double slowest = 0;
  std::thread prober([&] {
    while (!done) slowest = std::max(slowest, oneAllocationMs(probe));
  });
  const Clock::time_point start = Clock::now();
  work();
  const double took = seconds(start);
  done = true;
  prober.join();
  return {took, slowest};
}

// A mixed load: 32 clients on 8 pools for `duration`, each allocating one address at a
// time with leases of leaseSeconds and asking for its pool's usage every fourth request,
// with the host's sweep of ended leases beside them.
// Requests per second, and the allocations' 99th percentile in milliseconds.
std::pair<double, double> mixedLoad(const std::vector<KXB::KXBGUID>& pools, long long leaseSeconds,
                                    std::chrono::seconds duration) {
  constexpr int kClients = 32;
  std::atomic<long long> requests{0};
  std::vector<std::vector<double>> latencies(kClients);
  std::vector<std::thread> clients;
  const Clock::time_point end = Clock::now() + duration;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      KXB::KXBAllocateIPParams params;
      params.poolId = pools[static_cast<std::size_t>(c) % pools.size()];
      params.leaseTime = leaseSeconds;
      for (int i = 0; Clock::now() < end; ++i) {
        KXB::KXBIPPoolMLocal local(3600, KXB::KXBAccessProviderSP());
        if (i % 4 == 3) {
          KXB::KXBIPPoolUsageList usage;
          if (local.getIPPoolUsage(&usage, {params.poolId}, KXB::KXBIPRange(), false) == 0) ++requests;
          continue;
        }
        KXB::KXBIPPoolAllocationList out;
        const Clock::time_point start = Clock::now();
        if (local.allocateIP(&out, params) == 0) ++requests;
        latencies[static_cast<std::size_t>(c)].push_back(seconds(start) * 1000);
      }
    });
  }
  // The host's sweep beside them, as "ip_poolm" runs it: every second, at most 5,000 leases.
  std::thread sweeper([&] {
    for (Clock::time_point next = Clock::now() + std::chrono::seconds(1); next < end;
         next += std::chrono::seconds(1)) {
      std::this_thread::sleep_until(next);
      std::size_t ended = 0;
      KXB::ippool::sweepEndedLeases(5000, [&] { return Clock::now() < end; }, ended);
    }
  });
  for (auto& t : clients) t.join();
  sweeper.join();
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  const double p99 = all.empty() ? 0 : all[all.size() * 99 / 100];
  return {static_cast<double>(requests.load()) / static_cast<double>(duration.count()), p99};
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int total = argc > 1 ? std::atoi(argv[1]) : 2000;
  // "pools": only the cases of one pool's work beside other pools (their full pool is a /12
  // filled here), without the allocation cases and their fills of 18 million rows.
  const bool poolsOnly = argc > 2 && std::string(argv[2]) == "pools";
  const std::string only = argc > 3 ? argv[3] : "";
  const auto runs = [&](const char* name) { return only.empty() || only.find(name) != std::string::npos; };
  try {
    // Room for the 18 million leases of the fills: with the server's default buffer pool
    // (128 MB) both sides measured the disk's cache as much as the database.
    const KXB::BenchDatabase database("kxbippoolbench", {"--innodb-buffer-pool-size=3G"});
    {
      // The bare set-based SQL over the full /8 (16 million leases sorted on the server)
      // answers after longer than a statement of the host may take.
      KXB::KXBRdbmsSettings settings = database.settings();
      settings.readTimeout = 0;
      KXB::KXBRdbmsPool::instance().configure(settings);
    }
    const Clock::time_point setup = Clock::now();
    const long long full8 = 16777214LL * 95 / 100;
    struct Case {
      std::string name;
      KXB::KXBGUID pool;
      double rate = 0;
    };
    fillConfigured("70.0.0.1", 0);  // the device; the addresses of the noted pool below, before any pool
    {
      KXB::KXBRdbmsTran tran;
      const ASInt64 low(static_cast<long long>(KXB::IPv6Format::Numeric{KXB::KXBIPv6("70.0.0.1")}.low()));
      tran->Execute("INSERT INTO IPAddress (low, high, netDevice) SELECT ? + 2 * seq, 0, (SELECT MAX(id) FROM NetDevice) "
                    "FROM seq_0_to_99999",
                    {low});
      tran.commit();
    }
    std::vector<Case> cases;
    cases.push_back({"/24 empty", makePool("e24", "10.0.0.1", "10.0.0.254")});
    cases.push_back({"/8 empty", makePool("e8", "20.0.0.1", "20.255.255.254")});
    cases.push_back({"/64 empty", makePool("e64", "2001:db8::", "2001:db8::ffff:ffff:ffff:ffff")});
    // (A /24 95 % full holds 12 free addresses, too few for a round.)
    cases.push_back({"/8 95 % full", makePool("f8", "21.0.0.1", "21.255.255.254")});
    if (!poolsOnly) fillLeases(cases.back().pool, "21.0.0.1", full8);
    cases.push_back({"/64 with 1,000,000 leases", makePool("f64", "2001:db8:1::", "2001:db8:1::ffff:ffff:ffff:ffff")});
    if (!poolsOnly) fillLeases(cases.back().pool, "2001:db8:1::", 1000000);
    if (!poolsOnly) fillConfigured("22.0.0.1", 1000000);
    cases.push_back({"/8 with 1,000,000 configured", makePool("c8", "22.0.0.1", "22.255.255.254")});
    std::vector<KXB::KXBGUID> eight;
    for (int i = 0; i < 8; ++i)
      eight.push_back(makePool("m" + std::to_string(i), std::to_string(40 + i) + ".0.0.1", std::to_string(40 + i) + ".255.255.254"));
    database.flushDirtyPages();
    std::printf("setup (bulk fills, their pages written): %.1f s\n", seconds(setup));

    if (!poolsOnly) {
    std::printf("allocations per round: %d, best of %d rounds, each case's rounds in turn with rounds of the "
                "minimal SQL of one lease\n",
                total, kRounds);
    double lowest = 1e300, highest = 0, lowestRatio = 1e300, highestRatio = 0;
    for (Case& c : cases) {
      const int n = c.name == "/24 empty" ? std::min(total, 250) : total;
      const auto [minimal, rate] = bestInTurn([&] { return minimalRound(n, 1); },
                                              [&] { return allocateRound({c.pool}, n, 1); });
      c.rate = rate;
      lowest = std::min(lowest, rate);
      highest = std::max(highest, rate);
      lowestRatio = std::min(lowestRatio, minimal / rate);
      highestRatio = std::max(highestRatio, minimal / rate);
      std::printf("%-30s %6.0f /s, minimal SQL %6.0f /s: minimal / this %.2f (aim: at most 2)\n", c.name.c_str(),
                  rate, minimal, minimal / rate);
    }
    std::printf("highest / lowest across the cases: %.2f as measured, %.2f of the ratios to the minimal SQL beside "
                "them (aim: at most 1.5)\n",
                highest / lowest, highestRatio / lowestRatio);

    // A release low in the full /8, then the freed address and the one after it.
    {
      KXB::KXBIPPoolMLocal local(3600, KXB::KXBAccessProviderSP());
      if (local.releaseIP({"21.0.0.5"}) != 0) throw std::runtime_error("can't release");
      KXB::KXBAllocateIPParams params;
      params.poolId = cases[3].pool;
      for (int i = 0; i < 2; ++i) {
        KXB::KXBIPPoolAllocationList out;
        const Clock::time_point start = Clock::now();
        const int rc = local.allocateIP(&out, params);
        std::printf("allocation %d after a release low in the full /8: %s in %.2f ms (aim: under 20 ms)\n", i + 1,
                    rc == 0 && !out.empty() ? out[0].address.c_str() : "failed", seconds(start) * 1000);
      }
    }

    const auto [one, many] = bestInTurn([&] { return allocateRound({eight[0]}, total, 1); },
                                        [&] { return allocateRound(eight, 4 * total, 8); });  // long enough to be stable
    std::printf("1 client on 1 pool %6.0f /s, 8 clients on 8 pools %6.0f /s: %.2f times (aim: at least 4)\n", one,
                many, many / one);
    const auto [minimalOne, minimalMany] = bestInTurn([&] { return minimalRound(total, 1); },
                                                      [&] { return minimalRound(4 * total, 8); });
    std::printf("minimal SQL: 1 client %6.0f /s, 8 clients %6.0f /s: %.2f times; 8 clients on 8 pools / minimal SQL "
                "of 8 clients: %.2f\n",
                minimalOne, minimalMany, minimalMany / minimalOne, many / minimalMany);

    }

    // ---- one pool's work is no other pool's ----------------------------------------------
    const Clock::time_point setup2 = Clock::now();
    const KXB::KXBGUID endedA = makePool("ea", "30.0.0.1", "30.0.255.254");
    const KXB::KXBGUID endedB = makePool("eb", "31.0.0.1", "31.0.255.254");
    std::vector<KXB::KXBGUID> mixed;
    for (int i = 0; i < 8; ++i)
      mixed.push_back(makePool("mx" + std::to_string(i), "32." + std::to_string(i) + ".0.1",
                               "32." + std::to_string(i) + ".255.254"));
    const KXB::KXBGUID adder = makePool("adder", "23.0.0.1", "23.0.0.254");
    std::vector<KXB::KXBGUID> thousand;
    for (int i = 0; i < 1000; ++i) {
      const std::string net = std::to_string(100 + i / 256) + "." + std::to_string(i % 256) + ".";
      thousand.push_back(makePool("k" + std::to_string(i), net + "0.1", net + "255.254"));
    }
    // 100,000 configured addresses (every other one) of a pool that has not looked at them
    // yet, each noted as the mirror's triggers note them: configured before any pool was
    // made (so the fill is bulk, its triggers find no pool), then the pool's free rows made
    // whole again and the notes written.
    const KXB::KXBGUID noted = makePool("noted", "70.0.0.1", "70.15.255.254");
    resetFree(noted, "70.0.0.1", 0, "70.15.255.254");
    {
      KXB::KXBRdbmsTran tran;
      const ASGuid id(KXB::guidToRDBMSGuid(noted));
      const ASInt64 low(static_cast<long long>(KXB::IPv6Format::Numeric{KXB::KXBIPv6("70.0.0.1")}.low()));
      tran->Execute("INSERT INTO IPPoolAddressChange (address, low, high, pool) SELECT " BENCH_KEY("0", "? + 2 * seq")
                    ", ? + 2 * seq, 0, ? FROM seq_0_to_99999",
                    {low, low, id});
      tran.commit();
    }
    database.flushDirtyPages();
    std::printf("setup of the pools' cases (1,000 pools, 100,000 configured addresses and notes): %.1f s\n",
                seconds(setup2));

    // The next allocations after 5,000 ended leases of pool A, beside one with nothing ended.
    if (runs("ended")) {
      std::vector<double> quietA, quietB, afterA, afterB;
      for (int round = 0; round < kRounds; ++round) {
        dropLeases({endedA});  // what the last round's allocation left of them, as the sweep would
        database.flushDirtyPages();  // as before the measurements after the fill below
        quietB.push_back(oneAllocationMs(endedB));
        quietA.push_back(oneAllocationMs(endedA));
        {
          KXB::KXBRdbmsTran tran;
          const ASGuid id(KXB::guidToRDBMSGuid(endedA));
          const ASInt64 low(static_cast<long long>(KXB::IPv6Format::Numeric{KXB::KXBIPv6("30.0.0.1")}.low()));
          const ASTime ended(std::time(nullptr) - 10);
          tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, pool) SELECT ? + seq, ?, 0, ? "
                        "FROM seq_0_to_4999",
                        {low, ended, id});
          tran.commit();
        }
        resetFree(endedA, "30.0.0.1", 5000, "30.0.255.254");
        database.flushDirtyPages();  // the fill's pages, not the allocations' work
        afterB.push_back(oneAllocationMs(endedB));
        afterA.push_back(oneAllocationMs(endedA));
      }
      std::printf("after 5,000 ended leases of pool A: next allocation in pool B %.2f ms (nothing ended %.2f ms): "
                  "%.2f (aim: at most 2); in A %.2f ms (nothing ended %.2f ms): %.2f (aim: at most 2)\n",
                  median(afterB), median(quietB), median(afterB) / median(quietB), median(afterA), median(quietA),
                  median(afterA) / median(quietA));
    }

    // The mixed load with 5 s leases beside the same load with 3,600 s leases.
    if (runs("mixed")) {
      double shortRate = 0, longRate = 0, shortP99 = 0, longP99 = 0;
      for (int round = 0; round < 2; ++round) {
        dropLeases(mixed);
        for (int i = 0; i < 8; ++i) resetFree(mixed[static_cast<std::size_t>(i)], "32." + std::to_string(i) + ".0.1", 0,
                                              "32." + std::to_string(i) + ".255.254");
        const auto [rs, ps] = mixedLoad(mixed, 5, std::chrono::seconds(12));
        dropLeases(mixed);
        for (int i = 0; i < 8; ++i) resetFree(mixed[static_cast<std::size_t>(i)], "32." + std::to_string(i) + ".0.1", 0,
                                              "32." + std::to_string(i) + ".255.254");
        const auto [rl, pl] = mixedLoad(mixed, 3600, std::chrono::seconds(12));
        if (rs > shortRate) shortRate = rs, shortP99 = ps;
        if (rl > longRate) longRate = rl, longP99 = pl;
      }
      std::printf("32 clients on 8 pools, 12 s: with 5 s leases %6.0f requests/s (allocations p99 %.1f ms), with 3,600 s "
                  "leases %6.0f /s (p99 %.1f ms): %.2f (aim: at most 1.1)\n",
                  shortRate, shortP99, longRate, longP99, longRate / shortRate);
    }

    // A pool made, and a range added, over the full /8 (its leases left by the pool
    // destroyed first), beside the bare INSERT ... SELECT of its free ranges; an allocation
    // in another pool meanwhile.
    if (runs("writes")) {
      std::string fullName = "/8", first = "21.0.0.1", last = "21.255.255.254";
      KXB::KXBGUID full = cases[3].pool;
      if (poolsOnly) {
        fullName = "/12";
        first = "25.0.0.1";
        last = "25.15.255.254";
        full = makePool("f12", first, last);
        fillLeases(full, first, 1048574LL * 95 / 100);
        database.flushDirtyPages();
      }
      KXB::KXBIPPoolMLocal local(3600, KXB::KXBAccessProviderSP());
      const double bare1 = bareFreeRanges(first, last);
      const auto [destroyed, destroyProbe] =
          besideAProbe(eight[1], [&] { if (local.destroyIPPool({full}) != 0) throw std::runtime_error("destroy"); });
      KXB::KXBGUID again;
      const auto [made, makeProbe] = besideAProbe(eight[1], [&] { again = makePool("again", first, last); });
      const double bare2 = bareFreeRanges(first, last);
      if (local.destroyIPPool({again}) != 0) throw std::runtime_error("destroy");
      KXB::KXBIPRange r;
      r.start = KXB::KXBIPv6(first);
      r.end = KXB::KXBIPv6(last);
      const auto [added, addProbe] = besideAProbe(eight[1], [&] {
        if (local.addIPPoolRange(adder, {r}) != 0) throw std::runtime_error("add");
      });
      std::printf("the 95 %% full %s: bare INSERT ... SELECT of its free ranges %.2f s and %.2f s; pool destroyed in %.3f s, made "
                  "over it in %.2f s: %.2f (aim: at most 2), range added in %.2f s: %.2f (aim: at most 2); an allocation "
                  "in another pool meanwhile at most %.1f ms (aim: under 50 ms)\n",
                  fullName.c_str(), bare1, bare2, destroyed, made, made / bare1, added, added / bare2,
                  std::max({destroyProbe, makeProbe, addProbe}));
    }

    // 100,000 noted addresses settled by the next allocation, beside the bare read of the notes.
    if (runs("notes")) {
      KXB::KXBRdbmsTran read;
      const ASGuid id(KXB::guidToRDBMSGuid(noted));
      const Clock::time_point start = Clock::now();
      read->Execute("SELECT c.id, EXISTS (SELECT 1 FROM IPAddress a WHERE a.high = c.high AND a.low = c.low) "
                    "FROM IPPoolAddressChange c WHERE c.pool = ?",
                    {id});
      const double bare = seconds(start);
      read.commit();
      const double settled = oneAllocationMs(noted) / 1000;
      std::printf("100,000 noted addresses settled by the next allocation in %.2f s (aim: under 1 s); the bare read "
                  "of the notes %.2f s\n",
                  settled, bare);
    }
    // Without a named pool among 1,000 pools, beside a named allocation; a named one beside
    // a loop of unnamed ones, beside one alone.
    if (runs("unnamed")) {
      const auto [named, unnamed] = bestInTurn([&] { return allocateRound({thousand[500]}, total, 1); },
                                               [&] { return allocateRound({KXB::KXBGUID()}, total, 1); });
      std::printf("1,000 pools: named allocation %6.0f /s, without a pool %6.0f /s: %.2f (aim: at most 3)\n", named,
                  unnamed, named / unnamed);
      const auto [alone, beside] = bestInTurn([&] { return allocateRound({thousand[700]}, total, 1); },
                                              [&] {
                                                std::atomic<bool> done{false};
                                                std::thread loop([&] {
                                                  while (!done) allocateRound({KXB::KXBGUID()}, 50, 1);
                                                });
                                                const double rate = allocateRound({thousand[700]}, total, 1);
                                                done = true;
                                                loop.join();
                                                return rate;
                                              });
      std::printf("named allocation alone %6.0f /s, beside a loop of allocations without a pool %6.0f /s: %.2f (aim: "
                  "at most 2)\n",
                  alone, beside, alone / beside);
    }

    // The slowest allocation in a pool while the sweep ends 5,000 of its leases, beside its
    // slowest with nothing ending: one client allocating from the pool one address at a
    // time, as many allocations as during the sweep. Commits as durable as the host's.
    if (runs("sweep")) {
      const KXB::KXBGUID swept = makePool("sw", "33.0.0.1", "33.0.255.254");
      const DurableCommits durable(database.settings());
      std::vector<double> quietWorst, sweptWorst, sweepSeconds;
      std::size_t probes = 0;
      for (int round = 0; round < kRounds; ++round) {
        dropLeases({swept});
        fillLeasesEndingAt(swept, "33.0.0.1", "33.0.255.254", 0, 5000);
        database.flushDirtyPages();
        std::size_t ended = 0;
        std::atomic<bool> done{false};
        std::vector<double> during;
        std::thread prober([&] {
          while (!done) during.push_back(oneAllocationMs(swept));
        });
        const Clock::time_point start = Clock::now();
        // (What the allocations take over, the sweep does not end.)
        if (KXB::ippool::sweepEndedLeases(5000, [] { return true; }, ended) != 0)
          throw std::runtime_error("the sweep failed");
        sweepSeconds.push_back(seconds(start));
        done = true;
        prober.join();
        sweptWorst.push_back(*std::max_element(during.begin(), during.end()));
        probes += during.size();
        dropLeases({swept});
        resetFree(swept, "33.0.0.1", 0, "33.0.255.254");
        database.flushDirtyPages();
        std::vector<double> quiet;
        for (std::size_t i = 0; i < std::max<std::size_t>(during.size(), 20); ++i) quiet.push_back(oneAllocationMs(swept));
        quietWorst.push_back(*std::max_element(quiet.begin(), quiet.end()));
      }
      std::printf("sweep of 5,000 ended leases of a pool (durable commits) in %.3f s, %zu allocations in it "
                  "meanwhile: slowest %.2f ms, with nothing ending %.2f ms (medians of %d rounds): %.2f (aim: at "
                  "most 3)\n",
                  median(sweepSeconds), probes, median(sweptWorst), median(quietWorst), kRounds,
                  median(sweptWorst) / median(quietWorst));
    }

    // Allocations in a pool whose 4,000 ended leases lie above 1,000 live ones, beside the
    // same pool with its 1,000 live leases and nothing ended.
    if (runs("above")) {
      const KXB::KXBGUID above = makePool("ab", "34.0.0.1", "34.0.255.254");
      std::vector<double> quiet, after;
      for (int round = 0; round < kRounds; ++round) {
        dropLeases({above});
        fillLeasesEndingAt(above, "34.0.0.1", "34.0.255.254", 1000, 1000);
        database.flushDirtyPages();
        for (const double ms : keptAllocationsMs(above, 50)) quiet.push_back(ms);
        dropLeases({above});
        fillLeasesEndingAt(above, "34.0.0.1", "34.0.255.254", 1000, 5000);
        database.flushDirtyPages();
        for (const double ms : keptAllocationsMs(above, 50)) after.push_back(ms);
      }
      dropLeases({above});
      std::printf("4,000 ended leases above 1,000 live ones: an allocation %.2f ms, with nothing ended %.2f ms "
                  "(medians of %zu): %.2f (aim: at most 2)\n",
                  median(after), median(quiet), after.size(), median(after) / median(quiet));
    }

  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
