// The template catalogue follows a node's package lists: OS templates before the
// application templates on them, placeholders made once and completed later, technology
// rows never rewritten, one deployment per node and version.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "KXBTemplateCatalogue.h"
#include "kxb/KXBPackageListModificationData.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXGPackageKXTemplateStd.h"
#include "schema/mirror/KX_ApplicationTemplate.h"
#include "schema/mirror/KX_OSTemplate.h"
#include "schema/mirror/KX_Template.h"
#include "schema/mirror/KX_TemplateDeployment.h"
#include "schema/mirror/KX_TemplateTechnology.h"
#include "schema/mirror/KX_TemplateVersion.h"
#include "sqbind/ASCursor.h"

namespace KXB {
namespace {

using KXG::KXGPackageKXTemplate;

// Fetches through a cursor that has no filter, so the result covers the whole table. The
// transaction is opened here and not shared with the caller, so pending changes have to be
// committed before counting, as the update and remove test does.
template <typename Record>
int countRows() {
  KXBRdbmsTran tran;
  Record r;
  ASCursor cursor(*tran, r);
  int n = 0;
  while (cursor.Fetch()) ++n;
  return n;
}

// Each OS package carries the same two technologies unless a test replaces them; the expected
// technology count of 2 rests on that.
boost::shared_ptr<KXGPackageKXTemplate> osPackage(const std::string& name, const std::string& version,
                                                  const std::string& arch = "X86_64") {
  auto p = boost::make_shared<KXGPackageKXTemplate>();
  p->name = name;
  p->version = version;
  p->os = KXBOS("Linux", nullptr, nullptr, nullptr);
  p->arch = arch;
  p->osTemplate = true;
  p->technologies = {"x86_64", "nptl"};
  return p;
}

// The second argument of KXBOS carries the name of the OS template the application belongs to.
// That name ties the two together: "centos-7" here finds the osPackage() of that name although one
// says "linux" and the other "Linux".
boost::shared_ptr<KXGPackageKXTemplate> appPackage(const std::string& name, const std::string& osName,
                                                   const std::string& arch = "") {
  auto p = boost::make_shared<KXGPackageKXTemplate>();
  p->name = name;
  p->version = "1.0";
  p->os = KXBOS("linux", osName.c_str(), nullptr, nullptr);
  p->arch = arch;
  return p;
}

class TemplateCatalogueTest : public ::testing::Test {
 protected:
  // Action 0 adds what the packages name and action 1 removes their deployments. The change is
  // committed before returning, so a test can count rows straight away.
  void apply(int action, std::initializer_list<boost::shared_ptr<const KXBPackage>> packages) {
    KXBPackageListModificationData change;
    change.action = action;
    change.node = node;
    change.packages.assign(packages);
    KXBRdbmsTran tran;
    KXBTemplateCatalogue::applyPackageListModification(change, tran);
    tran.commit();
  }
  // A node's whole list, as a full synchronisation applies it.
  void synchronise(std::initializer_list<boost::shared_ptr<const KXBPackage>> packages) {
    KXBRdbmsTran tran;
    // Removal and re-adding share one transaction. Dropping the node's deployments first means a
    // package absent from the new list ends up without one.
    KXBTemplateCatalogue::removeNodeDeployments(node, tran);
    KXBPackageListModificationData change;
    change.node = node;
    change.packages.assign(packages);
    KXBTemplateCatalogue::applyPackageListModification(change, tran);
    tran.commit();
  }
  // Gives one entry per OS template, 1 for a completed one and 0 for a placeholder. The cursor
  // sets no order, so the tests compare the result only while a single OS template exists.
  static std::vector<int> osTemplateStates() {
    KXBRdbmsTran tran;
    KX_OSTemplate o;
    ASCursor cursor(*tran, o);
    std::vector<int> out;
    while (cursor.Fetch()) out.push_back(o.complete.Get());
    return out;
  }

