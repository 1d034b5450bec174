// Error texts: table formats, fallback to the generic table, type-safe arguments.
#include <gtest/gtest.h>

#include "kxb/KXBAnswers.h"
#include "kxb/KXBErrors.h"
#include "kxb/KXBFormatArg.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorFunctionalPrototype.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBScalarPair.h"

namespace KXB {
namespace {

using ErrorEntry = scalarPair<KXBErrorTable>;
// The entry with code 0 closes the list; makeTable() keeps it, so two errors make a map of three.
const ErrorEntry kOwnErrors[] = {
    {10500, "Share '%s' is unreachable (%d tries)"},
    {10501, "Internal error"},
    {0, ""},
};

// A code is looked up in the operator's own table first and then in KXBErrors: 414 is found only
// in the second, and 9999 in neither, which gives null.
TEST(ErrorTable, ArrayWithClosingEntryFillsTheMapAndFallsBackToGenericCodes) {
  const KXBErrorTable table = makeTable(kOwnErrors);
  ASSERT_EQ(table.size(), 3u);
  ASSERT_EQ(table.count(0), 1u);
  EXPECT_STREQ(table.at(0), "");

  EXPECT_STREQ(findErrorFormat(table, 10501), "Internal error");
  EXPECT_STREQ(findErrorFormat(table, 414), KXBErrors.at(414));  // not in the table
  EXPECT_EQ(findErrorFormat(table, 9999), nullptr);
}

struct FormatCase {
  const char* name;
  int code;
  std::vector<std::string> textArgs;
  std::string expected;
};

// Code 1 shows how a generic text takes its argument: "disk full" follows after a colon, while an
// empty argument adds nothing, not even the colon. A code found in neither table, such as 777,
// still yields a text with its number.
TEST(ErrorTable, TextsFromTableAndArguments) {
  const KXBErrorTable table = makeTable(kOwnErrors);
  const FormatCase cases[] = {
      {"own format", 10501, {}, "Internal error"},
      {"generic with text", 1, {"disk full"}, "The operation failed: disk full"},
      {"no fresh text leaves the table's text alone", 1, {""}, "The operation failed"},
      {"generic without arguments", 424, {}, "The operation is not supported"},
      {"extra argument ignored", 424, {"x"}, "The operation is not supported"},
      {"missing argument prints nothing", 400, {}, "Invalid request"},
      {"number conversion given a text", 10500, {"s1", "3"}, "Share 's1' is unreachable (3 tries)"},
      {"unknown code", 777, {"x"}, "Error 777"},
  };
  for (const FormatCase& c : cases) {
    std::vector<KXBFormatArg> args(c.textArgs.begin(), c.textArgs.end());
    EXPECT_EQ(formatTableError(table, c.code, args), c.expected) << c.name;
  }
}

TEST(FormatArgs, ConversionsNeverReadWhatWasNotPassed) {
  const KXBFormatArg args[] = {KXBFormatArg(42), KXBFormatArg("text"), KXBFormatArg(2.5), KXBFormatArg(7u)};
  // Four arguments meet five conversions: 42 is padded with zeros to five places, "text" with
  // blanks to six, and the last %s finds nothing left and prints nothing. The closing %% takes no
  // argument.
  EXPECT_EQ(formatWithArgs("%05d|%-6s|%.1f|%x|%s|%%", args), "00042|text  |2.5|7||%");
  EXPECT_EQ(formatWithArgs("%n%s", std::span(args, 2)), "42");  // %n consumes nothing, writes nothing
  // The blank between the two conversions is kept although the second has no argument.
  EXPECT_EQ(formatWithArgs("%s %s", std::span(args, 1)), "42 ");
  EXPECT_EQ(formatWithArgs("tail %", {}), "tail %");
  // With printf, an int passed for %ld is undefined behaviour; here the int 42 prints as 42.
  EXPECT_EQ(formatWithArgs("%ld/%llu", std::span(args, 1)), "42/");
}

// Writes answers with the helpers the operators use and reads them back with inspectAnswer(), so
// the two sides cannot drift apart unnoticed.
TEST(Answers, OkAndErrorElementsAreWhatClientsRead) {
  KXBMessage ok(kAnswerRootName);
  KXBMessageIterator okIt(ok);
  KXBOperatorFunctionalPrototype::addOk(&okIt);
  EXPECT_EQ(inspectAnswer(ok).kind, KXBAnswerStatus::Kind::Ok);

  KXBMessage error(kAnswerRootName);
  KXBMessageIterator errorIt(error);
  KXBOperatorFunctionalPrototype::saddError(&errorIt, KXBErrors, 400, "eid is absent");
  const KXBAnswerStatus status = inspectAnswer(error);
  EXPECT_EQ(status.kind, KXBAnswerStatus::Kind::Error);
  EXPECT_EQ(status.code, 400);
  EXPECT_EQ(status.text, "Invalid request: eid is absent");
  EXPECT_TRUE(errorIt.atRoot());  // the cursor stays on the answer element

  KXBMessage result(kAnswerRootName);
  KXBMessageIterator resultIt(result);
  resultIt.putValue("v", 1018);
  // Element 1018 is neither ok nor error, so the answer counts as a plain result.
  EXPECT_EQ(inspectAnswer(result).kind, KXBAnswerStatus::Kind::Result);
}

}  // namespace
}  // namespace KXB
