// The policy manager's error codes. The operations return them with the last-error text
// naming the detail; the "policym" operator's table gives each its message format.
#pragma once

#include <cstddef>

#include "kxb/KXBPolicyCommon.h"

namespace KXB::PolicyCode {

// Those KXBPolicyCommon throws are its codes: a failure there reads as the library's own.
inline constexpr int kInternal = KXBPolicyCommon::kInternal;  // database failure and inner faults
inline constexpr int kNoPolicy = KXBPolicyCommon::kNoPolicy;  // text: the id
inline constexpr int kNotImplemented = 10402;
inline constexpr int kNoObject = KXBPolicyCommon::kNoObject;  // text: the id
inline constexpr int kInvalidParameters = 10404;

// Rights of the calling client on the own node.
inline constexpr int kRightModifyPolicy = 122;    // addPolicy, removePolicy, setPolicy
inline constexpr int kRightReadPolicy = 123;      // getPolicy, getEffectivePolicy
inline constexpr int kRightAssign = 124;          // setPolicyAssignment
inline constexpr int kRightReadAssignments = 125; // getPolicyAssignment

// A batch to a slave closes once it carries more rules than this.
inline constexpr int kBatchRuleLimit = 300;
// Bounds the bound parameters of one IN list.
inline constexpr std::size_t kIdsPerStatement = KXBPolicyCommon::kIdsPerStatement;

}  // namespace KXB::PolicyCode
