// KXG::KXGQoSValidation: the verdict on one QoS value of a container configuration, as
// validateQoSes gives it: the QoS name, a code (0 valid, kUnknown, kOutOfRange) and a text.
// Message form (Writer, under the element the caller names): children "name", "code",
// "text".
// Plain value: no locking.
#pragma once

#include <string>

#include "kxb/KXBMessageFwd.h"
#include "kxb/KXBWriterBase.h"

namespace KXG {

struct KXGQoSValidation {
  static constexpr int kValid = 0;
  static constexpr int kUnknown = 1;     // the vocabulary names no such QoS
  static constexpr int kOutOfRange = 2;  // the value lies outside the vocabulary's bounds

  struct Writer : KXB::KXBWriterBase {
    int operator()(KXB::KXBMessageIterator& it, const KXGQoSValidation& validation) const;
  };

  std::string name;
  int code = kValid;
  std::string text;  // empty when valid
};

}  // namespace KXG
