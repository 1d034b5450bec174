// ASVStr: NULL-aware variable-length text (VARCHAR, TEXT) column value.
// See ASText for the interface.
#pragma once

#include "sqbind/ASText.h"

class ASVStr : public ASText {
 public:
  using ASText::ASText;
  using ASText::operator=;
  std::unique_ptr<ASValue> Clone() const override { return std::make_unique<ASVStr>(*this); }
};
