/*
 * Works out the version ids a container uses and hands on one usage row for each, adding what the
 * catalogue lacks on the way. Control starts in refreshTemplateUsage: old usage rows go first,
 * then the OS template is settled, then its version, then the application templates, because the
 * later lookups are keyed by the OS template's id. A lookup tries the remembered ids, then the
 * database, then inserts, and notes what it learned so that the same key can skip the query next
 * time.
 */
#include "KXGTemplateUsage.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/StringUtils.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "kxb/mirror/MirrorRows.h"
#include "schema/mirror/KX_ApplicationTemplate.h"
#include "schema/mirror/KX_Container.h"
#include "schema/mirror/KX_OSTemplate.h"
#include "schema/mirror/KX_Template.h"
#include "schema/mirror/KX_TemplateContainerUsage.h"
#include "schema/mirror/KX_TemplateVersion.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"

namespace KXG {
namespace {

using KXB::KXBRdbmsTran;

// The name lives in KX_Template; the id returned here becomes the templateId of the KX_OSTemplate
// or KX_ApplicationTemplate row that the caller inserts next. It is read straight after the
// insert, before another insert can replace it.
int insertTemplate(const KXBRdbmsTran& tran, const std::string& name) {
  KX_Template t;
  t.name = name;
  tran->Insert(t);
  return static_cast<int>(tran->GetInsertId());
}

// The OS template of that name, platform and architecture, or a placeholder of that
// name and platform (completed here); added when there is neither.
int gainOSTemplate(const KXBRdbmsTran& tran, const std::string& name, int platform, int architecture) {
  // The numbers come first and the name last, so a ':' inside the name cannot make two different
  // templates share a key: platform 2, architecture 1 and name a:b give 2:1:a:b.
  const std::string key = std::to_string(platform) + ':' + std::to_string(architecture) + ':' + name;
  int id = 0;
  if (KXB::findMirrorId(tran, "KX_OSTemplate", key, id)) return id;
  KX_Template t;
  KX_OSTemplate o;
  {
    ASCursor cursor(*tran);
    cursor.Filter().Project(o).Where(t.Attr(t.name) == name && o.Attr(o.templateId) == t.Attr(t.id) &&
                                     o.Attr(o.platformId) == platform &&
                                     (o.Attr(o.cpuArchitectureId) == architecture || o.Attr(o.complete) == 0));
    cursor.Filter().OrderBy(o.Attr(o.complete), true);  // a complete match before a placeholder
    if (cursor.Fetch()) {
      // A placeholder takes on the requested architecture and becomes complete in place, so
      // whatever refers to its template id stays valid. A later request for the same name with
      // another architecture no longer matches this row.
      if (o.complete.Get() == 0) {
        o.cpuArchitectureId = architecture;
        o.complete = 1;
        tran->Update(o);
        KXB::noteMirrorIdAdded(tran, "KX_OSTemplate", key, o.templateId.Get());
      } else if (o.cpuArchitectureId.Get() == architecture) {
        KXB::noteMirrorIdFound(tran, "KX_OSTemplate", key, o.templateId.Get());
      }
      return o.templateId.Get();
    }
  }
  KX_OSTemplate added;
  added.templateId = insertTemplate(tran, name);
  added.platformId = platform;
  added.cpuArchitectureId = architecture;
  added.complete = 1;
  tran->Insert(added);
  KXB::noteMirrorIdAdded(tran, "KX_OSTemplate", key, added.templateId.Get());
  return added.templateId.Get();
}

std::string versionKey(int templateId, const std::string& version) {
  return std::to_string(templateId) + ':' + version;
}

std::string applicationKey(int osTemplateId, const std::string& name) {
  return std::to_string(osTemplateId) + ':' + name;
}

// Finds or adds a version of one template. standard goes into a newly inserted row only; a version
// already stored keeps the value it has, whatever the caller passes.
int gainVersion(const KXBRdbmsTran& tran, int templateId, const std::string& version, int standard) {
  const std::string key = versionKey(templateId, version);
  int id = 0;
  if (KXB::findMirrorId(tran, "KX_TemplateVersion", key, id)) return id;
  KX_TemplateVersion v;
  {
    ASCursor cursor(*tran);
    cursor.Filter().Project({v.Attr(v.id)}).Where(v.Attr(v.templateId) == templateId && v.Attr(v.version) == version);
    if (cursor.Fetch()) {
      KXB::noteMirrorIdFound(tran, "KX_TemplateVersion", key, v.id.Get());
      return v.id.Get();
    }
  }
  v.templateId = templateId;
  v.version = version;
  v.standard = standard;
  tran->Insert(v);
  id = static_cast<int>(tran->GetInsertId());
  KXB::noteMirrorIdAdded(tran, "KX_TemplateVersion", key, id);
  return id;
}

// Collects the usage of one container. One object must serve the whole refresh, because the set of
// ids already used lives in it: the OS template's version and a list entry that resolves to the
// same id then give one row.
class Usage {
 public:
  Usage(KXB::MirrorRows& rows, const Guid& container) : rows_(rows), container_(container) {}
  // A version named twice in one configuration is used once.
  void add(int versionId) {
    if (!added_.insert(versionId).second) return;
    KX_TemplateContainerUsage row;
    row.container = container_;
    row.versionId = versionId;
    rows_.insert(row);
  }

