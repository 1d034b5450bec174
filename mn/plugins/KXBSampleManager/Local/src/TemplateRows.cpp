#include "TemplateRows.h"

#include "RowReads.h"
#include "SampleLoaders.h"
#include "kxb/KXBEnvConfig.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/Environment.h"
#include "schema/mirror/HM_VirtualMachine.h"
#include "schema/mirror/KX_Container.h"
#include "schema/mirror/OSInfo.h"
#include "schema/mirror/OfflineService.h"
#include "schema/mirror/OfflineServiceName.h"
#include "schema/mirror/VtType.h"
#include "schema/objects/BaseObject.h"

namespace KXB::SampleLoaders {
namespace {

constexpr int kSampleType = 10;  // BaseObject type of a sample

// Nested in the caller's transaction.
int loadOfflineServiceName(const KXBRdbmsTran& tran, std::string& name, int id) {
  OfflineServiceName row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.name)}).Where(row.Attr(row.id) == id);
  if (!cursor.Fetch()) return -1;
  name = row.name.Get();
  return 0;
}

// The OS description's text, absent when empty.
const char* osText(const ASVStr& column) { return column.Get().empty() ? nullptr : column.Get().c_str(); }

}  // namespace

int loadTemplateIds(KXBGUIDSet& ids) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    BaseObject row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.id)}).Where(row.Attr(row.type) == kSampleType);
    while (cursor.Fetch()) ids.insert(rdbmsGuidToGuid(row.id.Get()));
    return 0;
  });
}

int loadTemplateNames(std::set<std::string>& names) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    BaseObject row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.name)}).Where(row.Attr(row.type) == kSampleType);
    while (cursor.Fetch())
      if (!row.name.IsNull() && !row.name.Get().empty()) names.insert(row.name.Get());
    return 0;
  });
}

int loadTemplateBaseObject(BaseObject& row, const KXBGUID& id) {
  return fetchOne(row.Attr(row.type) == kSampleType && row.Attr(row.id) == guidToRDBMSGuid(id),
                  columns(row, {{0, 0}, {2, 3}}));
}

int loadVirtualMachineRow(HM_VirtualMachine& row, const KXBGUID& id) {
  return fetchOne(row.Attr(row.id) == guidToRDBMSGuid(id), columns(row, {{0, 30}, {32, 42}, {44, 48}}));
}

int loadContainerRow(KX_Container& row, const KXBGUID& id) {
  return fetchOne(row.Attr(row.id) == guidToRDBMSGuid(id), columns(row, {{0, 3}, {7, 9}}));
}

int loadEnvironmentRow(Environment& row, const KXBGUID& id) {
  return fetchOne(row.Attr(row.id) == guidToRDBMSGuid(id), columns(row, {{4, 4}, {7, 8}}));
}

int loadVtType(VtType& row, int id) { return fetchOne(row.Attr(row.id) == id, columns(row, {{1, 1}})); }

int loadOSInfo(OSInfo& row, int id) { return fetchOne(row.Attr(row.id) == id, columns(row, {{1, 4}})); }

int loadOfflineServices(KXBOptionalProperty<std::set<std::string>>& services, const KXBGUID& id) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    OfflineService row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.nameId)}).Where(row.Attr(row.owner) == guidToRDBMSGuid(id));
    std::set<std::string> names;
    while (cursor.Fetch()) {
      std::string name;
      if (loadOfflineServiceName(tran, name, row.nameId.Get()) == 0) names.insert(name);
    }
    if (!names.empty()) services = std::move(names);
    return 0;
  });
}

int loadEnvironmentOf(KXBEnvConfig& config, const KXBGUID& id) {
  Environment environment;
  VtType type;
  OSInfo os;
  if (loadEnvironmentRow(environment, id) != 0 || loadVtType(type, environment.vtTypeId.Get()) != 0 ||
      loadOSInfo(os, environment.osInfoId.Get()) != 0)
    return -1;
  // A type name longer than the type holds is a failed check there; the rest goes on.
  config.setType(KXBEnvTypeName(type.name.Get()));
  config.setOS(KXBOS(osText(os.platform), osText(os.name), osText(os.third), osText(os.fourth)));
  config.setArchitecture(KXBOptionalProperty<std::string>(environment.architecture.Get()));
  return 0;
}

}  // namespace KXB::SampleLoaders
