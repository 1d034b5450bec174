// allocate_ip of one address at a time through KXBIPPoolMLocal, with 1 and 8 threads, in a
// /24 pool, and in a /8 and a /64 pool that already hold 100,000 leases each, beside the
// minimal SQL of one lease (delete expired + insert) in the same run; then 8 threads each
// in a /24 of its own (allocations from different pools need not wait for each other).
// Its own private database. Usage: ippool_allocate_bench [allocations per case, default 200]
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
#include "sqbind/ASInt64.h"
#include "sqbind/ASTime.h"
#include "sqbind/ASVStr.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPrefilled = 100000;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

KXB::KXBGUID makePool(const char* name, const char* start, const char* end) {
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

// Leases the first kPrefilled addresses from start up, as allocations would have.
void prefill(const char* start) {
  const KXB::IPv6Format::Numeric base{KXB::KXBIPv6(start)};
  const ASTime until(std::time(nullptr) + 36000);
  for (int batch = 0; batch < kPrefilled; batch += 1000) {
    KXB::KXBRdbmsTran tran;
    for (int i = batch; i < batch + 1000; ++i) {
      const ASInt64 low(static_cast<long long>(base.low() + i));
      const ASInt64 high(static_cast<long long>(base.high()));
      tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh) VALUES (?, ?, ?)", {low, until, high});
    }
    tran.commit();
  }
}

// Allocations per second with one client per pool of `pools` (taken in turn), each
// taking one address at a time.
double allocate(const std::vector<KXB::KXBGUID>& pools, int total, int threads) {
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
        if (const int rc = local.allocateIP(&out, params); rc != 0) std::fprintf(stderr, "allocation failed: %d\n", rc);
      }
    });
  }
  for (auto& w : workers) w.join();
  return total / seconds(start);
}

double minimalSql(int total) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < total; ++i) {
    KXB::KXBRdbmsTran tran;
    const ASTime now(std::time(nullptr));
    tran->Execute("DELETE FROM IPPoolTempLease WHERE endDate < ?", {now});
    const ASInt64 low(0x0b000000LL + i), high(0);
    const ASTime until(std::time(nullptr) + 3600);
    const ASVStr text("11.0.0.0");
    tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, ip) VALUES (?, ?, ?, ?)",
                  {low, until, high, text});
    tran.commit();
  }
  return total / seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int total = argc > 1 ? std::atoi(argv[1]) : 200;
  try {
    const KXB::BenchDatabase database("kxbippoolbench");
    const KXB::KXBGUID p24 = makePool("/24", "10.0.0.1", "10.0.0.254");
    const KXB::KXBGUID p8 = makePool("/8", "20.0.0.1", "20.255.255.254");
    const KXB::KXBGUID p64 = makePool("/64", "2001:db8::", "2001:db8::ffff:ffff:ffff:ffff");
    prefill("20.0.0.1");
    prefill("2001:db8::");

    std::printf("allocations per case: %d (one address each)\n", total / 2);
    const double minimal = minimalSql(total);
    std::printf("%-34s %10.0f /s\n", "minimal SQL (delete expired+insert)", minimal);
    struct Case {
      const char* name;
      KXB::KXBGUID pool;
      double one = 0, eight = 0;
    } cases[] = {{"/24", p24}, {"/8 with 100,000 leases", p8}, {"/64 with 100,000 leases", p64}};
    for (Case& c : cases) {
      c.one = allocate({c.pool}, total / 2, 1);
      c.eight = allocate({c.pool}, total / 2, 8);
      std::printf("%-34s %10.0f /s with 1 client, %10.0f /s with 8\n", c.name, c.one, c.eight);
    }
    std::vector<KXB::KXBGUID> own;
    for (int i = 0; i < 8; ++i) {
      const std::string prefix = "30.0." + std::to_string(i) + ".";
      own.push_back(makePool(prefix.c_str(), (prefix + "1").c_str(), (prefix + "254").c_str()));
    }
    std::printf("%-34s %10s    %14s %10.0f /s with 8\n", "8 /24 pools, one client each", "", "", allocate(own, total, 8));
    std::printf("ratio minimal SQL / allocation in the /24, 1 client: %.2f\n", minimal / cases[0].one);
    std::printf("ratio /24 / /8, 1 client: %.2f; /24 / /64: %.2f (aim: at most 1.5)\n", cases[0].one / cases[1].one,
                cases[0].one / cases[2].one);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
