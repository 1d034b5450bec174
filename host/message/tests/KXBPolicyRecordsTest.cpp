// The policy records' message layouts: each survives a trip through the text form with
// its specified marks (empty but specified maps included), and malformed fields fail
// the read without touching the target.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kxb/KXBEffectivePolicyAssignment.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBObjectToPolicyAssignment.h"
#include "kxb/KXBPolicy.h"

namespace KXB {
namespace {

constexpr int kElement = 1197;

template <class T>
T roundTrip(const T& value, std::string* text = nullptr) {
  KXBMessage written("answer");
  std::unique_ptr<KXBMessageIterator> out(written.getIterator());
  EXPECT_EQ(out->putObject(value, typename T::Writer(), kElement), 0);
  const std::string wire = written.toText();
  if (text) *text = wire;
  KXBMessage read;
  EXPECT_EQ(read.fromText(wire), 0) << wire;
  std::unique_ptr<KXBMessageIterator> in(read.getIterator());
  T back;
  EXPECT_EQ(in->getObject(back, typename T::Reader(), kElement), 0) << wire;
  return back;
}

template <class T>
int readFrom(const std::string& body, T& value) {
  KXBMessage message;
  EXPECT_EQ(message.fromText("<r><_1197>" + body + "</_1197></r>"), 0);
  std::unique_ptr<KXBMessageIterator> in(message.getIterator());
  return in->getObject(value, typename T::Reader(), kElement);
}

TEST(PolicyRecords, PolicyRoundTripsEveryFieldAndItsTypeMark) {
  KXBPolicy policy;
  policy.id = KXBGUID(0x12, 0x34);
  policy.name = "backups & more";
  policy.description = "<nightly>";
  policy.assignments = KXBPolicyAssignmentMap{{KXBGUID(1, 1), 0}, {KXBGUID(2, 2), 1}};
  policy.rules = KXBPolicyRuleMap{{"backup.time", "02:00"}, {"quota", ""}};
  std::string wire;
  EXPECT_EQ(roundTrip(policy, &wire), policy);
  EXPECT_NE(wire.find("309"), std::string::npos) << wire;
}

TEST(PolicyRecords, UnspecifiedAndEmptyFieldsKeepTheirMarks) {
  const KXBPolicy none;
  const KXBPolicy back = roundTrip(none);
  EXPECT_FALSE(back.id.isSpecified() || back.name.isSpecified() || back.description.isSpecified() ||
               back.assignments.isSpecified() || back.rules.isSpecified());

  KXBPolicy empty;
  empty.name = "";
  empty.assignments = KXBPolicyAssignmentMap{};
  empty.rules = KXBPolicyRuleMap{};
  EXPECT_EQ(roundTrip(empty), empty);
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
    policy.name = "kept";
    EXPECT_NE(readFrom(body, policy), 0);
    EXPECT_EQ(policy.name.get(), "kept");
  }
}

TEST(PolicyRecords, AssignmentRoundTripsAndNeedsItsPolicy) {
  const KXBObjectToPolicyAssignment assignment{KXBGUID(7, 8), 1};
  EXPECT_EQ(roundTrip(assignment), assignment);
  KXBObjectToPolicyAssignment read;
  EXPECT_EQ(readFrom("<_1010>00000000-0000-0007-0000-000000000008</_1010>", read), 0);
  EXPECT_EQ(read.flag, 0);
  EXPECT_NE(readFrom("<_2281>1</_2281>", read), 0);
}

TEST(PolicyRecords, EffectivePolicyRoundTripsWithEmptySpecifiedRules) {
  KXBEffectivePolicyAssignment effective;
  effective.object = KXBGUID(3, 4);
  effective.rules = KXBPolicyRuleMap{};
  EXPECT_EQ(roundTrip(effective), effective);
  effective.rules = KXBPolicyRuleMap{{"a", "1"}, {"b", "2"}};
  EXPECT_EQ(roundTrip(effective), effective);
}

}  // namespace
}  // namespace KXB
