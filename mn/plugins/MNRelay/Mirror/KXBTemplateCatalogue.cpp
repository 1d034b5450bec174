/*
 * Keeps the catalogue of templates, their versions and their deployments on nodes in step with
 * package list changes. An added package passes through three levels: its OS or application
 * template is found or made, then the version below it, then the deployment row that ties the
 * version to the node. An application template points to an OS template, and when none is known an
 * incomplete placeholder is made, to be completed when the OS package itself is added. Updates and
 * removals work on an existing deployment only. The steps run in the caller's transaction and rely
 * on the order of the writes.
 */
#include "KXBTemplateCatalogue.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "kxb/KXBPackageListModificationData.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXGPackageKXTemplate.h"
#include "kxb/KXGPackageKXTemplateStd.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/StringUtils.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "schema/mirror/KX_ApplicationTemplate.h"
#include "schema/mirror/KX_OSTemplate.h"
#include "schema/mirror/KX_Template.h"
#include "schema/mirror/KX_TemplateDeployment.h"
#include "schema/mirror/KX_TemplateTechnology.h"
#include "schema/mirror/KX_TemplateVersion.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"

namespace KXB {
namespace {

using Package = KXG::KXGPackageKXTemplate;

// Lower case makes Linux and linux ask for the same dictionary id.
int platformId(const Package& p, const KXBRdbmsTran& tran) { return gainPlatformId(tran, toLower(p.os.platform.get())); }
int architectureId(const Package& p, const KXBRdbmsTran& tran) { return gainCpuArchitectureId(tran, toLower(p.arch)); }

// Fetches the first row the condition selects into target; 0, or -1 when none.
int lookup(const KXBRdbmsTran& tran, ASRecord& target, const ASComparison& where) {
  ASCursor cursor(*tran);
  // The condition may join other tables through their rows, but only target is filled. No order is
  // requested, so a condition that fits several rows yields whichever comes first.
  cursor.Filter().Project(target).Where(where);
  return cursor.Fetch() ? 0 : -1;
}

// Matches name and platform, and then either the architecture or an incomplete row. A placeholder
// is accepted whatever its architecture, because it was made from an application package;
// updateOSTemplate then gives it the real one.
int findOSTemplate(const Package& p, const KXBRdbmsTran& tran, KX_OSTemplate& o) {
  KX_Template t;
  return lookup(tran, o,
                t.Attr(t.name) == p.name && o.Attr(o.templateId) == t.Attr(t.id) &&
                    o.Attr(o.platformId) == platformId(p, tran) &&
                    (o.Attr(o.cpuArchitectureId) == architectureId(p, tran) || o.Attr(o.complete) == 0));
}

// The OS template named by the application package's OS name on its platform: deployed
// on the node in some version, else a placeholder (complete 0).
int findDeployedOSTemplate(const Package& p, const Guid& node, const KXBRdbmsTran& tran, KX_OSTemplate& o) {
  KX_Template ot;
  KX_TemplateVersion v;
  KX_TemplateDeployment d;
  return lookup(tran, o,
                ot.Attr(ot.name) == p.os.name.get() && o.Attr(o.templateId) == ot.Attr(ot.id) &&
                    o.Attr(o.platformId) == platformId(p, tran) && v.Attr(v.templateId) == o.Attr(o.templateId) &&
                    v.Attr(v.id) == d.Attr(d.versionId) && d.Attr(d.node) == node);
}

int findPlaceholderOSTemplate(const Package& p, const KXBRdbmsTran& tran, KX_OSTemplate& o) {
  KX_Template ot;
  return lookup(tran, o,
                ot.Attr(ot.name) == p.os.name.get() && o.Attr(o.templateId) == ot.Attr(ot.id) &&
                    o.Attr(o.platformId) == platformId(p, tran) && o.Attr(o.complete) == 0);
}

// Finds the application template by its own name together with the name and platform of its OS
// template, so the same application on two OS templates has two entries. How the OS template is
// narrowed down further depends on whether the package names an architecture.
int findApplicationTemplate(const Package& p, const Guid& node, const KXBRdbmsTran& tran, KX_ApplicationTemplate& a) {
  KX_Template t, ot;
  KX_OSTemplate o;
  const ASComparison common = t.Attr(t.name) == p.name && a.Attr(a.templateId) == t.Attr(t.id) &&
                              a.Attr(a.osTemplateId) == ot.Attr(ot.id) && ot.Attr(ot.name) == p.os.name.get() &&
                              o.Attr(o.templateId) == ot.Attr(ot.id) && o.Attr(o.platformId) == platformId(p, tran);
  // A given architecture decides alone: neither the node nor the placeholder is tried afterwards.
  if (!p.arch.empty()) return lookup(tran, a, common && o.Attr(o.cpuArchitectureId) == architectureId(p, tran));
  KX_TemplateVersion v;
  KX_TemplateDeployment d;
  if (lookup(tran, a,
             common && d.Attr(d.node) == node && v.Attr(v.id) == d.Attr(d.versionId) &&
                 v.Attr(v.templateId) == ot.Attr(ot.id)) == 0)
    return 0;
  // Not deployed: the application template made on an earlier list sits on the
  // placeholder; finding it keeps a second list from adding a twin.
  return lookup(tran, a, common && o.Attr(o.complete) == 0);
}

// Version texts are compared exactly and only within one template, so two templates can both have
// a version 1.0.
int findVersion(int templateId, const std::string& version, const KXBRdbmsTran& tran, KX_TemplateVersion& v) {
  return lookup(tran, v, v.Attr(v.version) == version && v.Attr(v.templateId) == templateId);
}

int findDeployment(const Package& p, const Guid& node, const KXBRdbmsTran& tran, KX_TemplateDeployment& d) {
  KX_TemplateVersion v;
  KX_Template t, ot;
  KX_OSTemplate o;
  KX_ApplicationTemplate a;
  // Shared by both kinds of package: the version text, the node and the template name must all
  // fit. The name alone would not do, as an OS and an application template may share it; the
  // branches below settle which is meant.
  const ASComparison common = v.Attr(v.version) == p.version && d.Attr(d.node) == node &&
                              v.Attr(v.id) == d.Attr(d.versionId) && v.Attr(v.templateId) == t.Attr(t.id) &&
                              t.Attr(t.name) == p.name;
  if (p.osTemplate)
    return lookup(tran, d,
                  common && o.Attr(o.templateId) == t.Attr(t.id) && o.Attr(o.platformId) == platformId(p, tran) &&
                      o.Attr(o.cpuArchitectureId) == architectureId(p, tran));
  // The application is tied to its OS template by name and platform; the architecture is not
  // compared here, unlike for an OS package.
  return lookup(tran, d,
                common && a.Attr(a.templateId) == t.Attr(t.id) && a.Attr(a.osTemplateId) == o.Attr(o.templateId) &&
                    o.Attr(o.platformId) == platformId(p, tran) && ot.Attr(ot.id) == o.Attr(o.templateId) &&
                    ot.Attr(ot.name) == p.os.name.get());
}

int insertTemplate(const std::string& name, const KXBRdbmsTran& tran) {
  KX_Template t;
  t.name = name;
  tran->Insert(t);
  // Must be read right after the insert, before another insert on this transaction.
  return static_cast<int>(tran->GetInsertId());
}

void insertTechnology(int templateId, const std::string& name, const KXBRdbmsTran& tran) {
  KX_TemplateTechnology row;
  row.templateId = templateId;
  row.name = name;
  tran->Insert(row);
}

void insertTechnologies(int templateId, const std::vector<std::string>& names, const KXBRdbmsTran& tran) {
  for (const std::string& name : names) insertTechnology(templateId, name, tran);
}

// With complete false, the package is an application: the new template takes the name of its OS,
// and no technologies are stored, since those listed are not the OS template's. o.templateId is
// set afterwards for the caller.
void insertOSTemplate(const Package& p, const KXBRdbmsTran& tran, KX_OSTemplate& o, bool complete) {
  const int id = insertTemplate(complete ? p.name : p.os.name.get(), tran);
  o.templateId = id;
  o.platformId = platformId(p, tran);
  o.cpuArchitectureId = architectureId(p, tran);
  o.complete = complete ? 1 : 0;
  tran->Insert(o);
  if (complete) insertTechnologies(id, p.getTechnologyList(), tran);
}

void updateOSTemplate(const Package& p, KX_OSTemplate& o, const KXBRdbmsTran& tran) {
  KX_TemplateTechnology any;
  // Technologies are inserted only when the template has none, as with a former placeholder. An
  // existing set is left as it is, not merged, so repeated additions make no duplicates.
  if (lookup(tran, any, any.Attr(any.templateId) == o.templateId.Get()) != 0)
    insertTechnologies(o.templateId.Get(), p.getTechnologyList(), tran);
  o.cpuArchitectureId = architectureId(p, tran);
  o.complete = 1;
  tran->Update(o);
}

void insertApplicationTemplate(const Package& p, const Guid& node, const KXBRdbmsTran& tran, KX_ApplicationTemplate& a) {
  KX_OSTemplate o;
  // The order is a preference: an OS template deployed on this node, then an existing placeholder,
  // then a new placeholder. Whichever step succeeds leaves its templateId in o, which is used
  // below.
  if (findDeployedOSTemplate(p, node, tran, o) != 0 && findPlaceholderOSTemplate(p, tran, o) != 0)
    insertOSTemplate(p, tran, o, false);
  a.templateId = insertTemplate(p.name, tran);
  a.osTemplateId = o.templateId.Get();
  tran->Insert(a);
}

void fillVersion(const Package& p, KX_TemplateVersion& v) {
  v.version = p.version;
  v.text4 = p.third;
  v.text5 = p.fourth;
  // The cast gives null for a package of another type, which then counts as standard; only a
  // KXGPackageKXTemplateStd with its flag off stores 0.
  const auto* std = dynamic_cast<const KXG::KXGPackageKXTemplateStd*>(&p);
  v.standard = (std != nullptr && !std->standard) ? 0 : 1;
}

// v holds the new row's id afterwards.
void insertVersion(int templateId, const Package& p, const KXBRdbmsTran& tran, KX_TemplateVersion& v) {
  fillVersion(p, v);
  v.templateId = templateId;
  tran->Insert(v);
  // addDeployment reads this id for the deployment row, so it has to be set here just as a lookup
  // would have set it.
  v.id = static_cast<int>(tran->GetInsertId());
}

void updateVersion(const Package& p, KX_TemplateVersion& v, const KXBRdbmsTran& tran) {
  // Overwrites only the version's descriptive columns; id and templateId stay as fetched, so v
  // must come from a lookup.
  fillVersion(p, v);
  tran->Update(v);
}

}  // namespace

void KXBTemplateCatalogue::applyPackageListModification(const KXBPackageListModificationData& change,
                                                        const KXBRdbmsTran& tran) {
  // Holds borrowed pointers into change, valid while change lives. Entries that are not template
  // packages are left out, and reordering this list leaves the caller's untouched.
  std::vector<const Package*> packages;
  packages.reserve(change.packages.size());
  for (const auto& package : change.packages)
    if (const auto* p = dynamic_cast<const Package*>(package.get())) packages.push_back(p);
  switch (change.action) {
    // A list of app1, os1, app2 is handled as os1, app1, app2: the order within each kind is kept.
    case KXBPackageListModificationData::Add:
      // OS templates first, so an application package finds its OS template deployed.
      std::stable_partition(packages.begin(), packages.end(), [](const Package* p) { return p->osTemplate; });
      for (const Package* p : packages) addDeployment(*p, change.node, tran);
      break;
    case KXBPackageListModificationData::Remove:
      // A package without a matching deployment returns -1, which is ignored here, so the
      // remaining packages are still handled.
      for (const Package* p : packages) removeDeployment(*p, change.node, tran);
      break;
    case KXBPackageListModificationData::Update:
      for (const Package* p : packages) updateDeployment(*p, change.node, tran);
      break;
    // Other actions change nothing.
    default:
      break;
  }
}

void KXBTemplateCatalogue::removeNodeDeployments(const KXBEID& node, const KXBRdbmsTran& tran) {
  KX_TemplateDeployment d;
  // Only the deployments go; templates and versions stay, as other nodes may use them.
  ASDeleter(*tran, d).Where(d.Attr(d.node) == guidToRDBMSGuid(node)).Execute();
}

// Each level needs the id of the one above, so template, version and deployment must be handled in
// this order. A repeated call with the same package finds the earlier rows and updates them.
int KXBTemplateCatalogue::addDeployment(const Package& p, const KXBEID& node, const KXBRdbmsTran& tran) {
  const Guid nodeGuid = guidToRDBMSGuid(node);
  int templateId = 0;
  if (p.osTemplate) {
    KX_OSTemplate o;
    if (findOSTemplate(p, tran, o) == 0)
      updateOSTemplate(p, o, tran);
    else
      insertOSTemplate(p, tran, o, true);
    templateId = o.templateId.Get();
  } else {
    KX_ApplicationTemplate a;
    if (findApplicationTemplate(p, nodeGuid, tran, a) != 0) insertApplicationTemplate(p, nodeGuid, tran, a);
    templateId = a.templateId.Get();
  }
  KX_TemplateVersion v;
  // A known version is refreshed for all nodes that have it deployed, because the version row is
  // shared.
  if (findVersion(templateId, p.version, tran, v) == 0)
    updateVersion(p, v, tran);
  else
    insertVersion(templateId, p, tran, v);
  KX_TemplateDeployment d;
  d.node = nodeGuid;
  d.versionId = v.id.Get();
  d.flag3 = p.secondFlag ? 1 : 0;
  d.flag4 = p.thirdFlag ? 1 : 0;
  d.text5 = p.fifthText;
  // One row per node and version: a package named twice updates its row.
  if (tran->Update(d) == 0) tran->Insert(d);
  return 0;
}

// Changes the two flags of an existing deployment and returns -1 when there is none, without
// adding one. text5 and the version row are not refreshed from the package; addDeployment does
// that.
int KXBTemplateCatalogue::updateDeployment(const Package& p, const KXBEID& node, const KXBRdbmsTran& tran) {
  KX_TemplateDeployment d;
  if (findDeployment(p, guidToRDBMSGuid(node), tran, d) != 0) return -1;
  d.flag3 = p.secondFlag ? 1 : 0;
  d.flag4 = p.thirdFlag ? 1 : 0;
  tran->Update(d);
  return 0;
}

// Deletes the one deployment found for this package and node. The template and version remain in
// the catalogue, so a later addition can find them again.
int KXBTemplateCatalogue::removeDeployment(const Package& p, const KXBEID& node, const KXBRdbmsTran& tran) {
  KX_TemplateDeployment d;
  if (findDeployment(p, guidToRDBMSGuid(node), tran, d) != 0) return -1;
  tran->Delete(d);
  return 0;
}

}  // namespace KXB
