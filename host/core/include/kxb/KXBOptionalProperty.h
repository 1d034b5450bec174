// KXBOptionalProperty<T>: a record field that knows whether its value was given (read
// from a message or configuration, or set by the code). An unspecified holder still
// holds a value of T, and reading never looks at the flag: get(), -> and the conversion
// return whatever is held. Callers that must tell a missing value from a given one test
// isSpecified() first. A database column written from an unspecified holder is NULL.
// Plain value: no locking; one thread at a time uses a given holder.
#pragma once

#include "kxb/KXBProperty.h"

namespace KXB {

template <typename T>
class KXBOptionalProperty : public KXBProperty<T> {
 public:
  KXBOptionalProperty() = default;  // default value, not specified
  KXBOptionalProperty(const T& value) : KXBProperty<T>(value), specified_(true) {}
  KXBOptionalProperty(T&& value) : KXBProperty<T>(std::move(value)), specified_(true) {}
  KXBOptionalProperty(const KXBOptionalProperty&) = default;
  KXBOptionalProperty(KXBOptionalProperty&&) = default;
  ~KXBOptionalProperty() = default;

  // Copies the value, then the flag: an unspecified source makes this one unspecified.
  KXBOptionalProperty& operator=(const KXBOptionalProperty&) = default;
  KXBOptionalProperty& operator=(KXBOptionalProperty&&) = default;

  // Both assign the value and mark it specified.
  KXBOptionalProperty& operator=(const T& value) {
    set(value);
    return *this;
  }
  KXBOptionalProperty& operator=(T&& value) {
    set(std::move(value));
    return *this;
  }
  void set(const T& value) {
    this->value_ = value;
    specified_ = true;
  }
  void set(T&& value) {
    this->value_ = std::move(value);
    specified_ = true;
  }

  // Sets the flag alone; the value is unchanged.
  void specify(bool specified) noexcept { specified_ = specified; }
  bool isSpecified() const noexcept { return specified_; }

  // The same flag, and the same value when specified: what an unspecified holder still
  // holds is no part of the record.
  bool sameAs(const KXBOptionalProperty& other) const {
    return specified_ == other.specified_ && (!specified_ || this->value_ == other.value_);
  }

 private:
  bool specified_ = false;
};

}  // namespace KXB
