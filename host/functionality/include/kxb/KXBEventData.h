// KXBEventData: base of the host's event records. An event message holds its events in
// the list element kEventListElement; each event is a child with the event type's tag,
// marked with the concrete record's type name, and read through the record's parser
// registry (KXBReaderDerived). Records are plain values once read: deliveries pass them by
// const reference.
#pragma once

namespace KXB {

// The list element of an event message.
inline constexpr int kEventListElement = 1307;

class KXBEventData {
 public:
  // The tag of an event record's element in the list.
  static const int eventTag;

  KXBEventData() = default;
  KXBEventData(const KXBEventData&) = default;
  KXBEventData& operator=(const KXBEventData&) = default;
  virtual ~KXBEventData() = default;
};

}  // namespace KXB
