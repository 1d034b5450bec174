// ASInt: NULL-aware INT (32-bit) column value. See ASNumber for the interface.
#pragma once

#include "sqbind/ASNumber.h"

class ASInt : public ASNumber<int> {
 public:
  using ASNumber::ASNumber;
  using ASNumber::operator=;
  std::unique_ptr<ASValue> Clone() const override { return std::make_unique<ASInt>(*this); }
};
