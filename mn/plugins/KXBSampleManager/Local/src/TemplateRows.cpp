/*
 * Reads the rows that templates are listed and built from: ids and names of all templates, the
 * single base, machine or container row, and for many samples at once their environment facts and
 * offline services. The two Sample classes run their queries in the constructor and keep the
 * results in maps, so applyTo and servicesOf are lookups without a statement. Each reads the rows
 * keyed by sample first, gathers the integer ids these name in a set, and then reads the named
 * rows by distinct id. readable_ carries a failed read from the constructor to the lookups, which
 * then answer -1.
 */
#include "TemplateRows.h"

#include "RowReads.h"
#include "SampleLoaders.h"
#include "kxb/KXBEnvConfig.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/mirror/ContainerColumns.h"
#include "kxb/mirror/VirtualMachineColumns.h"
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

// The OS description's text, absent when empty.
const char* osText(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

// Adds to ids without clearing it, so entries the caller already holds stay.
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
    // A NULL or empty name is skipped and equal names fall together, so the set can be smaller
    // than the number of templates.
    while (cursor.Fetch())
      if (!row.name.IsNull() && !row.name.Get().empty()) names.insert(row.name.Get());
    return 0;
  });
}

// The type is part of the condition: the id of a base object that is not a sample finds nothing.
int loadTemplateBaseObject(BaseObject& row, const KXBGUID& id) {
  return fetchOne(row.Attr(row.type) == kSampleType && row.Attr(row.id) == guidToRDBMSGuid(id),
                  columns(row, {{0, 0}, {2, 3}}));
}

// startVmSample takes the sample's guid from row.id, so the id has to be among the columns fetched
// here.
int loadVirtualMachineRow(HM_VirtualMachine& row, const KXBGUID& id) {
  return fetchOne(row.Attr(row.id) == guidToRDBMSGuid(id), virtualMachineColumns().readProjection(row, {0}));
}

int loadContainerRow(KX_Container& row, const KXBGUID& id) {
  return fetchOne(row.Attr(row.id) == guidToRDBMSGuid(id), containerColumns().readProjection(row, {0}));
}

SampleEnvironments::SampleEnvironments(const std::vector<Guid>& ids) {
  readable_ = readPart([&](const KXBRdbmsTran& tran) { read(tran, ids); });
}

// The environments come first because only they tell which type and OS rows to ask for. Fifty
// samples of one type and two systems ask for one VtType id and two OSInfo ids.
void SampleEnvironments::read(const KXBRdbmsTran& tran, const std::vector<Guid>& ids) {
  std::set<int> typeIds, osIds;
  forEachChunk(ids, [&](const std::vector<Guid>& chunk) {
    Environment row;
    ASCursor cursor(*tran);
    // The pairs are inclusive column ranges: 0, 4, 7 and 8 make the four columns that the loop
    // below reads. An attribute read there needs its column in this list.
    cursor.Filter().Project(columns(row, {{0, 0}, {4, 4}, {7, 8}})).Where(row.Attr(row.id).In(chunk));
    while (cursor.Fetch()) {
      // A NULL reference reads as the ORM's value and finds no row, as a missing one.
      auto& e = environments_[rdbmsGuidToGuid(row.id.Get())];
      e.type = row.vtTypeId.Get();
      e.os = row.osInfoId.Get();
      e.architecture = row.architecture.Get();
      typeIds.insert(e.type);
      osIds.insert(e.os);
    }
  });
  forEachChunk(distinct(typeIds), [&](const std::vector<int>& chunk) {
    VtType row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.id), row.Attr(row.name)}).Where(row.Attr(row.id).In(chunk));
    while (cursor.Fetch()) types_[row.id.Get()] = row.name.Get();
  });
  forEachChunk(distinct(osIds), [&](const std::vector<int>& chunk) {
    OSInfo row;
    ASCursor cursor(*tran);
    cursor.Filter().Project(columns(row, {{0, 4}})).Where(row.Attr(row.id).In(chunk));
    // The four texts are stored in the order in which applyTo hands them to KXBOS.
    while (cursor.Fetch())
      systems_[row.id.Get()] = {row.platform.Get(), row.name.Get(), row.third.Get(), row.fourth.Get()};
  });
}

// All three lookups come before the first setter, so a -1 leaves config as it was.
int SampleEnvironments::applyTo(KXBEnvConfig& config, const KXBGUID& id) const {
  if (!readable_) return -1;
  const auto environment = environments_.find(id);
  if (environment == environments_.end()) return -1;
  const auto type = types_.find(environment->second.type);
  const auto os = systems_.find(environment->second.os);
  if (type == types_.end() || os == systems_.end()) return -1;
  const std::array<std::string, 4>& texts = os->second;
  // A type name longer than the type holds is a failed check there; the rest goes on.
  config.setType(KXBEnvTypeName(type->second));
  config.setOS(KXBOS(osText(texts[0]), osText(texts[1]), osText(texts[2]), osText(texts[3])));
  config.setArchitecture(KXBOptionalProperty<std::string>(environment->second.architecture));
  return 0;
}

SampleOfflineServices::SampleOfflineServices(const std::vector<Guid>& ids) {
  readable_ = readPart([&](const KXBRdbmsTran& tran) { read(tran, ids); });
}

void SampleOfflineServices::read(const KXBRdbmsTran& tran, const std::vector<Guid>& ids) {
  // The pairs are kept aside because the names are known only after the second query.
  std::vector<std::pair<KXBGUID, int>> services;  // owner, name id
  std::set<int> nameIds;
  forEachChunk(ids, [&](const std::vector<Guid>& chunk) {
    OfflineService row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.owner), row.Attr(row.nameId)}).Where(row.Attr(row.owner).In(chunk));
    while (cursor.Fetch()) {
      services.emplace_back(rdbmsGuidToGuid(row.owner.Get()), row.nameId.Get());
      nameIds.insert(row.nameId.Get());
    }
  });
  std::unordered_map<int, std::string> names;
  forEachChunk(distinct(nameIds), [&](const std::vector<int>& chunk) {
    OfflineServiceName row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.id), row.Attr(row.name)}).Where(row.Attr(row.id).In(chunk));
    while (cursor.Fetch()) names[row.id.Get()] = row.name.Get();
  });
  // An owner gets an entry in names_ only with its first named service, so a sample whose services
  // all lack a name row looks like one without services. Two services of one name count once.
  for (const auto& [owner, nameId] : services) {
    const auto name = names.find(nameId);
    if (name != names.end()) names_[owner].insert(name->second);
  }
}

// A sample without an entry is no failure: the result is 0 and services is untouched, which is why
// finishVmSample tests isSpecified before it sets them.
int SampleOfflineServices::servicesOf(KXBOptionalProperty<std::set<std::string>>& services, const KXBGUID& id) const {
  if (!readable_) return -1;
  const auto found = names_.find(id);
  if (found != names_.end()) services = found->second;
  return 0;
}

}  // namespace KXB::SampleLoaders
