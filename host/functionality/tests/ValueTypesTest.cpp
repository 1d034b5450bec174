/*
 * Pins down how small value types start out and convert: constructor texts that may be null, a
 * state number reduced to yes or no, default-constructed packages, and a visitor whose overload
 * follows the list's dynamic class. Each test builds its own objects, so none relies on another or
 * on the order they run in.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "kxb/KXBEnvStatus.h"
#include "kxb/KXBOS.h"
#include "kxb/KXBPackageListModificationData.h"
#include "kxb/KXGHardDisk.h"
#include "kxb/KXGPackageKXTemplateStd.h"

namespace {

TEST(ValueTypesTest, OSFieldsFollowNullTexts) {
  KXB::KXBOS os("Linux", nullptr, "", nullptr);
  EXPECT_TRUE(os.platform.isSpecified());
  EXPECT_EQ(os.platform.get(), "Linux");
  EXPECT_FALSE(os.name.isSpecified());
  // An empty text counts as a value: "" gives a specified, empty field, while nullptr leaves its
  // field unspecified.
  EXPECT_TRUE(os.third.isSpecified());
  EXPECT_TRUE(os.third->empty());
  EXPECT_FALSE(os.fourth.isSpecified());
  KXB::KXBOS none(nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(none.platform.isSpecified() || none.name.isSpecified());
}

TEST(ValueTypesTest, EnvStatusRunningOnlyAtSix) {
  // Both neighbours, 5 and 7, must give false. Streaming the state names the failing number, since
  // all fourteen checks share this line.
  for (int state = -1; state <= 12; ++state) EXPECT_EQ(KXB::KXBEnvStatus(state).isRunning(), state == 6) << state;
}

TEST(ValueTypesTest, PackagesAndTheirDynamicClass) {
  KXB::KXBPackageListModificationData change;
  EXPECT_EQ(change.action, 0);
  EXPECT_FALSE(change.node.isValid());
  EXPECT_TRUE(change.packages.empty());

  auto tmpl = boost::make_shared<KXG::KXGPackageKXTemplateStd>();
  tmpl->name = "centos-7";
  tmpl->technologies = {"x86_64", "nptl"};
  change.packages.push_back(tmpl);
  // The cast below yields null for this plain package, so the count ends at 1 for two entries.
  change.packages.push_back(boost::make_shared<KXB::KXBPackage>());
  int templates = 0;
  for (const auto& p : change.packages)
    if (auto t = boost::dynamic_pointer_cast<const KXG::KXGPackageKXTemplate>(p)) {
      ++templates;
      EXPECT_EQ(t->getTechnologyList().size(), 2u);
      EXPECT_FALSE(t->osTemplate || t->secondFlag || t->thirdFlag);
    }
  EXPECT_EQ(templates, 1);
  EXPECT_FALSE(KXB::KXBPackage().os.platform.isSpecified());
}

TEST(ValueTypesTest, ImageListVisitorDispatchesOnKind) {
  struct Recorder : KXG::HardDisk::List::Visitor {
    void visit(const KXG::HardDisk::List::Images<KXG::HardDisk::Brenix>& l) override { seen += "B" + std::to_string(l.images.size()); }
    void visit(const KXG::HardDisk::List::Images<KXG::HardDisk::Loopback>& l) override { seen += "L" + std::to_string(l.images.size()); }
    std::string seen;
  } recorder;
  KXG::HardDisk::List::Images<KXG::HardDisk::Brenix> brenix;
  brenix.images.resize(2);
  KXG::HardDisk::List::Images<KXG::HardDisk::Loopback> loopback;
  // The empty loopback list goes first, so "L0" is appended before "B2"; one string proves kind,
  // size and order.
  const KXG::HardDisk::List::Base* lists[] = {&loopback, &brenix};
  for (auto* list : lists) list->accept(recorder);
  EXPECT_EQ(recorder.seen, "L0B2");
}

}  // namespace
