// ASInt64: NULL-aware BIGINT (64-bit) column value. See ASNumber for the interface.
#pragma once

#include "sqbind/ASNumber.h"

class ASInt64 : public ASNumber<long long> {
 public:
  using ASNumber::ASNumber;
  using ASNumber::operator=;
  std::unique_ptr<ASValue> Clone() const override { return std::make_unique<ASInt64>(*this); }
};
