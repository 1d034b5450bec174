// ASGuid: NULL-aware BINARY(16) column value holding a Guid. Bound in place as binary
// data, so any byte pattern round-trips and no text form of the identifier ever
// reaches SQL.
#pragma once

#include "sqbind/ASValue.h"
#include "sqbind/Guid.h"

class ASGuid : public ASValue {
 public:
  ASGuid() = default;
  ASGuid(const Guid& value) noexcept : value_(value) { MarkSet(); }  // NOLINT: a Guid is a value

  ASGuid& operator=(const Guid& value) noexcept {
    Set(value);
    return *this;
  }
  void Set(const Guid& value) noexcept {
    value_ = value;
    MarkSet();
  }
  // The identifier; all zero when NULL.
  const Guid& Get() const noexcept { return value_; }

  std::unique_ptr<ASValue> Clone() const override { return std::make_unique<ASGuid>(*this); }
  void BindParam(st_mysql_bind& bind, sqbind_detail::BindSlot& slot) const override;
  void BindResult(st_mysql_bind& bind, sqbind_detail::BindSlot& slot) override;
  void TakeResult(const sqbind_detail::BindSlot& slot) override;

 protected:
  void Reset() noexcept override { value_ = Guid(); }

 private:
  Guid value_;
};
