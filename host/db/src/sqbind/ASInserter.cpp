/*
 * Batches rows into multi-row INSERT statements. Add copies the current values of the column
 * records and writes once a full batch is pending; Flush writes the remainder. The destructor
 * writes nothing, so Flush must follow the last Add.
 */
#include "sqbind/ASInserter.h"

#include <algorithm>
#include <bit>
#include <string>

#include "sqbind/AException.h"
#include "sqbind/ASDomain.h"
#include "sqbind/ASExecuteList.h"
#include "sqbind/ASRecord.h"
#include "sqbind/ASSession.h"
#include "sqbind/ASValue.h"

namespace {

// The server takes at most 65,535 parameters in one statement; a few hundred rows
// already make a round trip's cost vanish beside the rows' own.
constexpr std::size_t kMaxRows = 256;
constexpr std::size_t kMaxParams = 65535;

}  // namespace

ASInserter::ASInserter(ASSession& session, std::vector<ASAttribute> columns)
    : session_(session), columns_(std::move(columns)) {
  if (columns_.empty()) throw AException("sqbind: an insert of no columns");
  // Tables are compared by the address of their domain, which relies on each table having a single
  // domain object.
  for (const ASAttribute& column : columns_)
    if (&column.Record().Domain() != &columns_.front().Record().Domain() ||
        column.Function() != ASAttribute::Aggregate::None)
      throw AException("sqbind: an insert's columns must be plain columns of one table");
  // Rounded down to a power of two: 300 columns allow 65535 / 300 = 218 rows, so 128 are used.
  // Flush writes powers of two as well, which keeps the number of different SQL texts small.
  rowsPerStatement_ = std::bit_floor(std::min(kMaxRows, kMaxParams / columns_.size()));
}

ASInserter::~ASInserter() = default;

void ASInserter::Add() {
  // Values are cloned, so the caller can refill the same records for the next row. They lie row
  // after row in column order.
  for (const ASAttribute& column : columns_) pending_.push_back(column.Record().Value(column.Column()).Clone());
  if (pending_.size() >= rowsPerStatement_ * columns_.size()) Write(rowsPerStatement_);
}

void ASInserter::Flush() {
  // What is left is below a full statement: the halves of it, largest first.
  for (std::size_t rows = pending_.size() / columns_.size(); rows > 0; rows = pending_.size() / columns_.size())
    Write(std::bit_floor(rows));
}

// Writes the oldest rows; the caller must ensure that at least this many are pending.
void ASInserter::Write(std::size_t rows) {
  const ASDomain& domain = columns_.front().Record().Domain();
  std::string row = "(";
  std::string sql = "INSERT INTO " + domain.QuotedTable() + " (";
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    sql += (i ? ", " : "") + domain.QuotedColumn(columns_[i].Column());
    row += i ? ", ?" : "?";
  }
  row += ')';
  sql += ") VALUES ";
  for (std::size_t r = 0; r < rows; ++r) sql += (r ? ", " : "") + row;
  const std::size_t count = rows * columns_.size();
  std::vector<const ASValue*> params;
  params.reserve(count);
  for (std::size_t i = 0; i < count; ++i) params.push_back(pending_[i].get());
  ASExecuteList(session_, sql, params);
  // The parameters point into pending_, so the rows are removed only after the statement has run;
  // if it throws, they stay pending.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
}
