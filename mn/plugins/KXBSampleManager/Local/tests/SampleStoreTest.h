// The fixture of the sample store's tests: a fresh database with the mirror's container
// and virtual-machine updaters registered (the store writes only through them), one
// sample manager object, and helpers that build samples, register the Library Template
// Storage and read what the store wrote.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MirrorUpdaters.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNVMDeviceClasses.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "schema/samples/LibraryTemplate.h"
#include "sqbind/ASCursor.h"

namespace KXB::sample_test {

// A device of the storage kind (type 10) with that image.
inline KXN::KXNVMDeviceSP storedDisk(const std::string& imagePath) {
  auto disk = std::make_shared<KXN::KXNVMHardDiskDevice>();
  disk->deviceType = 10;
  disk->imagePath = imagePath;
  return disk;
}

inline KXBEnvSample vmSample(const std::string& name, const std::vector<KXN::KXNVMDeviceSP>& devices = {}) {
  auto config = std::make_shared<KXN::KXNEnvConfig>();
  config->setType(KXN::KXNEnv::type);
  if (!name.empty()) config->setName(name);
  config->setArchitecture(std::string("x86_64"));
  config->setOS(KXBOS("Linux", nullptr, nullptr, nullptr));
  config->setMemorySize(1024);
  KXN::KXNVMDeviceList list(devices.begin(), devices.end());
  config->setDevices(KXBOptionalProperty<KXN::KXNVMDeviceList>(list));
  KXBEnvSample sample(KXBGUID(), config);
  sample.guid.generate();
  return sample;
}

inline KXBEnvSample containerSample(const std::string& name) {
  auto config = std::make_shared<KXG::KXGEnvConfig>();
  config->setType(KXG::KXGEnv::type);
  if (!name.empty()) config->setName(name);
  config->setArchitecture(std::string("x86_64"));
  config->setOS(KXBOS("Linux", nullptr, nullptr, nullptr));
  config->setQoSes(KXBVEnvConfig::QoSSet(std::set<KXBQoS>()));
  KXBEnvSample sample(KXBGUID(), config);
  sample.guid.generate();
  return sample;
}

inline std::string nameOf(const KXBEnvSample& sample) {
  KXBOptionalProperty<std::string> name;
  if (!sample.config || sample.config->getName(name) != 0 || !name.isSpecified()) return "<none>";
  return name.get();
}

// The names of the samples, sorted.
inline std::vector<std::string> namesOf(const KXBEnvSampleList& list) {
  std::vector<std::string> names;
  for (const KXBEnvSample& s : list) names.push_back(nameOf(s));
  std::sort(names.begin(), names.end());
  return names;
}

inline KXN::KXNVMDeviceList devicesOf(const KXBEnvSample& sample) {
  KXBOptionalProperty<KXN::KXNVMDeviceList> devices;
  KXN::KXNEnvConfig(KXBVEnvConfig(*sample.config)).getDevices(devices);
  return devices.get();
}

class SampleStoreTest : public ::testing::Test {
 protected:
  sample_test::MirrorUpdaters updaters;

  // Registers the storage (flag 0x8) at path; online (writable) unless told otherwise.
  KXBGUID addStorage(const std::string& path, const std::string& user = "", const std::string& password = "",
                     int status = FileShareOnline) {
    KXBDiskImageLibraryLocal library{KXBAccessProviderSP()};
    KXBFileShare share;
    share.name = path;
    share.path = path;
    share.flags = static_cast<int>(FileShareTemplateStorage);
    if (!user.empty()) {
      share.user = user;
      share.password = password;
    }
    KXBGUID id;
    EXPECT_EQ(library.addFileShare(&id, share, false), 0) << getErrorMessage();
    EXPECT_EQ(library.setFileShareStatus(id, status), 0) << getErrorMessage();
    return id;
  }

  // Stores the samples as they are, without the storage; fails the test when add does.
  void store(std::initializer_list<KXBEnvSample> list) {
    KXBGUID unused;
    for (const KXBEnvSample& s : list) ASSERT_EQ(samples.add(s, &unused, false), 0) << getErrorMessage();
  }

  // The stored samples, by id; fails the test when get does.
  KXBEnvSampleList stored(const KXBGUIDSet& ids = {}) {
    KXBEnvSampleList out;
    EXPECT_EQ(samples.get(&out, ids), 0) << getErrorMessage();
    return out;
  }
  std::vector<std::string> storedNames() { return namesOf(stored()); }

  // The object row of id; type -1 when there is none.
  static int objectType(const KXBGUID& id) {
    KXBRdbmsTran tran;
    BaseObject row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.id) == guidToRDBMSGuid(id));
    return cursor.Fetch() ? row.type.Get() : -1;
  }
  static void addObject(const KXBGUID& id, int type, const std::string& name) {
    KXBRdbmsTran tran;
    BaseObject o;
    o.id = guidToRDBMSGuid(id);
    o.type = type;
    o.name = name;
    tran->Insert(o);
    tran.commit();
  }
  // The status row of a template: {availability, size}; {-1, -1} when there is none.
  static std::pair<int, long long> status(const KXBGUID& id) {
    KXBRdbmsTran tran;
    LibraryTemplate row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.id) == guidToRDBMSGuid(id));
    if (!cursor.Fetch()) return {-1, -1};
    return {row.availability.Get(), row.size.Get()};
  }

  KXBTestDatabase db;
  KXBSampleMLocal samples{KXBAccessProviderSP()};
};

}  // namespace KXB::sample_test
