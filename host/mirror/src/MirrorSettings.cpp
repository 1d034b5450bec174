/*
 * Writes an environment's network settings and offline services as one row per value. With replace
 * set, the old rows are deleted before the new ones are inserted; without it, the new rows are
 * added to what is there.
 */
#include "kxb/mirror/MirrorSettings.h"

#include "kxb/KXBRdbmsTran.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "kxb/mirror/MirrorRows.h"
#include "schema/mirror/NetworkSettings.h"
#include "schema/mirror/OfflineService.h"
#include "sqbind/ASDeleter.h"

namespace KXB {

void clearNetworkSettings(const KXBRdbmsTran& tran, const Guid& env, NetworkSettingType type) {
  NetworkSettings row;
  // Limited to one kind, so the environment's other kinds of settings stay.
  ASDeleter(*tran, row).Where(row.Attr(row.owner) == env && row.Attr(row.kind) == static_cast<int>(type)).Execute();
}

void refreshNetworkSettings(MirrorRows& rows, const Guid& env, NetworkSettingType type,
                            const KXBOptionalProperty<std::vector<std::string>>& values, bool replace) {
  if (replace) clearNetworkSettings(rows.tran(), env, type);
  // Checked after the delete: replacing with an unspecified list leaves the environment with no
  // rows of this kind.
  if (!values.isSpecified()) return;
  for (const std::string& value : values.get()) {
    NetworkSettings row;
    row.owner = env;
    row.kind = static_cast<int>(type);
    row.value = value;
    rows.insert(row);
  }
}

void refreshOfflineServices(MirrorRows& rows, const Guid& env,
                            const KXBOptionalProperty<std::set<std::string>>& services, bool replace) {
  const KXBRdbmsTran& tran = rows.tran();
  if (replace) {
    OfflineService row;
    ASDeleter(*tran, row).Where(row.Attr(row.owner) == env).Execute();
  }
  if (!services.isSpecified()) return;
  for (const std::string& name : services.get()) {
    OfflineService added;
    // The row holds the dictionary's id for the name, so the id is gained first, in the same
    // transaction as the insert.
    added.nameId = gainOfflineServiceNameId(tran, name);
    added.owner = env;
    rows.insert(added);
  }
}

}  // namespace KXB
