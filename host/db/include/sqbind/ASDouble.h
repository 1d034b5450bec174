// ASDouble: NULL-aware DOUBLE column value. See ASNumber for the interface.
#pragma once

#include "sqbind/ASNumber.h"

class ASDouble : public ASNumber<double> {
 public:
  using ASNumber::ASNumber;
  using ASNumber::operator=;
  std::unique_ptr<ASValue> Clone() const override { return std::make_unique<ASDouble>(*this); }
};
