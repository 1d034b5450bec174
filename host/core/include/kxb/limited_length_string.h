// limited_length_string<N, C>: a fixed array of N chars, the whole object: the string's
// characters and a terminating NUL, so at most N-1 characters. An empty string keeps a
// second flag in the byte after its terminator: 1 when an empty value was explicitly
// given (specified), 0 when not. A non-empty string is always specified.
// A longer string given to it is a failed check (KXB::abort); the first N-1 characters
// are kept.
// Plain value: no locking; one thread at a time uses a given string.
#pragma once

#include <cstring>
#include <string>

#include "kxb/Debug.h"

namespace KXB {

template <unsigned N, typename C>
class limited_length_string {
  static_assert(N >= 2, "room for the terminator and the specified flag");

 public:
  limited_length_string() noexcept = default;  // empty, not specified
  limited_length_string(const std::basic_string<C>& text) { assign(text); }

  limited_length_string& operator=(const std::basic_string<C>& text) {
    assign(text);
    return *this;
  }

  const C* c_str() const noexcept { return data_; }
  bool empty() const noexcept { return data_[0] == C(); }
  bool isSpecified() const noexcept { return data_[0] != C() || data_[1] == C(1); }

  // On an empty string, records whether it was given; a non-empty string is unchanged.
  void specify(bool specified) noexcept {
    if (empty()) data_[1] = specified ? C(1) : C();
  }

  // Unspecified sorts below specified; two specified strings compare as strcmp does.
  int compare(const limited_length_string& other) const noexcept {
    bool mine = isSpecified(), theirs = other.isSpecified();
    if (!mine || !theirs) return mine == theirs ? 0 : (mine ? 1 : -1);
    return std::strcmp(data_, other.data_);
  }
  // An unspecified string equals only a null pointer.
  int compare(const C* text) const noexcept {
    if (!isSpecified()) return text != nullptr ? -1 : 0;
    if (text == nullptr) return 1;
    return std::strcmp(data_, text);
  }

  friend bool operator==(const limited_length_string& a, const limited_length_string& b) noexcept {
    return a.compare(b) == 0;
  }
  friend bool operator!=(const limited_length_string& a, const limited_length_string& b) noexcept {
    return a.compare(b) != 0;
  }
  friend bool operator<(const limited_length_string& a, const limited_length_string& b) noexcept {
    return a.compare(b) < 0;
  }

 private:
  void assign(const std::basic_string<C>& text) {
    KXB_CHECK("KXBCore", text.size() + 1 <= N);
    std::size_t bytes = text.size() + 1 < N ? text.size() + 1 : N;
    std::memcpy(data_, text.c_str(), bytes * sizeof(C));
    data_[N - 1] = C();
    specify(true);
  }

  C data_[N] = {};
};

}  // namespace KXB
