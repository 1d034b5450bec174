// IPPoolTestFixture: a fresh database with helpers the pool tests share: pools made from
// range texts, objects of the tree, addresses configured on an environment's device,
// and the lease rows as the table holds them. The clock is fixed for the test.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kxb/Clock.h"
#include "kxb/ErrorMessage.h"
#include "kxb/IPv6Format.h"
#include "kxb/KXBIPPoolMLocal.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/ippools/IPPoolTempLease.h"
#include "schema/mirror/IPAddress.h"
#include "schema/mirror/NetDevice.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"

extern "C" int initKXBIPPoolManagerLocal();

namespace KXB::testing {

// "10.0.0.1-10.0.0.5" or a single address "10.0.0.7".
inline KXBIPRange rangeOf(const std::string& text) {
  KXBIPRange r;
  const std::size_t dash = text.find('-');
  r.start = KXBIPv6(text.substr(0, dash));
  r.end = dash == std::string::npos ? r.start : KXBIPv6(text.substr(dash + 1));
  return r;
}

inline KXBIPRangeList rangesOf(std::initializer_list<const char*> texts) {
  KXBIPRangeList out;
  for (const char* t : texts) out.push_back(rangeOf(t));
  return out;
}

class IPPoolTestFixture : public ::testing::Test {
 protected:
  IPPoolTestFixture() {
    initKXBIPPoolManagerLocal();  // builds nothing the tests need but the binding types
    Clock::setOverride(Clock::clock::from_time_t(1800000000));
  }
  ~IPPoolTestFixture() override { Clock::clearOverride(); }

  // Creates a pool with these ranges (and optional bindings); fails the test on error.
  KXBGUID makePool(const std::string& name, std::initializer_list<const char*> ranges, KXBGUIDList bindings = {},
                   bool disabled = false) {
    KXBIPPool pool;
    pool.name = name;
    pool.netmask = "24";
    pool.ranges = rangesOf(ranges);
    if (!bindings.empty()) pool.bindings = bindings;
    if (disabled) pool.disabled = true;
    KXBGUID id;
    EXPECT_EQ(local.createIPPool(&id, pool), 0) << getErrorMessage();
    return id;
  }

  // A BaseObject row of the given type under parent (none when invalid).
  KXBGUID makeObject(int type, const KXBGUID& parent = KXBGUID()) {
    KXBGUID id;
    id.generate();
    KXBRdbmsTran tran;
    BaseObject row;
    row.id = guidToRDBMSGuid(id);
    row.type = type;
    row.name = "object " + id.toString();
    if (parent.isValid()) row.parent = guidToRDBMSGuid(parent);
    tran->Insert(row);
    tran.commit();
    return id;
  }

  // Configures the address on a new device of a new container.
  void configure(const std::string& address) {
    const KXBGUID owner = makeObject(2);
    KXBRdbmsTran tran;
    NetDevice device;
    device.owner = guidToRDBMSGuid(owner);
    device.name = "eth0";
    tran->Insert(device);
    const long long deviceId = tran->GetInsertId();
    IPAddress row;
    const IPv6Format::Numeric n{KXBIPv6(address)};
    row.low = static_cast<long long>(n.low());
    row.high = static_cast<long long>(n.high());
    row.netDevice = static_cast<int>(deviceId);
    row.address = address;
    tran->Insert(row);
    tran.commit();
  }

  // Leased addresses with their end times (seconds), as the table holds them.
  std::vector<std::pair<std::string, long long>> leases() {
    std::vector<std::pair<std::string, long long>> out;
    KXBRdbmsTran tran;
    IPPoolTempLease row;
    ASCursor cursor(*tran, row);
    cursor.Filter().OrderBy(row.Attr(row.ipHigh)).OrderBy(row.Attr(row.ipLow));
    while (cursor.Fetch()) out.emplace_back(row.ip.Get(), static_cast<long long>(row.endDate.Get()));
    return out;
  }

  std::vector<std::string> allocate(const KXBAllocateIPParams& params, int expected = 0) {
    KXBIPPoolAllocationList list;
    EXPECT_EQ(local.allocateIP(&list, params), expected) << getErrorMessage();
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a.address);
    return out;
  }

  static long long now() { return static_cast<long long>(Clock::clock::to_time_t(Clock::now())); }

  KXBTestDatabase db;
  KXBIPPoolMLocal local{0, KXBAccessProviderSP()};
};

}  // namespace KXB::testing
