// KXBProperty<T>: a field of a data record; holds one value of T and nothing else, so
// the holder's address is the value's address.
// Plain value: no locking; one thread at a time uses a given holder.
#pragma once

#include <utility>

namespace KXB {

template <typename T>
class KXBProperty {
 public:
  KXBProperty() = default;
  KXBProperty(const T& value) : value_(value) {}
  KXBProperty(T&& value) : value_(std::move(value)) {}
  KXBProperty(const KXBProperty&) = default;
  KXBProperty(KXBProperty&&) = default;
  ~KXBProperty() = default;

  KXBProperty& operator=(const KXBProperty&) = default;
  KXBProperty& operator=(KXBProperty&&) = default;

  T& get() noexcept { return value_; }
  const T& get() const noexcept { return value_; }
  T* operator->() noexcept { return &value_; }
  const T* operator->() const noexcept { return &value_; }
  operator const T&() const noexcept { return value_; }

  void set(const T& value) { value_ = value; }
  void set(T&& value) { value_ = std::move(value); }

 protected:
  T value_{};
};

}  // namespace KXB
