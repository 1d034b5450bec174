// The sample record: its message form read back to the same sample, with the
// configuration's kind taken from its type, and its copies sharing one configuration.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "kxb/KXBEnvSample.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNVMDeviceClasses.h"

namespace KXB {
namespace {

// The values are chosen to strain the text form: the name holds &, < and >, which XML must escape,
// and the image path holds backslashes. The device list adds a nested object to the plain
// properties.
std::shared_ptr<KXBEnvConfig> vmConfig() {
  auto config = std::make_shared<KXN::KXNEnvConfig>();
  config->setType(KXN::KXNEnv::type);
  config->setName(std::string("web & db <1>"));
  config->setMemorySize(2048);
  config->setVNCPassword("secret");
  auto disk = std::make_shared<KXN::KXNVMHardDiskDevice>();
  disk->imagePath.set("\\\\store\\templates\\web\\disk.hdd");
  disk->value9.set(true);
  KXBOptionalProperty<KXN::KXNVMDeviceList> devices;
  devices.set(KXN::KXNVMDeviceList{disk});
  config->setDevices(devices);
  return config;
}

// Sets a flag and a map of features, so the container case covers a keyed property as well as a
// simple one.
std::shared_ptr<KXBEnvConfig> containerConfig() {
  auto config = std::make_shared<KXG::KXGEnvConfig>();
  config->setType(KXG::KXGEnv::type);
  config->setSample(KXBOptionalProperty<bool>(true));
  config->setFeatures(KXBOptionalProperty<std::map<std::string, std::string>>(std::map<std::string, std::string>{{"nfs", "on"}}));
  return config;
}

// The type "hwnode" belongs to neither of the two special configuration classes, so the reader has
// to fall back to a plain one.
std::shared_ptr<KXBEnvConfig> otherConfig() {
  auto config = std::make_shared<KXBVEnvConfig>();
  config->setType(KXBEnvTypeName("hwnode"));
  return config;
}

// A configuration without message travels as an empty one.
std::string text(const std::shared_ptr<KXBEnvConfig>& config) {
  if (!config) return "";
  if (config->getMessage() == nullptr) return "<configuration/>";
  std::unique_ptr<KXBMessage> copy(config->getMessage()->copy());
  copy->setRootName("configuration");
  return copy->toText();
}

enum class Kind { VirtualMachine, Container, Plain, None };

// The pointer's static type is the same for each sample, so the kind is found by casting at run
// time. Null is tested first, because a failed cast also gives null and a missing configuration
// would otherwise count as Plain.
Kind kindOf(const std::shared_ptr<KXBEnvConfig>& config) {
  if (!config) return Kind::None;
  if (std::dynamic_pointer_cast<KXN::KXNEnvConfig>(config)) return Kind::VirtualMachine;
  if (std::dynamic_pointer_cast<KXG::KXGEnvConfig>(config)) return Kind::Container;
  return Kind::Plain;
}

TEST(EnvSampleRecord, WritesElement2291MarkedAndReadsTheSameSampleBack) {
  struct Case {
    const char* name;
    std::shared_ptr<KXBEnvConfig> config;
    Kind kind;
  };
  const Case cases[] = {
      {"virtual machine", vmConfig(), Kind::VirtualMachine},
      {"container", containerConfig(), Kind::Container},
      {"unknown type", otherConfig(), Kind::Plain},
      {"configuration without type", std::make_shared<KXBVEnvConfig>(), Kind::Plain},
      {"no configuration", nullptr, Kind::None},
  };
  // Each case is written into a fresh message and read from that same message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KXBEnvSample sample(KXBGUID(0x1234, 0xabcd), c.config);
    KXBMessage message;
    const std::unique_ptr<KXBMessageIterator> out(message.getIterator());
    ASSERT_EQ(out->putObj(sample, KXBEnvSample::kElement), 0);

    // The cast to a const message selects the const getIterator(), so the reading half works
    // through an iterator that can't change the message.
    const std::unique_ptr<const KXBMessageIterator> in(static_cast<const KXBMessage&>(message).getIterator());
    ASSERT_EQ(in->seek(KXBEnvSample::kElement), 0);
    EXPECT_EQ(in->getNSID(), 311);
    EXPECT_EQ(in->getTypeName(), "384");
    // seek() has moved the iterator onto the element. getObj() is given the element's name and
    // looks for it again, so the iterator goes back to the root first.
    in->toRoot();

    KXBEnvSample back;
    ASSERT_EQ(in->getObj(back, KXBEnvSample::kElement), 0);
    EXPECT_EQ(back.guid, sample.guid);
    // Comparing the texts alone would miss a configuration read back as the wrong class with the
    // right content, so the kind is checked separately.
    EXPECT_EQ(kindOf(back.config), c.kind);
    EXPECT_EQ(text(back.config), text(c.config));
  }
}

// The first element has a good configuration but no id, the second an id that can't be parsed.
// Both must fail before anything is assigned, or the target would end up with a mix of old and new
// parts.
TEST(EnvSampleRecord, ASampleWithoutIdIsNotReadAndTheTargetStays) {
  KXBMessage message;
  ASSERT_EQ(message.fromText("<m><_2291><configuration><Name>x</Name></configuration></_2291>"
                             "<_2291><_1010>not an id</_1010></_2291></m>"),
            0);
  const std::unique_ptr<const KXBMessageIterator> in(static_cast<const KXBMessage&>(message).getIterator());
  KXBEnvSample target(KXBGUID(7, 7), containerConfig());
  // Keeps the pointer itself, so the last check proves that the target still has the same
  // configuration object and not merely an equal one.
  const std::shared_ptr<KXBEnvConfig> before = target.config;
  ASSERT_EQ(in->seek(KXBEnvSample::kElement), 0);
  // The reader is called directly and works on the element the iterator stands on, hence the
  // seek() before it and the nextSibling() between the two calls.
  EXPECT_NE(KXBEnvSample::Reader()(*in, target), 0);
  ASSERT_EQ(in->nextSibling(KXBEnvSample::kElement), 0);
  EXPECT_NE(KXBEnvSample::Reader()(*in, target), 0);
  EXPECT_EQ(target.guid, KXBGUID(7, 7));
  EXPECT_EQ(target.config, before);
}

// Copying a sample copies the pointer, not the configuration: a name set through the copy is seen
// through the first. Code that wants to change one sample alone has to give it a configuration of
// its own.
TEST(EnvSampleRecord, CopiesShareOneConfiguration) {
  KXBEnvSample first(KXBGUID(1, 2), vmConfig());
  KXBEnvSample copy = first;
  copy.config->setName(std::string("renamed"));
  KXBOptionalProperty<std::string> name;
  ASSERT_EQ(first.config->getName(name), 0);
  EXPECT_EQ(name.get(), "renamed");
  EXPECT_EQ(copy.guid, first.guid);

  const KXBEnvSample empty;
  EXPECT_EQ(empty.guid, KXBGUID());
  EXPECT_EQ(empty.config, nullptr);
}

}  // namespace
}  // namespace KXB
