// Loading virtual-machine samples from the database through the sample manager's loaders,
// beside the bare SQL that reads the same rows: per sample the same statements (its base
// object, settings row, device rows, the class rows of its devices one statement per class
// table, its Environment, VtType, OSInfo and offline-service rows), raw prepared
// statements set up once, every column fetched as text and nothing built from it.
// Each sample has 10 devices of 5 classes. After a warm-up of both, six alternating rounds
// (each printed: the server's round trips vary from round to round); the best of each is
// compared. Prints loaders/bare (aim: at most 1.5).
//
// Starts its own private MariaDB in a temporary folder and removes it at the end.
// Run: build/bin/sample_load_bench [samples]  (default 1000; never run by ctest).
#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "KXNEnvUpdaterSQL.h"
#include "SampleLoaders.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNVMDeviceClasses.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/HM_VirtualMachine.h"
#include "schema/objects/BaseObject.h"

namespace {

using Clock = std::chrono::steady_clock;
using KXB::KXBEID;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

KXN::KXNEnv makeSample(int i) {
  KXN::KXNEnvConfig c;
  c.setTemplate(true);
  c.setName(KXB::KXBOptionalProperty<std::string>("vm" + std::to_string(i)));
  c.setOS(KXB::KXBOS("Windows", "Windows 11", nullptr, nullptr));
  c.setArchitecture(KXB::KXBOptionalProperty<std::string>("x86_64"));
  c.setMemorySize(2048);
  c.setCPUCount(2);
  c.setVNCPort(5900 + i % 100);
  c.setOfflineServices(KXB::KXBEnvConfig::StringSet(std::set<std::string>{"rdp"}));
  KXN::KXNVMDeviceList devices;
  for (int d = 0; d < 2; ++d) {
    auto disk = std::make_shared<KXN::KXNVMHardDiskDevice>();
    disk->imagePath.set("/vz/vm" + std::to_string(i) + "/disk" + std::to_string(d) + ".hdd");
    disk->value1.set(65536);
    disk->value3.set(true);
    devices.push_back(disk);
    auto cd = std::make_shared<KXN::KXNVMOpticalDiskDevice>();
    cd->imagePath.set("/iso/tools" + std::to_string(d) + ".iso");
    cd->value1.set(d);
    devices.push_back(cd);
    auto net = std::make_shared<KXN::KXNVMNetworkDevice>();
    net->name.set("eth" + std::to_string(d));
    net->adapterNumber.set(d);
    devices.push_back(net);
    auto usb = std::make_shared<KXN::KXNVMUSBDevice>();
    usb->value1.set(d);
    devices.push_back(usb);
    auto sound = std::make_shared<KXN::KXNVMSoundDevice>();
    sound->value1.set("hda");
    devices.push_back(sound);
  }
  c.setDevices(KXB::KXBOptionalProperty<KXN::KXNVMDeviceList>(devices));
  return KXN::KXNEnv(KXBEID(0x5A, i + 1), KXBEID(KXB::KXBSchema::physicalRootId()), KXB::KXBEnvStatus(1),
                     std::move(c));
}

// One raw prepared statement with a GUID or integer parameter; every result column is
// fetched as text.
class RawQuery {
 public:
  RawQuery(MYSQL* mysql, const char* sql) : stmt_(mysql_stmt_init(mysql)) {
    if (mysql_stmt_prepare(stmt_, sql, std::strlen(sql))) throw std::runtime_error(mysql_stmt_error(stmt_));
    const unsigned columns = mysql_stmt_field_count(stmt_);
    buffers_.assign(columns, std::vector<char>(512));
    lengths_.assign(columns, 0);
    nulls_.assign(columns, 0);
    results_.assign(columns, MYSQL_BIND{});
    for (unsigned i = 0; i < columns; ++i) {
      results_[i].buffer_type = MYSQL_TYPE_STRING;
      results_[i].buffer = buffers_[i].data();
      results_[i].buffer_length = buffers_[i].size();
      results_[i].length = &lengths_[i];
      results_[i].is_null = &nulls_[i];
    }
  }
  ~RawQuery() { mysql_stmt_close(stmt_); }
  RawQuery(const RawQuery&) = delete;
  RawQuery& operator=(const RawQuery&) = delete;

