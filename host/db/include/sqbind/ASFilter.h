// ASFilter: what a cursor selects: the projection (optionally DISTINCT), the condition
// and the order. With an aggregate in the projection, rows are grouped by every plain
// projected attribute. The FROM list is never written by hand: it is every record
// object the filter names, each under an alias of its own, joined by the condition.
// A filter made by Select() is a sub-select for ASAttribute::In.
#pragma once

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "sqbind/ASAttribute.h"

class ASRecord;

class ASFilter {
 public:
  ASFilter() = default;

  // Replace the projection; every fetched column goes into its attribute's record.
  ASFilter& Project(std::initializer_list<ASAttribute> attributes);
  ASFilter& Project(const std::vector<ASAttribute>& attributes);
  // Every column of the record, in order.
  ASFilter& Project(const ASRecord& record);
  ASFilter& DistinctProject(std::initializer_list<ASAttribute> attributes);
  ASFilter& DistinctProject(const std::vector<ASAttribute>& attributes);
  // Replace the condition (call with a && b to combine).
  ASFilter& Where(const ASComparison& condition);
  // Append a sort key.
  ASFilter& OrderBy(const ASAttribute& attribute, bool descending = false);
  // A locking read (LOCK IN SHARE MODE): it reads the rows as last committed, not as the
  // transaction's snapshot, and keeps them from being changed or deleted by others until
  // the transaction ends. Only a cursor's own select; a sub-select does not lock.
  ASFilter& LockInShareMode();

  // A sub-select of one attribute, for ASAttribute::In.
  static ASFilter Select(const ASAttribute& attribute);

  const std::vector<ASAttribute>& Projection() const noexcept { return projection_; }
  bool Distinct() const noexcept { return distinct_; }
  const std::optional<ASComparison>& Condition() const noexcept { return where_; }
  const std::vector<std::pair<ASAttribute, bool>>& Order() const noexcept { return order_; }
  bool Locking() const noexcept { return lockShared_; }

 private:
  std::vector<ASAttribute> projection_;
  bool distinct_ = false;
  std::optional<ASComparison> where_;
  std::vector<std::pair<ASAttribute, bool>> order_;  // attribute, descending
  bool lockShared_ = false;
};
