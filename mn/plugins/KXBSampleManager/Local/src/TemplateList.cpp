// A list of stored templates read set-based: the BaseObject rows first, then, a chunk of
// templates at a time, each table once for the chunk (the settings rows of both kinds, the
// device and class rows, the environments with their types and OS rows, the offline
// services, the containers' QoS, network, feature and template rows), and every sample
// built from what was read by the same builders that load one sample alone.
#include <algorithm>
#include <unordered_map>

#include "ContainerSettings.h"
#include "RowReads.h"
#include "SampleBuilders.h"
#include "SampleLoaders.h"
#include "TemplateRows.h"
#include "VmDeviceLists.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/HM_VirtualMachine.h"
#include "schema/mirror/KX_Container.h"
#include "schema/objects/BaseObject.h"

namespace KXB::SampleLoaders {
namespace {

using Kind = ListedTemplate::Kind;

// The text of a BaseObject column; empty for NULL.
std::string textOf(const ASVStr& column) { return column.IsNull() ? std::string() : column.Get(); }

// The templates' BaseObject rows: every template's when ids is empty, else those among ids.
void readObjects(const KXBRdbmsTran& tran, const KXBGUIDSet& ids, std::vector<ListedTemplate>& templates) {
  // chunk: the ids to read, or null for every template.
  const auto read = [&](const std::vector<Guid>* chunk) {
    BaseObject row;
    ASCursor cursor(*tran);
    const ASComparison isTemplate = row.Attr(row.type) == kSampleType;
    cursor.Filter()
        .Project(columns(row, {{0, 0}, {2, 3}}))
        .Where(chunk == nullptr ? isTemplate : isTemplate && row.Attr(row.id).In(*chunk));
    while (cursor.Fetch()) {
      ListedTemplate& t = templates.emplace_back();
      t.id = rdbmsGuidToGuid(row.id.Get());
      t.name = textOf(row.name);
      t.description = textOf(row.description);
    }
  };
  if (ids.empty()) {
    read(nullptr);
  } else {
    std::vector<Guid> keys;
    for (const KXBGUID& id : ids) keys.push_back(guidToRDBMSGuid(id));
    forEachChunk(keys, [&](const std::vector<Guid>& chunk) { read(&chunk); });
  }
  std::sort(templates.begin(), templates.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
}

// Builds the templates of one chunk.
void buildChunk(ListedTemplate* first, ListedTemplate* last) {
  std::unordered_map<KXBGUID, ListedTemplate*, KXBGUIDHash> byId;
  std::vector<Guid> ids;
  for (ListedTemplate* t = first; t != last; ++t) {
    byId[t->id] = t;
    ids.push_back(guidToRDBMSGuid(t->id));
  }

  // The settings rows of virtual machines go into their samples as they come.
  std::vector<Guid> vms;
  const int vmRows = readInTransaction([&](const KXBRdbmsTran& tran) {
    HM_VirtualMachine row;
    ASCursor cursor(*tran);
    cursor.Filter().Project(columns(row, {{0, 30}, {32, 42}, {44, 48}})).Where(row.Attr(row.id).In(ids));
    while (cursor.Fetch()) {
      ListedTemplate& t = *byId.at(rdbmsGuidToGuid(row.id.Get()));
      t.kind = Kind::VirtualMachine;
      startVmSample(row, t.sample);
      vms.push_back(row.id.Get());
    }
    return 0;
  });
  if (vmRows != 0) {
    // As when no machine row was found: the rest may still be containers.
    for (ListedTemplate* t = first; t != last; ++t) {
      t->kind = Kind::Neither;
      t->sample = KXBEnvSample();
    }
    vms.clear();
  }

  std::vector<Guid> others;
  for (ListedTemplate* t = first; t != last; ++t)
    if (t->kind == Kind::Neither) others.push_back(guidToRDBMSGuid(t->id));
  std::vector<KX_Container> containers;
  if (!others.empty() && readInTransaction([&](const KXBRdbmsTran& tran) {
        KX_Container row;
        ASCursor cursor(*tran);
        cursor.Filter().Project(columns(row, {{0, 3}, {7, 9}})).Where(row.Attr(row.id).In(others));
        while (cursor.Fetch()) containers.push_back(row);
        return 0;
      }) != 0)
    containers.clear();

  std::vector<Guid> containerIds;
  for (const KX_Container& row : containers) containerIds.push_back(row.id.Get());
  std::vector<Guid> samples = vms;
  samples.insert(samples.end(), containerIds.begin(), containerIds.end());
  const SampleEnvironments environments(samples);
  const SampleOfflineServices services(samples);
  VmDeviceLists devices(vms);
  const ContainerParts containerParts(containerIds);
  const SampleParts parts{environments, services, &devices, &containerParts};
  for (ListedTemplate* t = first; t != last; ++t)
    if (t->kind == Kind::VirtualMachine) t->result = finishVmSample(t->sample, parts);
  for (const KX_Container& row : containers) {
    ListedTemplate& t = *byId.at(rdbmsGuidToGuid(row.id.Get()));
    t.kind = Kind::Container;
    t.result = buildContainerSample(row, t.sample, parts);
  }
}

}  // namespace

int loadTemplateList(std::vector<ListedTemplate>& templates, const KXBGUIDSet& ids) {
  templates.clear();
  // One transaction for the whole list: every read joins it (one snapshot, one connection).
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    try {
      readObjects(tran, ids, templates);
    } catch (const AException& e) {
      onRdbmsError(e);
      templates.clear();
      // Asked by id, a template whose object cannot be read is not found.
      return ids.empty() ? -1 : 0;
    }
    for (std::size_t at = 0; at < templates.size(); at += kKeysPerStatement) {
      ListedTemplate* first = templates.data() + at;
      buildChunk(first, first + std::min(kKeysPerStatement, templates.size() - at));
    }
    return 0;
  });
}

}  // namespace KXB::SampleLoaders
