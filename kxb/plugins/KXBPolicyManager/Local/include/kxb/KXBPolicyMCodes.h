// The policy manager's error codes. The operations return them with the last-error text
// naming the detail; the "policym" operator's table gives each its message format.
#pragma once

namespace KXB::PolicyCode {

inline constexpr int kInternal = 10400;           // database failure and inner faults
inline constexpr int kNoPolicy = 10401;           // text: the id
inline constexpr int kNotImplemented = 10402;
inline constexpr int kNoObject = 10403;           // text: the id
inline constexpr int kInvalidParameters = 10404;

// Rights of the calling client on the own node.
inline constexpr int kRightModifyPolicy = 122;    // addPolicy, removePolicy, setPolicy
inline constexpr int kRightReadPolicy = 123;      // getPolicy, getEffectivePolicy
inline constexpr int kRightAssign = 124;          // setPolicyAssignment
inline constexpr int kRightReadAssignments = 125; // getPolicyAssignment

// A batch to a slave closes once it carries more rules than this.
inline constexpr int kBatchRuleLimit = 300;

}  // namespace KXB::PolicyCode
