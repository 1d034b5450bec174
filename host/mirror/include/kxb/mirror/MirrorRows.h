// MirrorRows: where an updater's rows go. Written now, one INSERT per row (a refresh of
// one environment), or gathered per table and written with multi-row INSERTs when
// flushed (a refresh of many environments in one transaction), every value bound.
//
// A flush writes the tables in the order their first rows came, so rows that refer to
// others (by foreign key) are written after them, as the one-by-one order has it. A
// table's statement names every column that one of its rows sets; a row that leaves one
// of them unset writes NULL there, which for these tables is what leaving it out gives
// (no column has a default; an AUTO_INCREMENT id takes its next value). Rows whose id the
// caller needs next are not for gathering: their ids come only with the flush.
//
// Throws AException on a database failure (at insert when written now, at flush when
// gathered). Not thread-safe: one refresh's object, inside its transaction.
#pragma once

#include <memory>
#include <vector>

#include "kxb/KXBRdbmsTran.h"
#include "sqbind/ASDomain.h"
#include "sqbind/ASInserter.h"
#include "sqbind/ASRecord.h"

namespace KXB {

class MirrorRows {
 public:
  // gather false: every insert is written at once.
  MirrorRows(const KXBRdbmsTran& tran, bool gather) noexcept : tran_(tran), gather_(gather) {}
  MirrorRows(const MirrorRows&) = delete;
  MirrorRows& operator=(const MirrorRows&) = delete;

  template <class Row>
  void insert(Row& row) {
    if (!gather_) {
      tran_->Insert(row);
      return;
    }
    tableOf<Row>().add(row);
  }
  // The transaction the rows go into.
  const KXBRdbmsTran& tran() const noexcept { return tran_; }
  // Writes every row gathered, table by table.
  void flush() {
    for (const auto& table : tables_) table->flush();
  }

 private:
  struct Table {
    virtual ~Table() = default;
    virtual const ASDomain& domain() const = 0;
    virtual void flush() = 0;
  };
  // The rows wait here until the flush: an inserter writes a full statement as soon as it
  // has one, which could put a table's rows before the rows they refer to.
  template <class Row>
  struct TableOf : Table {
    explicit TableOf(ASSession& session) : session(session) {}
    const ASDomain& domain() const override { return Row::domain(); }
    void flush() override {
      if (rows.empty()) return;
      Row values;  // the inserter copies each row's values from here
      // The columns some row sets, as a single-row insert names the columns its row sets:
      // fewer values to send, and the rest is NULL either way.
      std::vector<ASAttribute> columns;
      for (std::size_t i = 0; i < values.Size(); ++i)
        for (const Row& row : rows)
          if (row.Value(i).IsAssigned() || !row.Value(i).IsNull()) {
            columns.push_back(values.Attr(i));
            break;
          }
      ASInserter inserter(session, std::move(columns));
      for (const Row& row : rows) {
        values = row;
        inserter.Add();
      }
      inserter.Flush();
      rows.clear();
    }
    void add(const Row& row) { rows.push_back(row); }

    ASSession& session;
    std::vector<Row> rows;
  };

  template <class Row>
  TableOf<Row>& tableOf() {
    const ASDomain& domain = Row::domain();
    for (const auto& table : tables_)
      if (&table->domain() == &domain) return static_cast<TableOf<Row>&>(*table);
    tables_.push_back(std::make_unique<TableOf<Row>>(*tran_));
    return static_cast<TableOf<Row>&>(*tables_.back());
  }

  const KXBRdbmsTran& tran_;
  bool gather_;
  std::vector<std::unique_ptr<Table>> tables_;  // in the order of their first rows
};

}  // namespace KXB
