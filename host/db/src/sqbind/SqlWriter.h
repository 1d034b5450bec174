// SqlWriter: turns filters, conditions and attributes into SQL text and the ordered
// list of values to bind. Record objects become FROM sources under aliases t0, t1, ...;
// a sub-select opens a scope of its own and may name the records of the enclosing
// query (a correlated sub-select). Only schema constants (table and column names) and
// the writer's own keywords enter the text; every value becomes a '?'.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ConditionNode.h"
#include "sqbind/ASFilter.h"

namespace sqbind_detail {

class SqlWriter {
 public:
  std::string sql;
  std::vector<const ASValue*> params;

  // SELECT ... FROM ... [WHERE] [GROUP BY] [ORDER BY]. The projection is the filter's,
  // or every column of defaultRecord when the filter has none.
  void Select(const ASFilter& filter, const ASRecord* defaultRecord);
  // Opens a scope whose sources are the target first, then every other record the
  // condition and the extra attributes name. Returns nothing; use From() and Where().
  void OpenScope(const ASRecord& target, const std::vector<const ASAttribute*>& extra,
                 const std::optional<ASComparison>& condition);
  void CloseScope() { scopes_.pop_back(); }
  // "`T` t0, `U` t1": the sources of the innermost scope.
  void Sources();
  // " FROM " and the sources.
  void From() {
    sql += " FROM ";
    Sources();
  }
  void Where(const std::optional<ASComparison>& condition);
  void Attribute(const ASAttribute& attribute);
  void Condition(const ASComparison::Node& node);
  void Operand(const ASOperand& operand);
  const std::string& Alias(const ASRecord& record) const;

 private:
  using Scope = std::vector<std::pair<const ASRecord*, std::string>>;

  void AddSource(Scope& scope, const ASRecord* record);
  void CollectCondition(Scope& scope, const ASComparison::Node& node);

  std::vector<Scope> scopes_;
  int nextAlias_ = 0;
};

}  // namespace sqbind_detail
