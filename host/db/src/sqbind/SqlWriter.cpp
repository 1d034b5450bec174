/*
 * Writes SQL in two passes over the same condition tree. The first collects the records it names
 * into a scope and gives each an alias; the second writes the text, looking the aliases up and
 * adding a value to params for each question mark. A sub-select goes through Select again with its
 * own scope on top of the stack. Sources must therefore be collected before an attribute is
 * written, and params must keep the order of the text.
 */
#include "SqlWriter.h"

#include <algorithm>

#include "sqbind/AException.h"
#include "sqbind/ASRecord.h"

namespace sqbind_detail {

namespace {

// Includes the opening parenthesis; Attribute adds the closing one.
const char* aggregateName(ASAttribute::Aggregate a) {
  switch (a) {
    case ASAttribute::Aggregate::Sum: return "SUM(";
    case ASAttribute::Aggregate::Average: return "AVG(";
    case ASAttribute::Aggregate::Max: return "MAX(";
    case ASAttribute::Aggregate::Min: return "MIN(";
    case ASAttribute::Aggregate::None: break;
  }
  return "";
}

}  // namespace

// Records are told apart by address, not by table, so two record objects of one table become two
// sources, `T` t0 and `T` t1, which makes a self-join possible.
void SqlWriter::AddSource(Scope& scope, const ASRecord* record) {
  for (const auto& [r, alias] : scope)
    if (r == record) return;
  // Records of enclosing scopes stay theirs: naming one inside a sub-select correlates.
  for (const Scope& s : scopes_)
    for (const auto& [r, alias] : s)
      if (r == record && &s != &scope) return;
  // The counter never goes back, so an alias is unique in the whole statement and an inner one
  // cannot hide an outer one.
  scope.emplace_back(record, "t" + std::to_string(nextAlias_++));
}

// Must visit the same attributes that Condition writes later, except those inside a sub-select, or
// Alias will throw for the one left out.
void SqlWriter::CollectCondition(Scope& scope, const ASComparison::Node& node) {
  using Kind = ASComparison::Node::Kind;
  switch (node.kind) {
    case Kind::Compare:
      AddSource(scope, &node.left->Record());
      if (node.right->attribute()) AddSource(scope, &node.right->attribute()->Record());
      break;
    case Kind::InList:
    case Kind::InSelect:  // the sub-select's own records are its sources, not ours
      AddSource(scope, &node.left->Record());
      break;
    case Kind::And:
    case Kind::Or:
      CollectCondition(scope, *node.a);
      CollectCondition(scope, *node.b);
      break;
    case Kind::Not:
      CollectCondition(scope, *node.a);
      break;
  }
}

// Searches from the innermost scope outwards, so a record that is a source of both the sub-select
// and the outer query gets the inner alias.
const std::string& SqlWriter::Alias(const ASRecord& record) const {
  for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
    for (const auto& [r, alias] : *s)
      if (r == &record) return alias;
  throw AException("sqbind: a record named in a statement is not among its sources");
}

void SqlWriter::Attribute(const ASAttribute& attribute) {
  const bool aggregate = attribute.Function() != ASAttribute::Aggregate::None;
  if (aggregate) sql += aggregateName(attribute.Function());
  sql += Alias(attribute.Record());
  sql += '.';
  sql += attribute.Record().Domain().QuotedColumn(attribute.Column());
  if (aggregate) sql += ')';
}

void SqlWriter::Operand(const ASOperand& operand) {
  if (operand.attribute()) {
    Attribute(*operand.attribute());
  } else {
    sql += '?';
    // Stores a bare pointer: the operand's value must live until the statement has run.
    params.push_back(operand.value().get());
  }
}

void SqlWriter::Condition(const ASComparison::Node& node) {
  using Kind = ASComparison::Node::Kind;
  switch (node.kind) {
    case Kind::Compare:
      Attribute(*node.left);
      sql += ' ';
      sql += node.op;
      sql += ' ';
      Operand(*node.right);
      break;
    case Kind::InList:
      // SQL has no empty IN list. A false condition stands in for it, so nothing matches, and NOT
      // around it matches everything.
      if (node.list.empty()) {
        sql += "0 = 1";
        break;
      }
      Attribute(*node.left);
      sql += " IN (";
      for (std::size_t i = 0; i < node.list.size(); ++i) {
        if (i) sql += ", ";
        sql += '?';
        params.push_back(node.list[i].get());
      }
      sql += ')';
      break;
    case Kind::InSelect:
      Attribute(*node.left);
      sql += " IN (";
      // No default record is given, so a sub-select without a projection is refused.
      Select(*node.select, nullptr);
      sql += ')';
      break;
    case Kind::And:
    case Kind::Or:
      // The parentheses keep the grouping of the tree: without them (a OR b) AND c would be read
      // as a OR (b AND c).
      sql += '(';
      Condition(*node.a);
      sql += node.kind == Kind::And ? " AND " : " OR ";
      Condition(*node.b);
      sql += ')';
      break;
    case Kind::Not:
      sql += "NOT (";
      Condition(*node.a);
      sql += ')';
      break;
  }
}

void SqlWriter::Sources() {
  const Scope& scope = scopes_.back();
  for (std::size_t i = 0; i < scope.size(); ++i) {
    if (i) sql += ", ";
    sql += scope[i].first->Domain().QuotedTable();
    sql += ' ';
    sql += scope[i].second;
  }
}

void SqlWriter::Where(const std::optional<ASComparison>& condition) {
  if (!condition) return;
  sql += " WHERE ";
  Condition(condition->node());
}

void SqlWriter::OpenScope(const ASRecord& target, const std::vector<const ASAttribute*>& extra,
                          const std::optional<ASComparison>& condition) {
  scopes_.emplace_back();
  Scope& scope = scopes_.back();
  // The target is added directly, so it comes first and is a source of this scope even if an
  // enclosing one holds it.
  scope.emplace_back(&target, "t" + std::to_string(nextAlias_++));
  for (const ASAttribute* a : extra) AddSource(scope, &a->Record());
  if (condition) CollectCondition(scope, condition->node());
}

void SqlWriter::Select(const ASFilter& filter, const ASRecord* defaultRecord) {
  // Owns the default columns that projection may point to, so it must last as long as that pointer
  // is used.
  std::vector<ASAttribute> all;
  const std::vector<ASAttribute>* projection = &filter.Projection();
  if (projection->empty()) {
    if (!defaultRecord) throw AException("sqbind: a select without a projection");
    for (std::size_t i = 0; i < defaultRecord->Size(); ++i) all.push_back(defaultRecord->Attr(i));
    projection = &all;
  }

  scopes_.emplace_back();
  // This reference is good only until text is written: a nested Select grows scopes_ and may move
  // its elements.
  Scope& scope = scopes_.back();
  for (const ASAttribute& a : *projection) {
    // A projected record is always a source of this select, even when an enclosing
    // select names the same object.
    if (std::none_of(scope.begin(), scope.end(), [&](const auto& s) { return s.first == &a.Record(); }))
      scope.emplace_back(&a.Record(), "t" + std::to_string(nextAlias_++));
  }
  if (filter.Condition()) CollectCondition(scope, filter.Condition()->node());
  for (const auto& [a, desc] : filter.Order()) AddSource(scope, &a.Record());

  sql += filter.Distinct() ? "SELECT DISTINCT " : "SELECT ";
  bool aggregated = false;
  for (std::size_t i = 0; i < projection->size(); ++i) {
    if (i) sql += ", ";
    Attribute((*projection)[i]);
    aggregated |= (*projection)[i].Function() != ASAttribute::Aggregate::None;
  }
  From();
  Where(filter.Condition());
  // When columns and aggregates are mixed, the plain columns form the groups: t0.a with SUM(t0.b)
  // gives GROUP BY t0.a. With aggregates alone there is no GROUP BY and the result is one row.
  if (aggregated) {
    bool first = true;
    for (const ASAttribute& a : *projection) {
      if (a.Function() != ASAttribute::Aggregate::None) continue;
      sql += first ? " GROUP BY " : ", ";
      first = false;
      Attribute(a);
    }
  }
  for (std::size_t i = 0; i < filter.Order().size(); ++i) {
    sql += i ? ", " : " ORDER BY ";
    Attribute(filter.Order()[i].first);
    if (filter.Order()[i].second) sql += " DESC";
  }
  // Written only for the outermost select; a locking filter used as a sub-select adds nothing.
  if (filter.Locking() && scopes_.size() == 1) sql += " LOCK IN SHARE MODE";
  scopes_.pop_back();
}

}  // namespace sqbind_detail
