// The message form of a performance monitor's history answer: what the writer writes the
// reader reads back, and an answer that is not whole reads as a failure with nothing kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBPerfMonHistoryCodec.h"

namespace KXB {
namespace {

// For n = 0 the value is -1e-300, which a fixed number of decimals would turn into zero. For the
// others the subtraction is lost in rounding and leaves values such as 0.30000000000000004 for n =
// 3, which need 17 significant digits. The second sample has a negative start, an end beyond 32
// bits and fourteen zeros.
KXBPerfMonBase::HistoricalValues sampleHistory() {
  std::array<double, 14> values{};
  for (std::size_t n = 0; n < values.size(); ++n) values[n] = 0.1 * static_cast<double>(n) - 1e-300;
  return {{KXBEID(0x10, 1), KXBPerfMonHistoricalValue(1000, 1120, values)},
          {KXBEID(0x10, 2), KXBPerfMonHistoricalValue(-5, 1234567890123, {})}};
}

// The answer passes through its text form between writing and reading, so the numbers have to
// survive as decimal text and not just inside one message object.
TEST(KXBPerfMonHistoryCodec, WhatIsWrittenReadsBackExactly) {
  KXBMessage answer("answer");
  std::unique_ptr<KXBMessageIterator> it(answer.getIterator());
  const KXBPerfMonBase::HistoricalValues written = sampleHistory();
  ASSERT_EQ(writePerfMonHistory(*it, written), 0);
  KXBMessage copy;
  ASSERT_EQ(copy.fromText(answer.toText()), 0);
  std::unique_ptr<KXBMessageIterator> in(copy.getIterator());
  KXBPerfMonBase::HistoricalValues read{{KXBEID(0x99, 9), {}}};  // replaced, not added to
  ASSERT_EQ(readPerfMonHistory(*in, read), 0);
  ASSERT_EQ(read.size(), written.size());
  for (const auto& [eid, sample] : written) {
    const KXBPerfMonHistoricalValue& got = read.at(eid);
    EXPECT_EQ(got.start, sample.start);
    EXPECT_EQ(got.end, sample.end);
    EXPECT_EQ(got.values, sample.values);  // bit for bit
  }
  // The length is the end less the start: 1120 - 1000 = 120.
  EXPECT_EQ(read.at(KXBEID(0x10, 1)).getIntervalLength(), 120);
}

TEST(KXBPerfMonHistoryCodec, AnAnswerThatIsNotWholeFails) {
  // One value short of the fourteen a sample needs. A row adds one more to make it complete, two
  // to exceed the count, or a single bad value so that the count is right and only the value can
  // be the cause.
  const std::string v13 = [] {
    std::string s;
    for (int n = 0; n < 13; ++n) s += "<v>1</v>";
    return s;
  }();
  // Leaves <sample> open after a valid id, start and end; each row appends its values and closes
  // it.
  const std::string head = "<sample><eid>" + KXBEID(0x10, 1).toString() + "</eid><start>0</start><end>120</end>";
  // A missing <history> is a failure, but an empty one is a good answer with no samples. "1x"
  // begins like a number, so the whole text of a value has to be consumed, and 1e999 is beyond the
  // largest double, about 1.8e308.
  const struct {
    const char* what;
    std::string text;
    int rc;
    std::size_t samples;
  } cases[] = {
      {"no history", "<answer><ok/></answer>", -1, 0},
      {"an empty history", "<answer><history/></answer>", 0, 0},
      {"thirteen values", "<answer><history>" + head + v13 + "</sample></history></answer>", -1, 0},
      {"fifteen values", "<answer><history>" + head + v13 + "<v>1</v><v>2</v></sample></history></answer>", -1, 0},
      {"a value that is no number", "<answer><history>" + head + v13 + "<v>1x</v></sample></history></answer>", -1, 0},
      // A number no column can hold: the whole answer is refused, not one row write later.
      {"nan", "<answer><history>" + head + v13 + "<v>nan</v></sample></history></answer>", -1, 0},
      {"inf", "<answer><history>" + head + "<v>inf</v>" + v13 + "</sample></history></answer>", -1, 0},
      {"-infinity", "<answer><history>" + head + v13 + "<v>-Infinity</v></sample></history></answer>", -1, 0},
      {"a value beyond a double", "<answer><history>" + head + v13 + "<v>1e999</v></sample></history></answer>", -1, 0},
      {"an id that is no id",
       "<answer><history><sample><eid>node</eid><start>0</start><end>1</end>" + v13 +
           "<v>1</v></sample></history></answer>",
       -1, 0},
      {"no end", "<answer><history><sample><eid>" + KXBEID(0x10, 1).toString() + "</eid><start>0</start>" + v13 +
                     "<v>1</v></sample></history></answer>",
       -1, 0},
      {"whole", "<answer><history>" + head + v13 + "<v>1</v></sample></history></answer>", 0, 1},
  };
  for (const auto& c : cases) {
    KXBMessage answer;
    // The text itself has to parse in each row, so a -1 below comes from the history reader and
    // not from malformed XML.
    ASSERT_EQ(answer.fromText(c.text), 0) << c.what;
    std::unique_ptr<KXBMessageIterator> it(answer.getIterator());
    KXBPerfMonBase::HistoricalValues read;
    EXPECT_EQ(readPerfMonHistory(*it, read), c.rc) << c.what;
    EXPECT_EQ(read.size(), c.samples) << c.what;
  }
}

}  // namespace
}  // namespace KXB
