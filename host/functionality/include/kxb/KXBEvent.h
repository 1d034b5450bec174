// KXBEvent: a logged event: where it was logged (the text it is made from, "agent" for the
// host's agent) and the event record it carries, of any registered KXBEventData type.
// Read with Reader at its element (tag eventTag, the record as its child with
// KXBEventData::eventTag). A fresh KXBEvent is made for every event element, so no field
// of an earlier event survives into the next.
#pragma once

#include <memory>
#include <string>

#include "kxb/KXBEventData.h"

namespace KXB {

class KXBMessageIterator;

class KXBEvent {
 public:
  static const int eventTag;

  struct Reader {
    // Reads the record child; -1 when there is none or its type has no parser.
    int operator()(const KXBMessageIterator& it, KXBEvent& event) const;
  };

  explicit KXBEvent(std::string source) : source(std::move(source)) {}

  std::string source;
  std::shared_ptr<const KXBEventData> data;  // null until read
};

}  // namespace KXB
