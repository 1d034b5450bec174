// The policy records' message layouts: each survives a trip through the text form with
// its specified marks (empty but specified maps included), and malformed fields fail
// the read without touching the target.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kxb/KXBEffectivePolicyAssignment.h"
#include "kxb/KXBObjectToPolicyAssignment.h"
#include "kxb/KXBPolicy.h"
#include "kxb/KXBRecordTrip.h"

namespace KXB {
namespace {

// The value must not contain the digits 309, because the round trip test searches the whole text
// for them.
constexpr int kElement = 1197;

TEST(PolicyRecords, PolicyRoundTripsEveryFieldAndItsTypeMark) {
  KXBPolicy policy;
  policy.id = KXBGUID(0x12, 0x34);
  // The ampersand here and the angle brackets below have to be escaped in XML text, so the trip
  // covers escaping as well as the plain fields.
  policy.name = "backups & more";
  policy.description = "<nightly>";
  // Both flag values, 0 and 1, make the trip, so losing the flag or fixing it to one value shows
  // up.
  policy.assignments = KXBPolicyAssignmentMap{{KXBGUID(1, 1), 0}, {KXBGUID(2, 2), 1}};
  policy.rules = KXBPolicyRuleMap{{"backup.time", "02:00"}, {"quota", ""}};
  std::string wire;
  EXPECT_EQ(recordRoundTrip(kElement, policy, &wire), policy);
  // The search covers the whole text, so no value above may contain 309, or the check would pass
  // without the type mark.
  EXPECT_NE(wire.find("309"), std::string::npos) << wire;
}

TEST(PolicyRecords, UnspecifiedAndEmptyFieldsKeepTheirMarks) {
  const KXBPolicy none;
  const KXBPolicy back = recordRoundTrip(kElement, none);
  // One specified field is enough to fail this; the message does not tell which one it was.
  EXPECT_FALSE(back.id.isSpecified() || back.name.isSpecified() || back.description.isSpecified() ||
               back.assignments.isSpecified() || back.rules.isSpecified());

  KXBPolicy empty;
  empty.name = "";
  empty.assignments = KXBPolicyAssignmentMap{};
  empty.rules = KXBPolicyRuleMap{};
  EXPECT_EQ(recordRoundTrip(kElement, empty), empty);
}

TEST(PolicyRecords, MalformedPolicyFieldsFailTheRead) {
  const char* bodies[] = {
      "<_1010>not-a-guid</_1010>",
      "<_2282><_2283><_2285>00000000-0000-0000-0000-000000000001</_2285><_2281>x</_2281></_2283></_2282>",
      "<_2282><_2283><_2281>1</_2281></_2283></_2282>",  // no object
      "<_2284><_2286><_2287>a</_2287></_2286></_2284>",  // a rule without its value
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    KXBPolicy policy;
    // Set before the read as a marker: a read that fails must leave it in place and not clear or
    // replace the policy.
    policy.name = "kept";
    EXPECT_NE(readRecordAt(kElement, body, policy), 0);
    EXPECT_EQ(policy.name.get(), "kept");
  }
}

TEST(PolicyRecords, AssignmentRoundTripsAndNeedsItsPolicy) {
  const KXBObjectToPolicyAssignment assignment{KXBGUID(7, 8), 1};
  EXPECT_EQ(recordRoundTrip(kElement, assignment), assignment);
  KXBObjectToPolicyAssignment read;
  // The identifier is the text form of KXBGUID(7, 8). The flag element is left out, which is
  // accepted and reads as 0.
  EXPECT_EQ(readRecordAt(kElement, "<_1010>00000000-0000-0007-0000-000000000008</_1010>", read), 0);
  EXPECT_EQ(read.flag, 0);
  // The flag alone is not enough, because the policy identifier is required. Only the result
  // counts here, as read still holds values from the successful read above.
  EXPECT_NE(readRecordAt(kElement, "<_2281>1</_2281>", read), 0);
}

TEST(PolicyRecords, EffectivePolicyRoundTripsWithEmptySpecifiedRules) {
  KXBEffectivePolicyAssignment effective;
  effective.object = KXBGUID(3, 4);
  effective.rules = KXBPolicyRuleMap{};
  EXPECT_EQ(recordRoundTrip(kElement, effective), effective);
  effective.rules = KXBPolicyRuleMap{{"a", "1"}, {"b", "2"}};
  EXPECT_EQ(recordRoundTrip(kElement, effective), effective);
}

}  // namespace
}  // namespace KXB