 private:
  KXB::MirrorRows& rows_;
  Guid container_;
  std::set<int> added_;
};

struct KnownTemplate {
  int id = 0;
  std::map<std::string, int> versions;  // version text to version id
};

// The catalogue's application templates on this OS template, by name.
std::map<std::string, KnownTemplate> knownApplicationTemplates(const KXBRdbmsTran& tran, int osTemplateId) {
  KX_TemplateVersion v;
  KX_Template t;
  KX_ApplicationTemplate a;
  ASCursor cursor(*tran);
  cursor.Filter()
      .Project({v.Attr(v.id), t.Attr(t.name), t.Attr(t.id), v.Attr(v.version)})
      .Where(v.Attr(v.templateId) == t.Attr(t.id) && a.Attr(a.templateId) == t.Attr(t.id) &&
             a.Attr(a.osTemplateId) == osTemplateId);
  std::map<std::string, KnownTemplate> known;
  while (cursor.Fetch()) {
    // Should two templates on this OS template share a name, the first one fetched wins and the
    // versions of the other are left out, so the map never mixes version ids of two templates
    // under one name.
    auto [it, added] = known.try_emplace(t.name.Get());
    if (added) {
      it->second.id = t.id.Get();
      KXB::noteMirrorIdFound(tran, "KX_ApplicationTemplate", applicationKey(osTemplateId, t.name.Get()), t.id.Get());
    }
    if (it->second.id == t.id.Get()) {
      it->second.versions.emplace(v.version.Get(), v.id.Get());
      KXB::noteMirrorIdFound(tran, "KX_TemplateVersion", versionKey(t.id.Get(), v.version.Get()), v.id.Get());
    }
  }
  return known;
}

// The version ids of the entries when every one of them is remembered; empty otherwise.
std::vector<int> rememberedVersions(const KXBRdbmsTran& tran, const std::vector<KXGTemplate>& list, int osTemplateId) {
  std::vector<int> ids;
  // One entry that is not remembered voids the whole result, since the caller then runs the
  // catalogue query anyway, which looks up all the names at once.
  for (const KXGTemplate& e : list) {
    int templateId = 0, versionId = 0;
    if (!KXB::findMirrorId(tran, "KX_ApplicationTemplate", applicationKey(osTemplateId, e.name), templateId) ||
        !KXB::findMirrorId(tran, "KX_TemplateVersion", versionKey(templateId, e.version), versionId))
      return {};
    ids.push_back(versionId);
  }
  return ids;
}

void recordApplicationTemplates(const KXBRdbmsTran& tran, std::vector<KXGTemplate> list, int osTemplateId,
                                const std::string& osName, Usage& usage) {
  // Byte-wise order, the catalogue's collation; a repeated entry counts once.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  // Entries that name the OS template itself without a version are versions of it;
  // found before added, so a refresh does not add one each time.
  const auto own = std::equal_range(list.begin(), list.end(), KXGTemplate(osName, ""));
  for (auto e = own.first; e != own.second; ++e)
    if (!e->name.empty()) usage.add(gainVersion(tran, osTemplateId, e->version, 0));
  // What remains is treated as application templates; without this erase the OS template's own
  // name would also be searched, and added, as an application template on itself.
  list.erase(own.first, own.second);
  if (list.empty()) return;

  // Empty can only mean a miss here, as an empty list has already returned.
  const std::vector<int> remembered = rememberedVersions(tran, list, osTemplateId);
  if (!remembered.empty()) {
    for (int id : remembered) usage.add(id);
    return;
  }
  std::map<std::string, KnownTemplate> known = knownApplicationTemplates(tran, osTemplateId);
  // The sort put entries of one name side by side, so each pass takes one name with all its
  // versions. For a 1, a 2, b 1 the first pass covers two entries and the second pass one; a new
  // template is thus inserted once, however many versions it brings.
  for (auto group = list.begin(); group != list.end();) {
    auto end = std::find_if(group, list.end(), [&](const KXGTemplate& e) { return e.name != group->name; });
    auto found = known.find(group->name);
    if (found == known.end()) {
      KX_ApplicationTemplate a;
      a.templateId = insertTemplate(tran, group->name);
      a.osTemplateId = osTemplateId;
      tran->Insert(a);
      KXB::noteMirrorIdAdded(tran, "KX_ApplicationTemplate", applicationKey(osTemplateId, group->name),
                             a.templateId.Get());
      // Versions that arrive with a new template are stored with standard 1, those added below to
      // a template already known with standard 0.
      for (auto e = group; e != end; ++e) usage.add(gainVersion(tran, a.templateId.Get(), e->version, 1));
    } else {
      for (auto e = group; e != end; ++e) {
        auto v = found->second.versions.find(e->version);
        usage.add(v != found->second.versions.end() ? v->second : gainVersion(tran, found->second.id, e->version, 0));
      }
    }
    group = end;
  }
}

}  // namespace

int refreshTemplateUsage(const KXGEnvConfig& config, KXB::MirrorRows& rows, KX_Container& container,
                         bool replace) {
  const KXBRdbmsTran& tran = rows.tran();
  if (replace) {
    KX_TemplateContainerUsage old;
    ASDeleter(*tran, old).Where(old.Attr(old.container) == container.id.Get()).Execute();
  }

  KXB::KXBOS os;
  KXGEnvConfig::OptString architecture;
  if (config.getOS(os) != 0 || !os.name.isSpecified()) return -1;
  if (config.getArchitecture(architecture) != 0 || !architecture.isSpecified()) return -1;
  // Architecture and platform are looked up in lower case, so spellings that differ only in case
  // get one id.
  const int architectureId = KXB::gainCpuArchitectureId(tran, KXB::toLower(architecture.get()));
  const int platformId = KXB::gainPlatformId(tran, KXB::toLower(os.platform.get()));
  const int osTemplateId = gainOSTemplate(tran, os.name.get(), platformId, architectureId);

  KXB::KXBOptionalProperty<KXGTemplate> osTemplate;
  if (config.getOsTemplate(osTemplate) != 0 || !osTemplate.isSpecified()) return -1;
  const int versionId = gainVersion(tran, osTemplateId, osTemplate.get().version, 1);
  Usage usage(rows, container.id.Get());
  usage.add(versionId);

  KXGEnvConfig::TemplateList templates;
  if (config.getTemplates(templates) == 0 && templates.isSpecified() && !templates.get().empty())
    recordApplicationTemplates(tran, templates.get(), osTemplateId, os.name.get(), usage);

  container.osTemplateVersionId = versionId;
  return 0;
}

}  // namespace KXG
