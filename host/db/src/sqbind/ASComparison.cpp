// Building conditions: comparisons of attributes, and their combinations.
#include "ConditionNode.h"
#include "sqbind/ASFilter.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASDouble.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASVStr.h"

using Node = ASComparison::Node;

// Each literal is wrapped in the value class of its C++ type. The shared pointer lets an operand
// be copied into condition nodes without cloning the value.
ASOperand::ASOperand(int value) : value_(std::make_shared<ASInt>(value)) {}
ASOperand::ASOperand(long long value) : value_(std::make_shared<ASInt64>(value)) {}
ASOperand::ASOperand(double value) : value_(std::make_shared<ASDouble>(value)) {}
ASOperand::ASOperand(std::string_view text) : value_(std::make_shared<ASVStr>(text)) {}
ASOperand::ASOperand(const Guid& value) : value_(std::make_shared<ASGuid>(value)) {}

namespace {

// Builds the leaf of a condition tree. For an attribute compared as >= 5, the node has kind
// Compare, op ">=", the attribute on the left and an ASInt of 5 on the right. The op pointer is
// stored as given, so callers must pass a string that outlives the node; the operators below pass
// literals.
ASComparison compare(const ASAttribute& left, const char* op, const ASOperand& right) {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::Compare;
  node->op = op;
  node->left = left;
  node->right = right;
  return ASComparison(std::move(node));
}

}  // namespace

ASComparison ASAttribute::operator==(const ASOperand& o) const { return compare(*this, "=", o); }
// The operator is kept in its SQL spelling, so the C++ != becomes <>.
ASComparison ASAttribute::operator!=(const ASOperand& o) const { return compare(*this, "<>", o); }
ASComparison ASAttribute::operator<(const ASOperand& o) const { return compare(*this, "<", o); }
ASComparison ASAttribute::operator<=(const ASOperand& o) const { return compare(*this, "<=", o); }
ASComparison ASAttribute::operator>(const ASOperand& o) const { return compare(*this, ">", o); }
ASComparison ASAttribute::operator>=(const ASOperand& o) const { return compare(*this, ">=", o); }

// The list is moved into the node, which then shares ownership of the values. An empty list is
// accepted and stored as it is.
ASComparison ASAttribute::InValues(std::vector<std::shared_ptr<const ASValue>> values) const {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::InList;
  node->left = *this;
  node->list = std::move(values);
  return ASComparison(std::move(node));
}

ASComparison ASAttribute::In(const ASFilter& select) const {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::InSelect;
  node->left = *this;
  // The node keeps its own copy of the filter, so the caller may change or drop the original once
  // the condition is built.
  node->select = std::make_shared<const ASFilter>(select);
  return ASComparison(std::move(node));
}

// The new node shares the operands' nodes instead of copying them, so a condition can be reused in
// several others. Chaining a && b && c nests as And(And(a, b), c). Being an overload, it does not
// short-circuit: both sides are always built.
ASComparison operator&&(const ASComparison& a, const ASComparison& b) {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::And;
  node->a = a.node_;
  node->b = b.node_;
  return ASComparison(std::move(node));
}

// Because C++ binds && tighter than ||, a || b && c becomes Or(a, And(b, c)); the grouping lives
// in the tree, not in any text.
ASComparison operator||(const ASComparison& a, const ASComparison& b) {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::Or;
  node->a = a.node_;
  node->b = b.node_;
  return ASComparison(std::move(node));
}

// Not is unary: only side a is set, so code walking the tree must check the kind before reading b.
ASComparison operator!(const ASComparison& a) {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::Not;
  node->a = a.node_;
  return ASComparison(std::move(node));
}