  // Runs with the parameter and fetches every row; returns the rows and keeps the texts
  // of the last row.
  int run(const void* key, unsigned long keyLength, bool isGuid) {
    MYSQL_BIND param{};
    int integer = 0;
    unsigned long length = keyLength;
    if (isGuid) {
      param.buffer_type = MYSQL_TYPE_BLOB;
      param.buffer = const_cast<void*>(key);
      param.buffer_length = keyLength;
      param.length = &length;
    } else {
      std::memcpy(&integer, key, sizeof integer);
      param.buffer_type = MYSQL_TYPE_LONG;
      param.buffer = &integer;
    }
    if (mysql_stmt_bind_param(stmt_, &param) || mysql_stmt_execute(stmt_) || mysql_stmt_bind_result(stmt_, results_.data()) ||
        mysql_stmt_store_result(stmt_))
      throw std::runtime_error(mysql_stmt_error(stmt_));
    int rows = 0;
    while (mysql_stmt_fetch(stmt_) == 0) {
      ++rows;
      last_.resize(buffers_.size());
      for (std::size_t i = 0; i < buffers_.size(); ++i) last_[i].assign(buffers_[i].data(), nulls_[i] ? 0 : lengths_[i]);
    }
    mysql_stmt_free_result(stmt_);
    return rows;
  }
  int columnAsInt(std::size_t i) const { return i < last_.size() ? std::atoi(last_[i].c_str()) : 0; }

