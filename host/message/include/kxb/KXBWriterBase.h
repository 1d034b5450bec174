// KXBWriterBase: the type information every writer answers, and its defaults. A writer
// hides these statics with its own to mark its element: getNSID (numeric namespace,
// 0 = none), getStrNSID (namespace URI, "" = none), getTypeID (numeric type; only values
// above 100 are written) and getStrTypeID (type name, "" = none). The default type 50 is
// therefore never written.
#pragma once

namespace KXB {

struct KXBWriterBase {
  static int getNSID() noexcept { return 0; }
  static const char* getStrNSID() noexcept { return ""; }
  static int getTypeID() noexcept { return 50; }
  static const char* getStrTypeID() noexcept { return ""; }
};

// The empty base of the by-key writers: the writer's empty key.
template <class IdT>
struct KXBWriterBaseT : KXBWriterBase {
  static IdT getEmptyID() {
    static const IdT emptyId{};
    return emptyId;
  }
};

}  // namespace KXB
