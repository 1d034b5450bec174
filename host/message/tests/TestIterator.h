// Test helpers: an iterator that exposes its position, and a log of the mark calls.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB::test {

// Exposes the node under the cursor so tests can tell "the same place" exactly, even
// among siblings with the same key.
class TestIterator : public KXBMessageIterator {
 public:
  using KXBMessageIterator::KXBMessageIterator;
  const void* position() const { return cursor(); }

  // Records the mark calls, in order, then does them.
  std::vector<std::string> calls;
  int setNSID(int ns) override {
    calls.push_back("setNSID " + std::to_string(ns));
    return KXBMessageIterator::setNSID(ns);
  }
  int setStrNSID(const std::string& uri) override {
    calls.push_back("setStrNSID " + uri);
    return KXBMessageIterator::setStrNSID(uri);
  }
  int setTypeID(int ns, int type) override {
    calls.push_back("setTypeID " + std::to_string(ns) + " " + std::to_string(type));
    return KXBMessageIterator::setTypeID(ns, type);
  }
  int setStrTypeID(const std::string& uri, const std::string& name) override {
    calls.push_back("setStrTypeID " + uri + " " + name);
    return KXBMessageIterator::setStrTypeID(uri, name);
  }
};

// A message parsed from its text form; fails the test on malformed text.
inline std::unique_ptr<KXBMessage> parsed(const std::string& text) {
  auto message = std::make_unique<KXBMessage>();
  if (message->fromText(text) != 0) throw std::runtime_error("bad fixture: " + text);
  return message;
}

}  // namespace KXB::test
