// MirrorTable<Row, Object>: the columns of one mirror table bound to the values of the
// object the table mirrors (a configuration or a device), listed once and used both by the
// updater that writes the rows and by the loader that reads them back. Which columns are
// written, which are read, and how a value becomes a column and back are said here, so
// the two sides cannot drift apart.
//
// A column may be written only (the loader leaves the object's value as it was: a value
// of a running environment, or one the loader never took back) or read only (no updater
// sets it, so it reads NULL unless something else wrote it). Columns are read in the
// list's order, which matters where a setter looks at values set before it.
//
// Tables are made once (function-local statics) and never change: safe on any thread.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "kxb/mirror/ColumnValues.h"
#include "sqbind/ASAttribute.h"

namespace KXB {

template <class Row, class Object>
class MirrorTable {
 public:
  struct Column {
    std::size_t index;                   // the column's place in Row
    void (*write)(Row&, const Object&);  // null: no updater sets it
    void (*read)(const Row&, Object&);   // null: the loader does not read it
  };

  MirrorTable(std::initializer_list<Column> columns) : columns_(columns) {}
  MirrorTable(const MirrorTable&) = delete;
  MirrorTable& operator=(const MirrorTable&) = delete;

  // Sets every written column of row from object; the key columns are the caller's.
  void write(Row& row, const Object& object) const {
    for (const Column& c : columns_)
      if (c.write) c.write(row, object);
  }
  // Copies every read column of row into object, in the list's order.
  void read(const Row& row, Object& object) const {
    for (const Column& c : columns_)
      if (c.read) c.read(row, object);
  }
  // A loader's projection: the given columns (its keys) first, then every column read.
  std::vector<ASAttribute> readProjection(const Row& row, std::initializer_list<std::size_t> keys) const {
    return attributes(row, keys, &Column::read);
  }

  // ---- column makers ----

  // The column's place in Row.
  template <auto Member>
  static std::size_t indexOf() {
    static const Row row;
    return row.Attr(row.*Member).Column();
  }

  // A field of the object, both ways (putValue / assignIfNotNull).
  template <auto RowMember, auto ObjectMember>
  static Column field() {
    return {indexOf<RowMember>(), &putField<RowMember, ObjectMember>, &takeField<RowMember, ObjectMember>};
  }
  // A field the updater writes and the loader does not take back.
  template <auto RowMember, auto ObjectMember>
  static Column writtenField() {
    return {indexOf<RowMember>(), &putField<RowMember, ObjectMember>, nullptr};
  }
  // A field the loader reads that no updater writes.
  template <auto RowMember, auto ObjectMember>
  static Column readField() {
    return {indexOf<RowMember>(), nullptr, &takeField<RowMember, ObjectMember>};
  }
  // A configuration value through its getter and setter (cfgGetterSafe / cfgSetter).
  template <auto RowMember, auto Getter, auto Setter>
  static Column setting() {
    return {indexOf<RowMember>(), &putSetting<RowMember, Getter>, &takeSetting<RowMember, Setter>};
  }
  // A configuration value the updater writes and the loader does not take back.
  template <auto RowMember, auto Getter>
  static Column writtenSetting() {
    return {indexOf<RowMember>(), &putSetting<RowMember, Getter>, nullptr};
  }
  // A column with its own rule either way (either may be null).
  template <auto RowMember>
  static Column custom(void (*write)(Row&, const Object&), void (*read)(const Row&, Object&)) {
    return {indexOf<RowMember>(), write, read};
  }

  // The plain rules, for a custom column that keeps one of them.
  template <auto RowMember, auto ObjectMember>
  static void putField(Row& row, const Object& object) {
    putValue(row.*RowMember, object.*ObjectMember);
  }
  template <auto RowMember, auto ObjectMember>
  static void takeField(const Row& row, Object& object) {
    assignIfNotNull(row.*RowMember, object.*ObjectMember);
  }

 private:
  template <auto RowMember, auto Getter>
  static void putSetting(Row& row, const Object& config) {
    KXN::cfgGetterSafe(row.*RowMember, config, Getter);
  }
  template <auto RowMember, auto Setter>
  static void takeSetting(const Row& row, Object& config) {
    AttribSetter<Object>(config).cfgSetter(row.*RowMember, Setter);
  }

  // keys, then the columns whose rule (write or read) is set.
  template <class Rule>
  std::vector<ASAttribute> attributes(const Row& row, std::initializer_list<std::size_t> keys, Rule Column::*rule) const {
    std::vector<ASAttribute> attributes;
    for (std::size_t k : keys) attributes.push_back(row.Attr(k));
    for (const Column& c : columns_)
      if (c.*rule) attributes.push_back(row.Attr(c.index));
    return attributes;
  }

  std::vector<Column> columns_;
};

}  // namespace KXB
