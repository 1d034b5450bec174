// Listing virtual-machine samples through the sample store (KXBSampleMLocal::get, the
// loaders' set-based list read), beside the set-based bare SQL that reads the same rows:
// the templates' BaseObject rows in one statement, then for each chunk of ids (as many as
// the loaders put in one statement) their settings rows, device rows, the class rows of
// their devices one statement per class table, Environment rows, then the VtType, OSInfo
// and offline-service rows those name; raw prepared statements set up once, every column
// fetched as text and nothing built from it.
// Each sample has 10 devices of 5 classes. After a warm-up of both, twelve alternating rounds
// (each printed: the server's round trips vary from round to round); the best of each is
// compared. Prints store/bare (aim: at most 1.5, and the store under 0.3 s for 1,000).
//
// Starts its own private MariaDB in a temporary folder and removes it at the end.
// Run: build/bin/sample_load_bench [samples]  (default 1000; never run by ctest).
#include <dlfcn.h>
#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BenchDatabase.h"
#include "RowReads.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNVMDeviceClasses.h"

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

// One key of a statement: a GUID (as its 16 bytes) or an integer.
struct Key {
  Guid guid;
  int integer = 0;
  bool isGuid = true;
};

// One raw prepared statement with any number of keys; every result column is fetched as
// text.
class RawQuery {
 public:
  RawQuery(MYSQL* mysql, const std::string& sql) : stmt_(mysql_stmt_init(mysql)) {
    if (mysql_stmt_prepare(stmt_, sql.c_str(), sql.size())) throw std::runtime_error(mysql_stmt_error(stmt_));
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

  // Runs with the keys and fetches every row, calling onRow after each; returns the rows.
  template <class OnRow>
  int run(std::vector<Key>& keys, OnRow onRow) {
    std::vector<MYSQL_BIND> params(keys.size(), MYSQL_BIND{});
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].isGuid) {
        params[i].buffer_type = MYSQL_TYPE_BLOB;
        params[i].buffer = keys[i].guid.Raw();
        params[i].buffer_length = Guid::kSize;
      } else {
        params[i].buffer_type = MYSQL_TYPE_LONG;
        params[i].buffer = &keys[i].integer;
      }
    }
    if ((!params.empty() && mysql_stmt_bind_param(stmt_, params.data())) || mysql_stmt_execute(stmt_) ||
        mysql_stmt_bind_result(stmt_, results_.data()) || mysql_stmt_store_result(stmt_))
      throw std::runtime_error(mysql_stmt_error(stmt_));
    int rows = 0;
    while (mysql_stmt_fetch(stmt_) == 0) {
      ++rows;
      onRow();
    }
    mysql_stmt_free_result(stmt_);
    return rows;
  }
  int run(std::vector<Key>& keys) {
    return run(keys, [] {});
  }

  // Column i of the row just fetched; empty when NULL.
  std::string_view column(std::size_t i) const {
    return nulls_[i] ? std::string_view() : std::string_view(buffers_[i].data(), lengths_[i]);
  }
  int integer(std::size_t i) const { return std::atoi(std::string(column(i)).c_str()); }

 private:
  MYSQL_STMT* stmt_;
  std::vector<std::vector<char>> buffers_;
  std::vector<unsigned long> lengths_;
  std::vector<my_bool> nulls_;
  std::vector<MYSQL_BIND> results_;
};

// The same rows read with bare set-based SQL on a connection of its own; its statements
// are prepared at their first use (in the warm-up) and kept.
class BareReader {
 public:
  explicit BareReader(const KXB::KXBRdbmsSettings& settings) : mysql_(mysql_init(nullptr)) {
    if (!mysql_real_connect(mysql_, nullptr, settings.user.c_str(), nullptr, settings.database.c_str(), 0,
                            settings.socket.c_str(), 0))
      throw std::runtime_error(mysql_error(mysql_));
  }
  ~BareReader() {
    statements_.clear();
    mysql_close(mysql_);
  }
  BareReader(const BareReader&) = delete;
  BareReader& operator=(const BareReader&) = delete;

  // Reads every sample's rows; returns the device rows read.
  int readAll() {
    std::vector<Key> ids, none;
    RawQuery& objects = statement("SELECT id, name, description FROM BaseObject WHERE type = 10");
    objects.run(none, [&] { ids.push_back(Key{Guid::FromRaw(reinterpret_cast<const unsigned char*>(objects.column(0).data()))}); });
    int devices = 0;
    const std::size_t perStatement = KXB::SampleLoaders::kKeysPerStatement;
    for (std::size_t at = 0; at < ids.size(); at += perStatement) {
      std::vector<Key> chunk(ids.begin() + at, ids.begin() + std::min(ids.size(), at + perStatement));
      const std::string in = placeholders(chunk.size());
      statement("SELECT * FROM HM_VirtualMachine WHERE id IN " + in).run(chunk);
      devices += statement("SELECT * FROM HM_VMDevice WHERE vm IN " + in).run(chunk);
      for (const char* table : kClassTables)
        statement(std::string("SELECT c.* FROM ") + table + " c JOIN HM_VMDevice d ON c.device = d.id WHERE d.vm IN " + in)
            .run(chunk);
      std::set<int> types, systems, names;
      RawQuery& environments = statement("SELECT id, vtTypeId, osInfoId, architecture FROM Environment WHERE id IN " + in);
      environments.run(chunk, [&] {
        types.insert(environments.integer(1));
        systems.insert(environments.integer(2));
      });
      RawQuery& services = statement("SELECT owner, nameId FROM OfflineService WHERE owner IN " + in);
      services.run(chunk, [&] { names.insert(services.integer(1)); });
      byIntegers("SELECT id, name FROM VtType WHERE id IN ", types);
      byIntegers("SELECT id, platform, name, third, fourth FROM OSInfo WHERE id IN ", systems);
      byIntegers("SELECT id, name FROM OfflineServiceName WHERE id IN ", names);
    }
    return devices;
  }

