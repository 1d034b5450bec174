// ASStr: NULL-aware fixed-length text (CHAR) column value; the server drops trailing blanks.
// See ASText for the interface.
#pragma once

#include "sqbind/ASText.h"

class ASStr : public ASText {
 public:
  using ASText::ASText;
  using ASText::operator=;
  std::unique_ptr<ASValue> Clone() const override { return std::make_unique<ASStr>(*this); }
};
