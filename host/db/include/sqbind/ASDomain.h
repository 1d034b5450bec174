// ASDomain: the description of one table or view: its name, its columns in order (each
// a name and the accessor of the record member that holds it) and its key columns.
// One static domain per record class, built once and never changed, so it may be read
// from any thread. Table and column names are the schema's own constants: nothing from
// outside ever becomes an identifier.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

class ASRecord;
class ASValue;

struct ASColumn {
  const char* name;
  ASValue& (*access)(ASRecord&);
};

namespace sqbind_detail {
template <typename M>
struct MemberOf;
template <typename R, typename V>
struct MemberOf<V R::*> {
  using Record = R;
};
}  // namespace sqbind_detail

// ASColumnOf<&Record::member>("name"): the column held by that member.
template <auto Member>
ASColumn ASColumnOf(const char* name) {
  using Record = typename sqbind_detail::MemberOf<decltype(Member)>::Record;
  return ASColumn{name, [](ASRecord& r) -> ASValue& { return static_cast<Record&>(r).*Member; }};
}

class ASDomain {
 public:
  // key: positions of the key columns (primary key), used by ASSession's record
  // Update and Delete; empty for views.
  ASDomain(std::string table, std::initializer_list<ASColumn> columns,
           std::initializer_list<std::size_t> key = {});
  ASDomain(const ASDomain&) = delete;
  ASDomain& operator=(const ASDomain&) = delete;

  const std::string& Table() const noexcept { return table_; }
  // The table name quoted for SQL.
  const std::string& QuotedTable() const noexcept { return quotedTable_; }
  std::size_t Size() const noexcept { return columns_.size(); }
  const ASColumn& Column(std::size_t i) const { return columns_.at(i); }
  // The column name quoted for SQL.
  const std::string& QuotedColumn(std::size_t i) const { return quotedColumns_.at(i); }
  const std::vector<std::size_t>& Key() const noexcept { return key_; }
  bool IsKey(std::size_t column) const noexcept;

 private:
  std::string table_;
  std::string quotedTable_;
  std::vector<ASColumn> columns_;
  std::vector<std::string> quotedColumns_;
  std::vector<std::size_t> key_;
};
