// The plug-in's entry points as the host calls them: initKXBPlugIn registers the three
// environment updaters (a second call replaces them with new objects), they write
// through the factory, and finiKXBPlugIn leaves no entry behind. Its parsers let disk image
// lists read back as their kind. (The test without the plug-in comes first: once loaded,
// a library may stay.)
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include "kxb/KXBEnv.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderDerived.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestPlugIn.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXGHardDisk.h"
#include "kxb/KXNEnv.h"

namespace KXB {
namespace {

// Writes list as element 7 and reads it back through the text form as whatever kind its
// type mark names; the text goes to text.
template <class Kind>
int readBackAsBase(const KXG::HardDisk::List::Images<Kind>& list, boost::shared_ptr<KXG::HardDisk::List::Base>& read,
                   std::string& text) {
  KXBMessage written("answer");
  const std::unique_ptr<KXBMessageIterator> out(written.getIterator());
  EXPECT_EQ(out->putObject(list, typename KXG::HardDisk::List::Images<Kind>::Writer(), 7), 0);
  text = written.toText();
  KXBMessage message;
  EXPECT_EQ(message.fromText(text), 0) << text;
  const std::unique_ptr<KXBMessageIterator> in(message.getIterator());
  if (in->seek(7) != 0) return -2;
  const int rc = KXBReaderDerived<KXG::HardDisk::List::Base>(false)(*in, read);
  in->leaveElement();
  return rc;
}

// Which kind a list read as the base is, and its paths.
std::string describe(const boost::shared_ptr<KXG::HardDisk::List::Base>& list) {
  struct Describer : KXG::HardDisk::List::Visitor {
    void visit(const KXG::HardDisk::List::Images<KXG::HardDisk::Brenix>& l) override {
      text = "brenix";
      for (const auto& image : l.images) text += " " + image.path;
    }
    void visit(const KXG::HardDisk::List::Images<KXG::HardDisk::Loopback>& l) override {
      text = "loopback";
      for (const auto& image : l.images) text += " " + image.path;
    }
    std::string text;
  } describer;
  if (list) list->accept(describer);
  return describer.text;
}

TEST(MNRelayPlugInEntry, DiskImageListsReadBackAsTheirKindWhileThePlugInIsLoaded) {
  KXG::HardDisk::List::Images<KXG::HardDisk::Brenix> brenix;
  brenix.images = {{"/vz/a.img"}, {"/vz/b & c.img"}};
  KXG::HardDisk::List::Images<KXG::HardDisk::Loopback> loopback;
  loopback.images = {{"/var/loop0"}};
  boost::shared_ptr<KXG::HardDisk::List::Base> read;
  std::string text;
  // Without the plug-in no kind is known.
  EXPECT_EQ(readBackAsBase(brenix, read, text), -1) << text;
  EXPECT_FALSE(read);
  {
    KXBTestPlugIn plugIn(std::string(KXB_PLUGIN_DIR) + "/MNRelay.so");
    ASSERT_TRUE(plugIn.loaded());
    ASSERT_EQ(readBackAsBase(brenix, read, text), 0) << text;
    EXPECT_EQ(describe(read), "brenix /vz/a.img /vz/b & c.img");
    EXPECT_NE(text.find("ns=\"http://kxb.example/webservices/kxg/4.0.0/kxgtypes\""), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("type=\"") + KXG::HardDisk::Brenix::s_COMPLEX_TYPE + "\""), std::string::npos)
        << text;
    ASSERT_EQ(readBackAsBase(loopback, read, text), 0) << text;
    EXPECT_EQ(describe(read), "loopback /var/loop0");
    const KXG::HardDisk::List::Images<KXG::HardDisk::Loopback> empty;
    ASSERT_EQ(readBackAsBase(empty, read, text), 0) << text;
    EXPECT_EQ(describe(read), "loopback");
  }
}

const KXBEnvTypeName* const kTypes[] = {&KXBEnv::type, &KXG::KXGEnv::type, &KXN::KXNEnv::type};

TEST(MNRelayPlugInEntry, InitRegistersTheThreeUpdatersAgainAndFiniRemovesThem) {
  KXBTestDatabase db;
  KXBEnvFactory& factory = *KXBEnvFactory::getInstance();
  {
    KXBTestPlugIn plugIn(std::string(KXB_PLUGIN_DIR) + "/MNRelay.so");
    ASSERT_TRUE(plugIn.loaded());
    KXBEnvUpdaterSP first[3];
    for (int i = 0; i < 3; ++i) {
      first[i] = factory.getEnvUpdater(*kTypes[i]);
      ASSERT_TRUE(first[i]) << kTypes[i]->c_str();
    }

    // As the host would, a second init: new objects under the same names.
    void* self = dlopen((std::string(KXB_PLUGIN_DIR) + "/MNRelay.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto init = reinterpret_cast<int (*)()>(dlsym(self, "initKXBPlugIn"));
    ASSERT_EQ(init(), 0);
    dlclose(self);
    for (int i = 0; i < 3; ++i) EXPECT_NE(factory.getEnvUpdater(*kTypes[i]), first[i]) << kTypes[i]->c_str();
    for (auto& u : first) u.reset();

    // The node updater writes through the factory.
    KXBVEnvConfig config;
    const KXBEnv node(KXBEnv::type, KXBEID(0x90, 1), EID_INVALID, KXBEnvStatus(6), std::move(config));
    EXPECT_EQ(factory.callEnvUpdater(KXBEnv::type, [&](const KXBEnvUpdater& u) { return u.insert(node); }, -9), 0);
  }
  for (const KXBEnvTypeName* type : kTypes) EXPECT_FALSE(factory.getEnvUpdater(*type)) << type->c_str();
}

}  // namespace
}  // namespace KXB
