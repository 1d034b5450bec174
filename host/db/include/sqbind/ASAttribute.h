// ASAttribute: one column of one record object in a query, optionally under an
// aggregate (Sum, Average, Max, Min). Comparisons with values or other attributes give
// ASComparison conditions; every value becomes a bound parameter. Small and copyable;
// it refers to its record, which must outlive the statement that uses it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class ASRecord;
class ASComparison;
class ASFilter;
class ASOperand;
class ASValue;

class ASAttribute {
 public:
  enum class Aggregate { None, Sum, Average, Max, Min };

  ASAttribute(const ASRecord& record, std::size_t column) noexcept : record_(&record), column_(column) {}

  // Aggregates: a cursor that projects one groups its rows by every plain projected
  // attribute, and fetches the aggregate into the underlying column's value.
  static ASAttribute Sum(const ASAttribute& a) { return a.with(Aggregate::Sum); }
  static ASAttribute Average(const ASAttribute& a) { return a.with(Aggregate::Average); }
  static ASAttribute Max(const ASAttribute& a) { return a.with(Aggregate::Max); }
  static ASAttribute Min(const ASAttribute& a) { return a.with(Aggregate::Min); }

  const ASRecord& Record() const noexcept { return *record_; }
  std::size_t Column() const noexcept { return column_; }
  Aggregate Function() const noexcept { return aggregate_; }

  ASComparison operator==(const ASOperand& other) const;
  ASComparison operator!=(const ASOperand& other) const;
  ASComparison operator<(const ASOperand& other) const;
  ASComparison operator<=(const ASOperand& other) const;
  ASComparison operator>(const ASOperand& other) const;
  ASComparison operator>=(const ASOperand& other) const;

  // Membership in a list of values (any range of things an ASOperand can be made of:
  // numbers, texts, Guids, column values). An empty list matches nothing.
  template <typename Range>
  ASComparison In(const Range& values) const;
  // Membership in the rows of a sub-select (ASFilter::Select).
  ASComparison In(const ASFilter& select) const;
  ASComparison InValues(std::vector<std::shared_ptr<const ASValue>> values) const;

 private:
  ASAttribute with(Aggregate a) const {
    ASAttribute copy = *this;
    copy.aggregate_ = a;
    return copy;
  }

  const ASRecord* record_;
  std::size_t column_;
  Aggregate aggregate_ = Aggregate::None;
};

#include "sqbind/ASComparison.h"
#include "sqbind/ASOperand.h"

template <typename Range>
ASComparison ASAttribute::In(const Range& values) const {
  std::vector<std::shared_ptr<const ASValue>> list;
  for (const auto& v : values) list.push_back(ASOperand(v).value());
  return InValues(std::move(list));
}
