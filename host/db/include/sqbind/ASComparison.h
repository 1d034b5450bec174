// ASComparison: a condition of a query: a comparison made by ASAttribute, or a
// combination of conditions with &&, || and !. Immutable and cheap to copy (a shared
// tree); values inside were copied when the comparison was made.
#pragma once

#include <memory>

class ASComparison {
 public:
  struct Node;  // the tree; defined inside the library

  explicit ASComparison(std::shared_ptr<const Node> node) noexcept : node_(std::move(node)) {}

  friend ASComparison operator&&(const ASComparison& a, const ASComparison& b);
  friend ASComparison operator||(const ASComparison& a, const ASComparison& b);
  friend ASComparison operator!(const ASComparison& a);

  const Node& node() const noexcept { return *node_; }

 private:
  std::shared_ptr<const Node> node_;
};
