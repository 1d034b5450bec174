// A refresh of many containers through the container updater, beside the minimal SQL
// that writes the same rows (one transaction per container, plain prepared inserts, the
// dictionary and catalogue ids known in advance), then a second refresh with nothing
// changed. Each container has 2 interfaces, 4 addresses, 5 QoS entries (it is a sample,
// so they are written) and an OS template with 3 application templates.
// Prints updater/minimal for the first refresh (aim: at most 1.5) and second/first.
//
// Starts its own private MariaDB in a temporary folder and removes it at the end.
// Run: build/bin/mirror_refresh_bench [containers]  (default 10000; never run by ctest).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "KXGEnvUpdaterSQL.h"
#include "BenchDatabase.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXGEnv.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASVStr.h"

namespace {

using Clock = std::chrono::steady_clock;
using KXB::KXBEID;

const KXBEID kNode(0xBE, 1);

KXG::KXGEnv makeContainer(int i, std::uint64_t idSpace) {
  KXG::KXGEnvConfig c;
  c.setSample(KXB::KXBOptionalProperty<bool>(true));
  c.setVeid(1000 + i);
  c.setName(KXB::KXBOptionalProperty<std::string>("ct" + std::to_string(i)));
  c.setOS(KXB::KXBOS("linux", "centos-7", nullptr, nullptr));
  c.setArchitecture(KXB::KXBOptionalProperty<std::string>("x86_64"));
  c.setOsTemplate(KXB::KXBOptionalProperty<KXG::KXGTemplate>(KXG::KXGTemplate("centos-7", "1")));
  c.setTemplates(KXG::KXGEnvConfig::TemplateList(
      std::vector<KXG::KXGTemplate>{{"mysql", "5.7"}, {"php", "8.1"}, {"redis", "7"}}));
  std::vector<KXG::KXGNetVEth> veths(2);
  for (int n = 0; n < 2; ++n) {
    veths[n].name = "eth" + std::to_string(n);
    veths[n].addresses = {KXB::KXBIPAddress("10." + std::to_string(n) + "." + std::to_string(i / 250) + "." +
                                                std::to_string(i % 250 + 1),
                                            "255.255.0.0"),
                          KXB::KXBIPAddress("2001:db8::" + std::to_string(i) + ":" + std::to_string(n), "64")};
  }
  c.setNetVEths(KXG::KXGEnvConfig::NetVEthList(veths));
  std::set<KXB::KXBQoS> qoses;
  for (const char* name : {"diskspace", "diskinodes", "cpuunits", "physpages", "numproc"}) {
    KXB::KXBQoS q(name);
    q.plain.set(1000 + i);
    qoses.insert(q);
  }
  c.setQoSes(KXB::KXBVEnvConfig::QoSSet(qoses));
  return KXG::KXGEnv(KXBEID(idSpace, i + 1), kNode, KXB::KXBEnvStatus(6), std::move(c));
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The rows the updater writes for one container, as plain inserts with known ids.
struct Minimal {
  int vtType, osInfo, osVersion, appVersions[3], qosNames[5];

  void write(int i) const {
    KXB::KXBRdbmsTran tran;
    auto& s = *tran;
    const ASGuid id(KXB::guidToRDBMSGuid(KXBEID(0xAA, i + 1)));
    const ASGuid parent(KXB::guidToRDBMSGuid(kNode));
    const ASInt sample(10), ctType(2), vt(vtType), os(osInfo), veid(1000 + i), disabled(0), status(6);
    const ASVStr name("ct" + std::to_string(i)), arch("x86_64");
    s.Execute("INSERT INTO BaseObject (id, type, name, parent) VALUES (?, ?, ?, ?)", {id, sample, name, parent});
    s.Execute("INSERT INTO Environment (id, envType, status, vtTypeId, name, osInfoId, architecture, disabled) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
              {id, ctType, status, vt, name, os, arch, disabled});
    const ASInt osv(osVersion);
    s.Execute("INSERT INTO KX_Container (id, veid, osTemplateVersionId) VALUES (?, ?, ?)", {id, veid, osv});
    for (int n = 0; n < 2; ++n) {
      const ASVStr dev("eth" + std::to_string(n));
      const ASInt zero(0);
      s.Execute("INSERT INTO NetDevice (owner, name, flag1, flag2, number, text2) VALUES (?, ?, ?, ?, ?, '')",
                {id, dev, zero, zero, zero});
      const ASInt netId(static_cast<int>(s.GetInsertId()));
      const ASInt64 low4(0x0A000000LL + i), mask4(0xFFFF0000LL), zero64(0LL), low6(i), high6(0x20010DB800000000LL),
          mask6(64LL);
      const ASVStr text4("10.0.0.1"), text6("2001:db8::1");
      s.Execute("INSERT INTO IPAddress (low, mask, netDevice, high, address) VALUES (?, ?, ?, ?, ?)",
                {low4, mask4, netId, zero64, text4});
      s.Execute("INSERT INTO IPAddress (low, mask, netDevice, high, address) VALUES (?, ?, ?, ?, ?)",
                {low6, mask6, netId, high6, text6});
      s.Execute("INSERT INTO KX_NetDevice (netDevice, text1, flag) VALUES (?, '', ?)", {netId, zero});
    }
    for (int q = 0; q < 5; ++q) {
      const ASInt nameId(qosNames[q]);
      const ASInt64 value(1000 + i);
      s.Execute("INSERT INTO Qos (nameId, owner, value) VALUES (?, ?, ?)", {nameId, id, value});
    }
    for (int v : {osVersion, appVersions[0], appVersions[1], appVersions[2]}) {
      const ASInt version(v);
      s.Execute("INSERT INTO KX_TemplateContainerUsage (container, versionId) VALUES (?, ?)", {id, version});
    }
    tran.commit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int containers = argc > 1 ? std::atoi(argv[1]) : 10000;
  int rc = 0;
  {
    try {
      const KXB::BenchDatabase database("kxbmirrorbench");
      {
        KXB::KXBRdbmsTran tran;
        BaseObject node;
        node.id = KXB::guidToRDBMSGuid(kNode);
        node.type = 1;
        node.parent = KXB::guidToRDBMSGuid(KXB::KXBSchema::physicalRootId());
        tran->Insert(node);
        tran.commit();
      }
      const KXG::KXGEnvUpdaterSQL updater;
      std::vector<KXG::KXGEnv> envs;
      envs.reserve(containers);
      for (int i = 0; i < containers; ++i) envs.push_back(makeContainer(i, 0xCC));

      Clock::time_point start = Clock::now();
      for (const auto& env : envs)
        if (updater.refreshKXGEnv(env) != 0) throw std::runtime_error("a refresh failed");
      const double first = seconds(start);

      start = Clock::now();
      for (const auto& env : envs)
        if (updater.refreshKXGEnv(env) != 0) throw std::runtime_error("a refresh failed");
      const double second = seconds(start);

      Minimal minimal{};
      {
        KXB::KXBRdbmsTran tran;
        minimal.vtType = KXB::gainVtTypeId(tran, KXG::KXGEnv::type.c_str());
        KXB::KXBOptionalProperty<std::string> linux("linux"), centos("centos-7"), none;
        minimal.osInfo = KXB::gainOSInfoId(tran, linux, centos, none, none);
        const char* names[] = {"diskspace", "diskinodes", "cpuunits", "physpages", "numproc"};
        for (int q = 0; q < 5; ++q) minimal.qosNames[q] = KXB::gainQosNameId(tran, names[q]);
        tran.commit();
      }
      // Version ids: the catalogue holds exactly the four versions the updater added.
      minimal.osVersion = 1;
      minimal.appVersions[0] = 2;
      minimal.appVersions[1] = 3;
      minimal.appVersions[2] = 4;
      start = Clock::now();
      for (int i = 0; i < containers; ++i) minimal.write(i);
      const double plain = seconds(start);

      std::printf("containers: %d\n", containers);
      std::printf("updater first refresh:  %8.3f s (%.3f ms each)\n", first, 1000 * first / containers);
      std::printf("minimal SQL:            %8.3f s (%.3f ms each)\n", plain, 1000 * plain / containers);
      std::printf("updater second refresh: %8.3f s (%.3f ms each)\n", second, 1000 * second / containers);
      std::printf("ratio updater/minimal: %.2f (aim: at most 1.5)\n", first / plain);
      std::printf("ratio second/first:    %.2f\n", second / first);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      rc = 1;
    }
  }
  return rc;
}
