/*
 * Reads and writes an assignment as two child elements, a required policy and a flag that may be
 * absent when read.
 */
#include "kxb/KXBObjectToPolicyAssignment.h"

#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

int KXBObjectToPolicyAssignment::Reader::operator()(const KXBMessageIterator& it,
                                                    KXBObjectToPolicyAssignment& assignment) const {
  // Filled aside, so a failed read leaves the caller's object unchanged.
  KXBObjectToPolicyAssignment read;
  if (it.getObj(read.policy, kPolicyElement) != 0) return -1;
  if (it.hasChild(kFlagElement) == 0 && it.getValueInt(read.flag, kFlagElement) != 0) return -1;
  assignment = read;
  return 0;
}

int KXBObjectToPolicyAssignment::Writer::operator()(KXBMessageIterator& it,
                                                    const KXBObjectToPolicyAssignment& assignment) const {
  // The bitwise | runs both writes even if one fails.
  const int failed = it.putObj(assignment.policy, kPolicyElement) | it.putValueInt(assignment.flag, kFlagElement);
  return failed != 0 ? -1 : 0;
}

}  // namespace KXB
