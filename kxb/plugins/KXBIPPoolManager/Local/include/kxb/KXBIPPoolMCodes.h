// The IP pool manager's error codes. The operations return them with the last-error text
// naming the detail; the "ip_poolm" operator's table gives each its message format.
#pragma once

namespace KXB::IPPoolCode {

inline constexpr int kInternal = 10300;  // database failure (a pool busy too); inconsistent counts
inline constexpr int kNoPool = 10301;              // text: the pool id
inline constexpr int kNotImplemented = 10302;
inline constexpr int kRangeIntersection = 10303;   // text: start-end of the range
inline constexpr int kStoredIntersection = 10304;  // the stored data overlaps already
inline constexpr int kBindingType = 10305;
inline constexpr int kBindingExists = 10306;
inline constexpr int kNoObject = 10307;            // also: an address without a lease
inline constexpr int kNoFreeAddresses = 10308;
inline constexpr int kInvalidParameters = 10309;
inline constexpr int kPoolExists = 10310;          // text: the pool id
inline constexpr int kPoolDisabled = 10311;
inline constexpr int kMixedFamilies = 10312;

// Limits of one allocation; beyond them the request is refused with kInvalidParameters.
inline constexpr int kMaxAllocationCount = 4096;
inline constexpr long long kMaxLeaseSeconds = 366LL * 24 * 3600;

}  // namespace KXB::IPPoolCode
