// Test helpers for a record's message layout (a type with nested Reader and Writer):
// recordRoundTrip writes a value as one element, sends it through the text form and reads
// it back; readRecordAt reads one element from its text. Both check the message steps with
// gtest expectations, so a broken layout shows where it broke.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

// value written as element, read back from the text form into start; the text goes to
// text if asked. A start other than T() shows that the reader replaces what it is handed,
// unspecified fields included.
template <class T>
T recordRoundTrip(int element, const T& value, std::string* text = nullptr, T start = T()) {
  KXBMessage written("answer");
  std::unique_ptr<KXBMessageIterator> out(written.getIterator());
  EXPECT_EQ(out->putObject(value, typename T::Writer(), element), 0);
  const std::string wire = written.toText();
  if (text) *text = wire;
  KXBMessage read;
  EXPECT_EQ(read.fromText(wire), 0) << wire;
  std::unique_ptr<KXBMessageIterator> in(read.getIterator());
  EXPECT_EQ(in->getObject(start, typename T::Reader(), element), 0) << wire;
  return start;
}

// Reads element, whose content is body, into value; the reader's result.
template <class T>
int readRecordAt(int element, const std::string& body, T& value) {
  const std::string tag = "_" + std::to_string(element);
  KXBMessage message;
  EXPECT_EQ(message.fromText("<r><" + tag + ">" + body + "</" + tag + "></r>"), 0);
  std::unique_ptr<KXBMessageIterator> in(message.getIterator());
  return in->getObject(value, typename T::Reader(), element);
}

}  // namespace KXB
