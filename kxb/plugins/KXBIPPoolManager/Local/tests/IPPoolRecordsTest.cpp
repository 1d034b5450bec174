// The pool records' message layouts: every record survives a trip through the text form
// (specified-but-empty lists included), and malformed fields fail the read.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kxb/KXBAllocateIPParams.h"
#include "kxb/KXBIPPool.h"
#include "kxb/KXBIPPoolAllocation.h"
#include "kxb/KXBIPPoolUsage.h"
#include "kxb/KXBRecordTrip.h"

namespace KXB {
namespace {

// Round trips and direct reads share this one element number; which record is parsed follows from
// the C++ type, not from the number.
constexpr int kElement = 1657;

// The reader's result for element 1657 with content body.
template <class T>
int readFrom(const std::string& body) {
  // The value starts out default-built and is dropped afterwards, since callers look only at the
  // return code. Each instantiation has the same signature, which lets a table of cases hold
  // readers of different record types.
  T value;
  return readRecordAt(kElement, body, value);
}

KXBIPRange range4(const char* start, const char* end, std::uint32_t netmask = 0) {
  KXBIPRange r;
  r.start = KXBIPv6(start);
  // A null end leaves the range's end at its default, which gives a range described by start and
  // netmask alone.
  if (end) r.end = KXBIPv6(end);
  r.netmask = netmask;
  return r;
}

// Each field is set away from its default, so one lost by the writer or the reader shows up in the
// comparison. The ampersand in the name also tests escaping.
TEST(IPPoolRecords, PoolRoundTripsWithEveryFieldAndItsTypeMark) {
  KXBIPPool pool;
  pool.id = KXBGUID(0x1234, 0x5678);
  pool.name = "office & lab";
  pool.description = "second floor";
  pool.netmask = "255.255.255.0";
  pool.dns = std::vector<KXBIPv6>{KXBIPv6("10.0.0.53"), KXBIPv6("2001:db8::53")};
  pool.gateway = KXBIPv6("10.0.0.1");
  // The second range has no end, only the mask 0xffffff00, which is 24 leading one bits.
  pool.ranges = std::vector<KXBIPRange>{range4("10.0.0.10", "10.0.0.20"), range4("10.0.1.0", nullptr, 0xffffff00u)};
  pool.bindings = KXBGUIDList{KXBGUID(1, 2), KXBGUID(3, 4)};
  pool.disabled = true;
  std::string wire;
  EXPECT_EQ(recordRoundTrip(kElement, pool, &wire), pool);
  // Comparing records can't show a mark that writer and reader both leave out, so the text itself
  // is searched.
  EXPECT_NE(wire.find("ns=\"306\""), std::string::npos) << wire;
  EXPECT_NE(wire.find("type=\"143\""), std::string::npos) << wire;
}

TEST(IPPoolRecords, UnspecifiedAndSpecifiedEmptyListsStayApart) {
  KXBIPPool bare;
  const KXBIPPool back = recordRoundTrip(kElement, bare);
  // Equality alone would not show whether the comparison tells unspecified from empty, hence the
  // separate isSpecified checks.
  EXPECT_EQ(back, bare);
  EXPECT_FALSE(back.ranges.isSpecified());
  EXPECT_FALSE(back.bindings.isSpecified());
  EXPECT_FALSE(back.disabled.isSpecified());
  EXPECT_FALSE(back.dns.isSpecified());

  // Nothing here holds an element, yet each field counts as specified. The difference matters to
  // an update, where unspecified ranges keep the stored ones.
  KXBIPPool cleared;
  cleared.ranges = std::vector<KXBIPRange>{};
  cleared.bindings = KXBGUIDList{};
  cleared.dns = std::vector<KXBIPv6>{};
  cleared.disabled = false;
  const KXBIPPool back2 = recordRoundTrip(kElement, cleared);
  EXPECT_EQ(back2, cleared);
  EXPECT_TRUE(back2.ranges.isSpecified());
  EXPECT_TRUE(back2.bindings.isSpecified());
}

TEST(IPPoolRecords, AllocationParamsAllocationAndUsageRoundTrip) {
  KXBAllocateIPParams params;
  params.poolId = KXBGUID(9, 9);
  params.objectIds = {KXBGUID(1, 1), KXBGUID(2, 2)};
  params.addresses = {"10.0.0.4", "10.0.0.7"};
  params.leaseTime = 120;
  params.count = 2;
  EXPECT_EQ(recordRoundTrip(kElement, params), params);
  // A request with nothing set is valid too: it names no pool and leaves the choice to the
  // allocation.
  EXPECT_EQ(recordRoundTrip(kElement, KXBAllocateIPParams()), KXBAllocateIPParams());

  KXBIPPoolAllocation allocation;
  allocation.netmask = "24";
  allocation.gateway = KXBIPv6("10.0.0.1");
  allocation.dns = std::vector<KXBIPv6>{KXBIPv6("10.0.0.53")};
  allocation.address = "10.0.0.4";
  EXPECT_EQ(recordRoundTrip(kElement, allocation), allocation);

  KXBIPPoolUsage usage;
  usage.id = KXBGUID(5, 6);
  usage.total = AddressCount(1) << 64;  // a /64: beyond any 64-bit count
  // Two used addresses leave 2^64 - 2 free, which still fits 64 bits; only the total needs the
  // wider type.
  usage.free = usage.total - 2;
  KXBIPPoolAllocationItem configured;
  configured.address = KXBIPv6("2001:db8::1");
  KXBIPPoolAllocationItem leased;
  leased.address = KXBIPv6("2001:db8::2");
  leased.secondsLeft = 29;
  usage.items = {configured, leased};
  std::string wire;
  EXPECT_EQ(recordRoundTrip(kElement, usage, &wire), usage);
  // This is 2^64 in decimal, one more than the largest unsigned 64-bit value.
  EXPECT_NE(wire.find("18446744073709551616"), std::string::npos) << wire;
}

// Each body has one fault. The netmask 4294967296 is 2^32, one above the 32-bit maximum, and the
// usage body has a valid id and free count so that only the total of -1 can fail.
TEST(IPPoolRecords, MalformedFieldsFailTheRead) {
  struct Case {
    const char* what;
    int (*read)(const std::string&);
    std::string body;
  } cases[] = {
      {"pool id", readFrom<KXBIPPool>, "<_1010>not-a-guid</_1010>"},
      {"gateway", readFrom<KXBIPPool>, "<_1660>10.0.0.300</_1660>"},
      {"range end", readFrom<KXBIPPool>, "<_1667><_1662><_1663>10.0.0.1</_1663><_1664>x</_1664></_1662></_1667>"},
      {"range without start", readFrom<KXBIPPool>, "<_1667><_1662><_1664>10.0.0.1</_1664></_1662></_1667>"},
      {"netmask above 32 bits", readFrom<KXBIPPool>,
       "<_1667><_1662><_1663>10.0.0.1</_1663><_1665>4294967296</_1665></_1662></_1667>"},
      {"disabled", readFrom<KXBIPPool>, "<_1661>maybe</_1661>"},
      {"count", readFrom<KXBAllocateIPParams>, "<_2173>two</_2173>"},
      {"object id", readFrom<KXBAllocateIPParams>, "<_2183>nope</_2183>"},
      {"usage total", readFrom<KXBIPPoolUsage>,
       "<_1010>00000000-0000-0000-0000-000000000001</_1010><_2174>-1</_2174><_2175>0</_2175>"},
      {"allocation without address", readFrom<KXBIPPoolAllocation>, "<_1658>24</_1658>"},
  };
  // Any nonzero code passes. A failed row doesn't stop the loop, and its label tells which one it
  // was.
  for (const Case& c : cases) EXPECT_NE(c.read(c.body), 0) << c.what;
}

}  // namespace
}  // namespace KXB
