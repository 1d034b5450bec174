// ASValue: base of the NULL-aware column values (ASInt, ASVStr, ASGuid, ...).
// A value is NULL until something is assigned; SetNull makes it NULL again. Besides
// NULL it remembers whether it was assigned since it was last read from or written to
// the database: ASSession::Update writes exactly the assigned columns.
// Plain value: no locking; one thread at a time uses a given value.
#pragma once

#include <memory>

struct st_mysql_bind;

namespace sqbind_detail {
struct BindSlot;
}

class ASValue {
 public:
  virtual ~ASValue() = default;

  bool IsNull() const noexcept { return null_; }
  bool IsNotNull() const noexcept { return !null_; }
  // Makes the value NULL and marks it assigned (so Update writes the NULL).
  void SetNull() noexcept {
    null_ = true;
    assigned_ = true;
    Reset();
  }
  // True when the value was set since it was last fetched, inserted or updated.
  bool IsAssigned() const noexcept { return assigned_; }

  virtual std::unique_ptr<ASValue> Clone() const = 0;

  // Binding hooks used by the statements of this library. BindParam points the bind
  // at this value (or at the slot) for one execution; the value must not change or
  // move until the statement has run. BindResult prepares a fetch into the slot or
  // straight into this value; TakeResult then copies the fetched column in.
  virtual void BindParam(st_mysql_bind& bind, sqbind_detail::BindSlot& slot) const = 0;
  virtual void BindResult(st_mysql_bind& bind, sqbind_detail::BindSlot& slot) = 0;
  virtual void TakeResult(const sqbind_detail::BindSlot& slot) = 0;

  // Forgets the assignment mark; called once a row was written or read.
  void ClearAssigned() noexcept { assigned_ = false; }

 protected:
  ASValue() = default;
  ASValue(const ASValue&) = default;
  ASValue& operator=(const ASValue&) = default;

  void MarkSet() noexcept {
    null_ = false;
    assigned_ = true;
  }
  // Puts the held data back to its default (0, empty) when the value becomes NULL,
  // so a NULL text reads as "" and a NULL number as 0.
  virtual void Reset() noexcept = 0;
  // Called by TakeResult implementations.
  void SetFetched(bool isNull) noexcept {
    null_ = isNull;
    assigned_ = false;
    if (isNull) Reset();
  }

 private:
  bool null_ = true;
  bool assigned_ = false;
};
