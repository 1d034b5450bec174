// ASText: the shared body of the text column values ASStr and ASVStr. Holds the
// characters as a std::string; any byte (quotes, backslashes, NUL) is kept, since the
// text always travels as a bound parameter with its length.
#pragma once

#include <string>
#include <string_view>

#include "sqbind/ASValue.h"

class ASText : public ASValue {
 public:
  ASText() = default;
  ASText(std::string_view text) : text_(text) { MarkSet(); }  // NOLINT: a text is a value
  ASText(const char* text) : ASText(std::string_view(text)) {}  // NOLINT

  ASText& operator=(std::string_view text) {
    Set(text);
    return *this;
  }
  ASText& operator=(const std::string& text) { return *this = std::string_view(text); }
  ASText& operator=(const char* text) { return *this = std::string_view(text); }
  void Set(std::string_view text) {
    text_.assign(text.data(), text.size());
    MarkSet();
  }
  // The text; "" when NULL.
  const std::string& Get() const noexcept { return text_; }
  const char* c_str() const noexcept { return text_.c_str(); }

  void BindParam(st_mysql_bind& bind, sqbind_detail::BindSlot& slot) const override;
  void BindResult(st_mysql_bind& bind, sqbind_detail::BindSlot& slot) override;
  void TakeResult(const sqbind_detail::BindSlot& slot) override;

 protected:
  void Reset() noexcept override { text_.clear(); }

 private:
  std::string text_;
};
