// KXBVocMap: a read-only view of one vocabulary message, and KXBVocIterator, a cursor over
// the parameters of one category or over the entries of one named parameter.
//
// A vocabulary in the text form (categories and top-level parameters, each keyed by its
// "id" attribute; what a parameter holds is up to the category that lists it):
//
//   <vocabulary>
//     <category id="states">
//       <parameter id="6"><_1026>running</_1026></parameter>
//     </category>
//     <parameter id="hardware_node_info"><platform>Linux</platform><architecture>x86_64</architecture></parameter>
//   </vocabulary>
//
// A category id is unique; a top-level parameter id may repeat (one entry per repetition).
//
// Lifetime: a map and every iterator it hands out share the message (a shared handle), so
// an iterator stays valid after the map, or the cache that handed the map out, has moved on.
// Thread-safety: the message is never written after it is read, so any number of threads
// may read one map and its message at once; one iterator belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kxb/KXBMessageIteratorDecl.h"

namespace KXB {

class KXBVocIterator;
using KXBVocMapIterator = KXBVocIterator;

class KXBVocMap {
 public:
  // Reads and checks a vocabulary text. Null, with the last-error text saying what is
  // wrong, for text that is not a message, a category or parameter without id, or a
  // category id given twice.
  static std::shared_ptr<const KXBVocMap> fromText(const std::string& text);
  // Over a message already read; the same checks as fromText.
  static std::shared_ptr<const KXBVocMap> fromMessage(std::shared_ptr<const KXBMessage> message);

  KXBVocMap(const KXBVocMap&) = delete;
  KXBVocMap& operator=(const KXBVocMap&) = delete;

  // The parameters of a category, positioned on the first one (if any). Null when the
  // vocabulary has no category with that id.
  std::unique_ptr<KXBVocIterator> readCategory(const std::string& category) const;
  // The entries of a top-level parameter, positioned on the first. Null when there is none.
  std::unique_ptr<KXBVocIterator> readParameter(const std::string& parameter) const;

  const KXBMessage& message() const { return *message_; }

 private:
  explicit KXBVocMap(std::shared_ptr<const KXBMessage> message) : message_(std::move(message)) {}

  std::shared_ptr<const KXBMessage> message_;
};

// A cursor over the parameter elements below one element of a vocabulary; made with a
// parameter id it stops only on parameters with that id.
class KXBVocIterator {
 public:
  KXBVocIterator(std::shared_ptr<const KXBMessage> message, const KXBMessageIterator& parent,
                 std::string onlyID);
  KXBVocIterator(const KXBVocIterator&) = delete;
  KXBVocIterator& operator=(const KXBVocIterator&) = delete;

  // To the first parameter / the next one: 0 when positioned on a parameter, nonzero at
  // the end (the cursor then stays where it was).
  int firstParameter();
  int nextParameter();
  // The current parameter's id. 0 on success.
  int getID(std::string& id) const;
  // Values of the current parameter's children (as the message iterator reads them);
  // nonzero when the iterator stands on no parameter.
  int getValue(std::string& value, int id) const { return positioned_ ? cursor_.getValue(value, id) : -1; }
  int getValue(std::string& value, const std::string& name) const {
    return positioned_ ? cursor_.getValue(value, name) : -1;
  }
  int getValueInt(std::int32_t& value, const std::string& name) const {
    return positioned_ ? cursor_.getValueInt(value, name) : -1;
  }
  int getValueInt64(std::int64_t& value, const std::string& name) const {
    return positioned_ ? cursor_.getValueInt64(value, name) : -1;
  }

 private:
  // Moves forward from at (inclusive) to a parameter this iterator stops on.
  int settle(KXBMessageIterator& at) const;

  std::shared_ptr<const KXBMessage> message_;  // keeps the cursors' tree alive
  KXBMessageIterator parent_;                  // on the category (or the root)
  KXBMessageIterator cursor_;                  // on the current parameter once positioned_
  bool positioned_ = false;
  std::string onlyID_;                         // empty: every parameter
};

}  // namespace KXB
