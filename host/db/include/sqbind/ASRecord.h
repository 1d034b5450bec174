// ASRecord: base of the schema's record classes (one per table, schema/<Table>.h).
// A record holds one row's column values as members, in the column order of its
// domain. It is the unit of ASSession's Insert/Update/Delete and the place a cursor
// fetches into. Attributes made from a record refer to that very object: a query that
// names two records of one table (a self-join) names them through two objects, and a
// record must outlive every cursor, updater or deleter that refers to it.
// Plain value: one thread at a time.
#pragma once

#include <cstddef>

#include "sqbind/ASAttribute.h"
#include "sqbind/ASDomain.h"
#include "sqbind/ASValue.h"

class ASRecord {
 public:
  const ASDomain& Domain() const noexcept { return *domain_; }
  std::size_t Size() const noexcept { return domain_->Size(); }

  // The value of column i (0-based).
  ASValue& Value(std::size_t i) { return domain_->Column(i).access(*this); }
  const ASValue& Value(std::size_t i) const {
    return domain_->Column(i).access(const_cast<ASRecord&>(*this));
  }

  // The attribute of column i (0-based), or of the column held by a member.
  ASAttribute Attr(std::size_t i) const;
  ASAttribute Attr(const ASValue& member) const;

  // Marks every column unassigned (after a write or a fetch).
  void ClearAssigned();

 protected:
  explicit ASRecord(const ASDomain& domain) noexcept : domain_(&domain) {}
  ASRecord(const ASRecord&) = default;
  ASRecord& operator=(const ASRecord&) = default;
  ~ASRecord() = default;

 private:
  const ASDomain* domain_;
};
