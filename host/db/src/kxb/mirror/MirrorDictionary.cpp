/*
 * Turns mirror names into the integer ids of their dictionary rows, adding a row when none
 * matches. The single-name tables share one path: a lookup by name, an INSERT IGNORE, then a
 * second lookup. OSInfo has four optional texts, so it is matched in its own loop, where NULL
 * counts as a value. Everything runs through the caller's transaction and nothing here commits.
 */
#include "kxb/mirror/MirrorDictionary.h"

#include <optional>
#include <string_view>
#include <utility>

#include "kxb/KXBRdbmsTran.h"
#include "schema/mirror/CpuArchitecture.h"
#include "schema/mirror/OSInfo.h"
#include "schema/mirror/OfflineServiceName.h"
#include "schema/mirror/Platform.h"
#include "schema/mirror/QosName.h"
#include "schema/mirror/VtType.h"
#include "sqbind/ASCursor.h"

namespace KXB {
namespace {

// Projects the id alone, so the other members of row are not loaded. On a miss, id keeps the value
// the caller gave it.
template <typename Record>
bool findName(ASSession& session, std::string_view name, int& id) {
  Record row;
  ASCursor cursor(session);
  cursor.Filter().Project({row.Attr(row.id)}).Where(row.Attr(row.name) == name);
  if (!cursor.Fetch()) return false;
  id = row.id.Get();
  return true;
}

// insertIgnore: the table's own constant statement; the name is its one bound value.
template <typename Record>
int gainNameId(const KXBRdbmsTran& tran, std::string_view name, std::string_view insertIgnore) {
  int id = 0;
  if (findName<Record>(*tran, name, id)) return id;
  // An insert that IGNORE drops as a duplicate adds no row, so the id is read back by name instead
  // of taken from the insert.
  const ASVStr value(name);
  tran->Execute(insertIgnore, {value});
  if (!findName<Record>(*tran, name, id)) throw AException("mirror dictionary: a name added cannot be found");
  return id;
}

void bindOptional(ASVStr& column, const KXBOptionalProperty<std::string>& text) {
  if (text.isSpecified()) column = text.get();
}

// NULL and an empty text differ here: an unspecified text matches only NULL, a specified empty one
// only a non-null empty column.
bool sameOptional(const ASVStr& column, const KXBOptionalProperty<std::string>& text) {
  if (!text.isSpecified()) return column.IsNull();
  return column.IsNotNull() && column.Get() == text.get();
}

}  // namespace

int gainVtTypeId(const KXBRdbmsTran& tran, const char* typeName) {
  return gainNameId<VtType>(tran, typeName, "INSERT IGNORE INTO VtType (name) VALUES (?)");
}

int gainPlatformId(const KXBRdbmsTran& tran, const std::string& platform) {
  return gainNameId<Platform>(tran, platform, "INSERT IGNORE INTO Platform (name) VALUES (?)");
}

int gainCpuArchitectureId(const KXBRdbmsTran& tran, const std::string& architecture) {
  return gainNameId<CpuArchitecture>(tran, architecture, "INSERT IGNORE INTO CpuArchitecture (name) VALUES (?)");
}

int gainQosNameId(const KXBRdbmsTran& tran, const std::string& name) {
  return gainNameId<QosName>(tran, name, "INSERT IGNORE INTO QosName (name) VALUES (?)");
}

int gainOfflineServiceNameId(const KXBRdbmsTran& tran, const std::string& name) {
  return gainNameId<OfflineServiceName>(tran, name, "INSERT IGNORE INTO OfflineServiceName (name) VALUES (?)");
}

int gainOSInfoId(const KXBRdbmsTran& tran, const KXBOptionalProperty<std::string>& platform,
                 const KXBOptionalProperty<std::string>& name, const KXBOptionalProperty<std::string>& third,
                 const KXBOptionalProperty<std::string>& fourth) {
  // The binding compares with '=', which never matches NULL: look by the given texts
  // (the name first, which the index serves) and test the NULLs here.
  OSInfo row;
  ASCursor cursor(*tran, row);
  std::optional<ASComparison> where;
  // The numbers are column positions in OSInfo, so reordering its domain would compare the wrong
  // columns.
  const std::pair<std::size_t, const KXBOptionalProperty<std::string>*> fields[] = {
      {2, &name}, {1, &platform}, {3, &third}, {4, &fourth}};
  for (const auto& [column, text] : fields) {
    if (!text->isSpecified()) continue;
    ASComparison c = row.Attr(column) == text->get();
    where = where ? (*where && c) : c;
  }
  // With no text specified there is no condition: every row is read until one has all four columns
  // NULL.
  if (where) cursor.Filter().Where(*where);
  while (cursor.Fetch()) {
    // With only platform given, the query also returns rows that have a name; this test rejects
    // them.
    if (sameOptional(row.platform, platform) && sameOptional(row.name, name) && sameOptional(row.third, third) &&
        sameOptional(row.fourth, fourth))
      return row.id.Get();
  }
  cursor.Close();
  OSInfo added;
  bindOptional(added.platform, platform);
  bindOptional(added.name, name);
  bindOptional(added.third, third);
  bindOptional(added.fourth, fourth);
  tran->Insert(added);
  // Must directly follow the insert, whose generated id it reads.
  return static_cast<int>(tran->GetInsertId());
}

}  // namespace KXB
