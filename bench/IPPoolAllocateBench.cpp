// allocate_ip of one address at a time through KXBIPPoolMLocal from a named pool, beside the
// minimal SQL of one lease (delete the ended leases, insert one) in the same run: in an empty
// /24, /8 and /64, in a /8 that is 95 % leased and a /64 with 1,000,000 leases, and in a
// /8 holding 1,000,000 configured addresses; the first allocations after a
// release low in the full /8; and 8 clients on 8 pools against one client on one (and the
// minimal SQL with 8 clients, for how far the database itself goes there). Counts only
// successful allocations; each case runs several rounds in turn with rounds of what it is
// compared with, and keeps the best of each. Its own private database; the fills are bulk
// SQL. Usage: ippool_allocate_bench [allocations per round, 2000]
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
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"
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
    tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh) SELECT ? + seq, ?, ? FROM seq_0_to_" +
                      std::to_string(std::min(kChunk, count - done) - 1),
                  {low, until, high});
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
  tran->Execute("INSERT INTO BaseObject (id, type, name) VALUES (UNHEX('00000000000000000000000000000B01'), 2, 'b')");
  tran->Execute("INSERT INTO NetDevice (owner, name) VALUES (UNHEX('00000000000000000000000000000B01'), 'eth0')");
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
// transaction that deletes the ended leases and inserts the lease.
double minimalRound(int total, int threads) {
  static std::atomic<long long> next{0};
  std::vector<std::thread> workers;
  const Clock::time_point start = Clock::now();
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = t; i < total; i += threads) {
        KXB::KXBRdbmsTran tran;
        const ASTime now(std::time(nullptr));
        tran->Execute("DELETE FROM IPPoolTempLease WHERE endDate < ?", {now});
        const ASInt64 low(0x0b000000LL + next++), high(0);
        const ASTime until(std::time(nullptr) + 3600);
        const ASVStr text("11.0.0.0");
        tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, ip) VALUES (?, ?, ?, ?)",
                      {low, until, high, text});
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

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int total = argc > 1 ? std::atoi(argv[1]) : 2000;
  try {
    // Room for the 18 million leases of the fills: with the server's default buffer pool
    // (128 MB) both sides measured the disk's cache as much as the database.
    const KXB::BenchDatabase database("kxbippoolbench", {"--innodb-buffer-pool-size=3G"});
    const Clock::time_point setup = Clock::now();
    const long long full8 = 16777214LL * 95 / 100;
    struct Case {
      std::string name;
      KXB::KXBGUID pool;
      double rate = 0;
    };
    std::vector<Case> cases;
    cases.push_back({"/24 empty", makePool("e24", "10.0.0.1", "10.0.0.254")});
    cases.push_back({"/8 empty", makePool("e8", "20.0.0.1", "20.255.255.254")});
    cases.push_back({"/64 empty", makePool("e64", "2001:db8::", "2001:db8::ffff:ffff:ffff:ffff")});
    // (A /24 95 % full holds 12 free addresses, too few for a round.)
    cases.push_back({"/8 95 % full", makePool("f8", "21.0.0.1", "21.255.255.254")});
    fillLeases(cases.back().pool, "21.0.0.1", full8);
    cases.push_back({"/64 with 1,000,000 leases", makePool("f64", "2001:db8:1::", "2001:db8:1::ffff:ffff:ffff:ffff")});
    fillLeases(cases.back().pool, "2001:db8:1::", 1000000);
    fillConfigured("22.0.0.1", 1000000);
    cases.push_back({"/8 with 1,000,000 configured", makePool("c8", "22.0.0.1", "22.255.255.254")});
    std::vector<KXB::KXBGUID> eight;
    for (int i = 0; i < 8; ++i)
      eight.push_back(makePool("m" + std::to_string(i), std::to_string(40 + i) + ".0.0.1", std::to_string(40 + i) + ".255.255.254"));
    database.flushDirtyPages();
    std::printf("setup (bulk fills, their pages written): %.1f s\n", seconds(setup));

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
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
