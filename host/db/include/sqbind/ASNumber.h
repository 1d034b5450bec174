// ASNumber<T>: the shared body of the numeric column values ASInt (int), ASInt64
// (long long) and ASDouble (double). The number is bound in place, without copies.
// Instantiated only for those three types (in ASNumber.cpp).
#pragma once

#include "sqbind/ASValue.h"

template <typename T>
class ASNumber : public ASValue {
 public:
  ASNumber() = default;
  ASNumber(T value) noexcept : value_(value) { MarkSet(); }  // NOLINT: a number is a value

  ASNumber& operator=(T value) noexcept {
    Set(value);
    return *this;
  }
  void Set(T value) noexcept {
    value_ = value;
    MarkSet();
  }
  // The number; 0 when NULL.
  T Get() const noexcept { return value_; }

  void BindParam(st_mysql_bind& bind, sqbind_detail::BindSlot& slot) const override;
  void BindResult(st_mysql_bind& bind, sqbind_detail::BindSlot& slot) override;
  void TakeResult(const sqbind_detail::BindSlot& slot) override;

 protected:
  void Reset() noexcept override { value_ = T(); }

 private:
  T value_ = T();
};

extern template class ASNumber<int>;
extern template class ASNumber<long long>;
extern template class ASNumber<double>;
