// ASOperand: the right-hand side of a comparison: a value (copied, to be bound as a
// parameter) or another attribute (a join). Made implicitly from either, and from plain
// C++ numbers, texts and Guids, so that `attr == 10` and `a.Attr(0) == b.Attr(2)` both
// read naturally. An int becomes an ASInt, a long long an ASInt64, a text an ASVStr.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sqbind/ASAttribute.h"
#include "sqbind/ASValue.h"
#include "sqbind/Guid.h"

class ASOperand {
 public:
  ASOperand(const ASValue& value) : value_(value.Clone()) {}  // NOLINT: implicit by design
  ASOperand(const ASAttribute& attribute) : attribute_(attribute) {}  // NOLINT
  ASOperand(int value);                // NOLINT
  ASOperand(long long value);          // NOLINT
  ASOperand(double value);             // NOLINT
  ASOperand(std::string_view text);    // NOLINT
  ASOperand(const std::string& text) : ASOperand(std::string_view(text)) {}  // NOLINT
  ASOperand(const char* text) : ASOperand(std::string_view(text)) {}  // NOLINT
  ASOperand(const Guid& value);        // NOLINT

  // Exactly one of the two is set.
  const std::shared_ptr<const ASValue>& value() const noexcept { return value_; }
  const std::optional<ASAttribute>& attribute() const noexcept { return attribute_; }

 private:
  std::shared_ptr<const ASValue> value_;
  std::optional<ASAttribute> attribute_;
};
