// Declarations shared by the message iterator and the element reader and writer
// templates: element keys, reader flags, the component name of failed checks, and
// forward declarations of the templates.
#pragma once

#include <string>

// Failed checks in the templates name the deliverable that compiled them. A deliverable
// sets its name with a compile definition, e.g. KXB_COMPONENT="MNRelay".
#ifdef KXB_COMPONENT
#define KXB_MESSAGE_COMPONENT KXB_COMPONENT
#else
#define KXB_MESSAGE_COMPONENT "KXBMessage"
#endif

namespace KXB {

class KXBMessage;
class KXBMessageIterator;

// 0 marks an optional element, any other value a required one.
using KXBReaderFlags = int;
inline constexpr KXBReaderFlags KXBReaderOptional = 0;
inline constexpr KXBReaderFlags KXBReaderRequired = 1;

// The empty key (0, "") means the current element.
inline bool isIdEmpty(int id) noexcept {
  static constexpr int emptyId = 0;
  return id == emptyId;
}
inline bool isIdEmpty(const std::string& id) noexcept {
  return id.empty();
}

template <class T>
struct KXBValueTraits;
template <class IdT, class Reader>
class KXBReaderIDT;
template <class IdT, class Writer, class NamespaceT>
class KXBWriterIDT;

}  // namespace KXB