 private:
  static constexpr const char* kClassTables[] = {
      "HM_VMFloppyDiskDevice",   "HM_VMHardDiskDevice", "HM_VMNetDevice",  "HM_VMOpticalDiskDevice",
      "HM_VMParallelPortDevice", "HM_VMPCIDevice",      "HM_VMSCSIDevice", "HM_VMSerialPortDevice",
      "HM_VMSoundDevice",        "HM_VMUSBDevice"};

  static std::string placeholders(std::size_t count) {
    std::string text = "(";
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ",?";
    return text + ")";
  }

  RawQuery& statement(const std::string& sql) {
    std::unique_ptr<RawQuery>& st = statements_[sql];
    if (!st) st = std::make_unique<RawQuery>(mysql_, sql);
    return *st;
  }

  void byIntegers(const std::string& select, const std::set<int>& keys) {
    if (keys.empty()) return;
    std::vector<Key> list;
    for (int k : keys) list.push_back(Key{Guid(), k, false});
    statement(select + placeholders(list.size())).run(list);
  }

  MYSQL* mysql_;
  std::map<std::string, std::unique_ptr<RawQuery>> statements_;
};

// Every stored sample as the sample store lists them.
KXB::KXBEnvSampleList listAll(KXB::KXBSampleMLocal& store) {
  KXB::KXBEnvSampleList samples;
  if (store.get(&samples, KXB::KXBGUIDSet()) != 0) throw std::runtime_error("the samples could not be listed");
  return samples;
}

// The devices the listed samples hold; decoded from their configurations outside the
// measured rounds (a listing hands the configurations on as they are).
std::size_t devicesOf(const KXB::KXBEnvSampleList& samples) {
  std::size_t devices = 0;
  for (const KXB::KXBEnvSample& sample : samples) {
    KXB::KXBOptionalProperty<KXN::KXNVMDeviceList> list;
    static_cast<KXN::KXNEnvConfig&>(*sample.config).getDevices(list);
    devices += list.get().size();
  }
  return devices;
}

constexpr int kRounds = 12;

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::atoi(argv[1]) : 1000;
  int rc = 0;
  try {
    const KXB::BenchDatabase database("kxbsampleloadbench");
    {
      // The samples go in through the mirror's updater, MNRelay.so loaded as the host loads it.
      void* plugIn = dlopen(KXB_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
      if (!plugIn) throw std::runtime_error(dlerror());
      auto init = reinterpret_cast<int (*)()>(dlsym(plugIn, "initKXBPlugIn"));
      auto fini = reinterpret_cast<int (*)()>(dlsym(plugIn, "finiKXBPlugIn"));
      if (!init || !fini || init() != 0) throw std::runtime_error("initKXBPlugIn failed");
      int written = 0;
      if (const KXB::KXBEnvUpdaterSP updater = KXB::KXBEnvFactory::getInstance()->getEnvUpdater(KXN::KXNEnv::type))
        for (; written < samples && updater->insert(makeSample(written)) == 0; ++written) {
        }
      fini();
      dlclose(plugIn);
      if (written != samples) throw std::runtime_error("a sample could not be written");
    }

    // Alternate rounds after a warm-up, so both read from the same warm server; the best
    // round of each counts (the machine may be busy with other work).
    KXB::KXBSampleMLocal store{KXB::KXBAccessProviderSP()};
    BareReader reader(database.settings());
    KXB::KXBEnvSampleList listed = listAll(store);
    if (reader.readAll() != samples * 10) throw std::runtime_error("the bare read missed devices");
    double loaders = 1e30, bare = 1e30;
    for (int round = 0; round < kRounds; ++round) {
      listed.clear();  // the last round's samples are freed outside the measure
      Clock::time_point start = Clock::now();
      listed = listAll(store);
      const double l = seconds(start);
      start = Clock::now();
      reader.readAll();
      const double b = seconds(start);
      std::printf("round %d: store %.3f s, bare %.3f s\n", round, l, b);
      loaders = std::min(loaders, l);
      bare = std::min(bare, b);
    }
    const std::size_t devices = devicesOf(listed);
    if (listed.size() != static_cast<std::size_t>(samples) || devices != static_cast<std::size_t>(samples) * 10)
      throw std::runtime_error("samples or devices went missing");

    std::printf("samples: %d, devices: %zu\n", samples, devices);
    std::printf("store:    %8.3f s (%.3f ms each)\n", loaders, 1000 * loaders / samples);
    std::printf("bare SQL: %8.3f s (%.3f ms each)\n", bare, 1000 * bare / samples);
    std::printf("ratio store/bare: %.2f (aim: at most 1.5)\n", loaders / bare);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    rc = 1;
  }
  return rc;
}