 private:
  MYSQL_STMT* stmt_;
  std::vector<std::vector<char>> buffers_;
  std::vector<unsigned long> lengths_;
  std::vector<my_bool> nulls_;
  std::vector<MYSQL_BIND> results_;
  std::vector<std::string> last_;
};

// The same rows read with bare SQL, sample after sample.
double bareRead(const KXB::KXBRdbmsSettings& settings, const std::vector<KXB::KXBGUID>& ids) {
  MYSQL* mysql = mysql_init(nullptr);
  if (!mysql_real_connect(mysql, nullptr, settings.user.c_str(), nullptr, settings.database.c_str(), 0,
                          settings.socket.c_str(), 0))
    throw std::runtime_error(mysql_error(mysql));
  double elapsed = 0;
  {
    RawQuery all(mysql, "SELECT id FROM BaseObject WHERE type = 10 AND id <> ?");
    RawQuery object(mysql, "SELECT id, name, description FROM BaseObject WHERE type = 10 AND id = ?");
    RawQuery vm(mysql, "SELECT * FROM HM_VirtualMachine WHERE id = ?");
    RawQuery devices(mysql, "SELECT * FROM HM_VMDevice WHERE vm = ?");
    std::vector<std::unique_ptr<RawQuery>> classes;
    for (const char* table : {"HM_VMFloppyDiskDevice", "HM_VMHardDiskDevice", "HM_VMNetDevice", "HM_VMOpticalDiskDevice",
                              "HM_VMParallelPortDevice", "HM_VMPCIDevice", "HM_VMSCSIDevice", "HM_VMSerialPortDevice",
                              "HM_VMSoundDevice", "HM_VMUSBDevice"}) {
      const std::string sql = std::string("SELECT c.* FROM ") + table +
                              " c JOIN HM_VMDevice d ON c.device = d.id WHERE d.vm = ?";
      classes.push_back(std::make_unique<RawQuery>(mysql, sql.c_str()));
    }
    RawQuery environment(mysql, "SELECT vtTypeId, osInfoId, architecture FROM Environment WHERE id = ?");
    RawQuery vtType(mysql, "SELECT name FROM VtType WHERE id = ?");
    RawQuery osInfo(mysql, "SELECT platform, name, third, fourth FROM OSInfo WHERE id = ?");
    RawQuery services(mysql, "SELECT nameId FROM OfflineService WHERE owner = ?");
    RawQuery serviceName(mysql, "SELECT name FROM OfflineServiceName WHERE id = ?");

    const Clock::time_point start = Clock::now();
    const Guid none;
    all.run(none.Raw(), 16, true);
    for (const KXB::KXBGUID& id : ids) {
      const Guid g = KXB::guidToRDBMSGuid(id);
      object.run(g.Raw(), 16, true);
      vm.run(g.Raw(), 16, true);
      devices.run(g.Raw(), 16, true);
      for (auto& c : classes) c->run(g.Raw(), 16, true);
      environment.run(g.Raw(), 16, true);
      int key = environment.columnAsInt(0);
      vtType.run(&key, sizeof key, false);
      key = environment.columnAsInt(1);
      osInfo.run(&key, sizeof key, false);
      if (services.run(g.Raw(), 16, true) > 0) {
        key = services.columnAsInt(0);
        serviceName.run(&key, sizeof key, false);
      }
    }
    elapsed = seconds(start);
  }
  mysql_close(mysql);
  return elapsed;
}

// Every stored sample through the loaders, as the sample store lists them; the devices read.
std::size_t loadAll() {
  KXB::KXBGUIDSet stored;
  if (KXB::SampleLoaders::loadTemplateIds(stored) != 0) throw std::runtime_error("the ids could not be read");
  std::size_t devices = 0;
  for (const KXB::KXBGUID& id : stored) {
    BaseObject object;
    HM_VirtualMachine row;
    KXB::KXBEnvSample sample;
    if (KXB::SampleLoaders::loadTemplateBaseObject(object, id) != 0 ||
        KXB::SampleLoaders::loadVirtualMachineRow(row, id) != 0 || KXB::SampleLoaders::loadVmConfig(row, &sample) != 0)
      throw std::runtime_error("a sample could not be loaded");
    KXB::KXBOptionalProperty<KXN::KXNVMDeviceList> list;
    static_cast<KXN::KXNEnvConfig&>(*sample.config).getDevices(list);
    devices += list.get().size();
  }
  return devices;
}

constexpr int kRounds = 6;

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::atoi(argv[1]) : 1000;
  int rc = 0;
  try {
    const KXB::BenchDatabase database("kxbsampleloadbench");
    const KXN::KXNEnvUpdaterSQL updater;
    std::vector<KXB::KXBGUID> ids;
    for (int i = 0; i < samples; ++i) {
      const KXN::KXNEnv env = makeSample(i);
      if (updater.refreshKXNEnv(env) != 0) throw std::runtime_error("a sample could not be written");
      ids.push_back(env.getEID().toGUID());
    }

    // Alternate rounds after a warm-up, so both read from the same warm server; the best
    // round of each counts (the machine may be busy with other work).
    std::size_t devices = 0;
    loadAll();
    bareRead(database.settings(), ids);
    double loaders = 1e30, bare = 1e30;
    for (int round = 0; round < kRounds; ++round) {
      const Clock::time_point start = Clock::now();
      devices = loadAll();
      const double l = seconds(start);
      const double b = bareRead(database.settings(), ids);
      std::printf("round %d: loaders %.3f s, bare %.3f s\n", round, l, b);
      loaders = std::min(loaders, l);
      bare = std::min(bare, b);
    }
    if (devices != static_cast<std::size_t>(samples) * 10) throw std::runtime_error("devices went missing");

    std::printf("samples: %d, devices: %zu\n", samples, devices);
    std::printf("loaders:  %8.3f s (%.3f ms each)\n", loaders, 1000 * loaders / samples);
    std::printf("bare SQL: %8.3f s (%.3f ms each)\n", bare, 1000 * bare / samples);
    std::printf("ratio loaders/bare: %.2f (aim: at most 1.5)\n", loaders / bare);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    rc = 1;
  }
  return rc;
}