  KXBTestDatabase db;
  const KXBEID node{0x50, 1};
};

TEST_F(TemplateCatalogueTest, AnOSPackageIsAppliedBeforeTheApplicationPackagesListedAheadOfIt) {
  apply(0, {appPackage("mysql", "centos-7"), osPackage("centos-7", "20240101")});
  // Each package gives one template, one version and one deployment, hence 2 of each; both
  // technology rows come from centos-7.
  EXPECT_EQ(countRows<KX_Template>(), 2);
  EXPECT_EQ(osTemplateStates(), std::vector<int>{1});
  EXPECT_EQ(countRows<KX_ApplicationTemplate>(), 1);
  EXPECT_EQ(countRows<KX_TemplateVersion>(), 2);
  EXPECT_EQ(countRows<KX_TemplateDeployment>(), 2);
  EXPECT_EQ(countRows<KX_TemplateTechnology>(), 2);
}

TEST_F(TemplateCatalogueTest, APlaceholderIsMadeOnceAndCompletedByItsOSPackageWithoutRewritingTechnologies) {
  // The second and third rounds must find the placeholder that the first one made, otherwise the
  // template count would grow with each round.
  for (int sync = 0; sync < 3; ++sync) synchronise({appPackage("mysql", "centos-7")});
  EXPECT_EQ(countRows<KX_Template>(), 2);  // the placeholder and the application template
  EXPECT_EQ(osTemplateStates(), std::vector<int>{0});
  EXPECT_EQ(countRows<KX_TemplateTechnology>(), 0);
  // Only mysql is deployed; a placeholder has no deployment on the node.
  EXPECT_EQ(countRows<KX_TemplateDeployment>(), 1);

  // The OS package completes the existing row: the state turns from 0 to 1 while the template
  // count stays at 2.
  synchronise({osPackage("centos-7", "20240101"), appPackage("mysql", "centos-7")});
  EXPECT_EQ(osTemplateStates(), std::vector<int>{1});
  EXPECT_EQ(countRows<KX_Template>(), 2);
  EXPECT_EQ(countRows<KX_TemplateTechnology>(), 2);

  auto other = osPackage("centos-7", "20240202");
  other->technologies = {"other"};
  apply(0, {other});
  EXPECT_EQ(countRows<KX_TemplateTechnology>(), 2);  // existing rows are neither compared nor replaced
  // One version of mysql and two of centos-7, 20240101 and 20240202.
  EXPECT_EQ(countRows<KX_TemplateVersion>(), 3);
}

TEST_F(TemplateCatalogueTest, OneDeploymentPerNodeAndVersionAndTheStandardFlagRule) {
  // The assignment through the base class copies only the common package fields, so the standard
  // flag has to be set separately on each object.
  auto std0 = boost::make_shared<KXG::KXGPackageKXTemplateStd>();
  *static_cast<KXGPackageKXTemplate*>(std0.get()) = *osPackage("debian-12", "1");
  std0->standard = false;
  auto std1 = boost::make_shared<KXG::KXGPackageKXTemplateStd>();
  *static_cast<KXGPackageKXTemplate*>(std1.get()) = *osPackage("debian-13", "1");
  std1->standard = true;
  apply(0, {std0, std1, osPackage("centos-7", "1")});
  apply(0, {osPackage("centos-7", "1")});  // named again: still one row
  EXPECT_EQ(countRows<KX_TemplateDeployment>(), 3);

  KXBRdbmsTran tran;
  KX_TemplateVersion v;
  KX_Template t;
  ASCursor cursor(*tran);
  // Joins each version to its template and reads the two projected columns into t and v. Sorting
  // by name fixes the order for the comparison below.
  cursor.Filter().Project({t.Attr(t.name), v.Attr(v.standard)}).Where(v.Attr(v.templateId) == t.Attr(t.id)).OrderBy(t.Attr(t.name));
  std::vector<std::pair<std::string, int>> flags;
  while (cursor.Fetch()) flags.emplace_back(t.name.Get(), v.standard.Get());
  // The centos-7 package is of the base type and has no standard flag of its own; its version is
  // stored as standard, 1.
  EXPECT_EQ(flags, (std::vector<std::pair<std::string, int>>{{"centos-7", 1}, {"debian-12", 0}, {"debian-13", 1}}));
}

TEST_F(TemplateCatalogueTest, UpdateAndRemoveTouchOnlyExistingDeploymentsAndOtherActionsNothing) {
  auto os = osPackage("centos-7", "1");
  apply(0, {os, appPackage("mysql", "centos-7", "x86_64")});
  KXBRdbmsTran tran;
  auto changed = osPackage("centos-7", "1");
  changed->secondFlag = true;
  // The result is 0 when the node has a deployment of that name and version, and -1 when it has
  // none, as for version 2 of centos-7.
  EXPECT_EQ(KXBTemplateCatalogue::updateDeployment(*changed, node, tran), 0);
  EXPECT_EQ(KXBTemplateCatalogue::updateDeployment(*osPackage("centos-7", "2"), node, tran), -1);
  EXPECT_EQ(KXBTemplateCatalogue::removeDeployment(*osPackage("centos-8", "1"), node, tran), -1);
  // A newly built package with equal fields is enough to find the deployment; it need not be the
  // object that was applied.
  EXPECT_EQ(KXBTemplateCatalogue::removeDeployment(*appPackage("mysql", "centos-7", "x86_64"), node, tran), 0);
  tran.commit();
  EXPECT_EQ(countRows<KX_TemplateDeployment>(), 1);
  // Action 7 is neither adding nor removing, so fedora gets no template.
  apply(7, {osPackage("fedora", "1")});
  EXPECT_EQ(countRows<KX_Template>(), 2);
  apply(1, {os});
  EXPECT_EQ(countRows<KX_TemplateDeployment>(), 0);
  EXPECT_EQ(countRows<KX_TemplateVersion>(), 2);  // only deployments go
}

}  // namespace
}  // namespace KXB
