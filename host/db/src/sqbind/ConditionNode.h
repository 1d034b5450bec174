// The tree behind ASComparison. Internal to the binding.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "sqbind/ASComparison.h"
#include "sqbind/ASFilter.h"
#include "sqbind/ASOperand.h"

struct ASComparison::Node {
  enum class Kind { Compare, InList, InSelect, And, Or, Not };

  Kind kind;
  const char* op = nullptr;               // Compare: "=", "<>", "<", ...
  std::optional<ASAttribute> left;        // Compare, InList, InSelect
  std::optional<ASOperand> right;         // Compare
  std::vector<std::shared_ptr<const ASValue>> list;  // InList
  std::shared_ptr<const ASFilter> select;  // InSelect
  std::shared_ptr<const Node> a, b;       // And, Or (a, b); Not (a)
};
