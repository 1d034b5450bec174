// A refresh of many containers through the container updater (all passed at once, as the
// environment cache passes a report), beside the SQL that writes the same rows: set-based
// (multi-row inserts, a table at a time, 200 containers per transaction like the updater)
// and, for comparison, one transaction of single-row inserts per container; the
// dictionary, catalogue and interface ids are known in advance. Then a second refresh
// with nothing changed. Each container has 2 interfaces, 4 addresses, 5 QoS entries (it
// is a sample, so they are written) and an OS template with 3 application templates.
// Prints updater/set-based for the first refresh (aim: at most 1.5), updater/minimal and
// second/first. The first refresh and the set-based SQL are each the best of three rounds
// of new containers, taken in turn.
//
// "move": the containers below one node, then a refresh that puts every second one below
// another node, beside the set-based SQL of the same move (their parent, ancestor rows and
// Environment row's parent id, 200 containers a transaction);
// prints move/set-based (aim: at most 2) and move/first refresh of all of them.
// "remove": the node's sync that removes all its containers, for the count given and ten
// times as many; prints the ratio of the time per container (aim: 1, linear).
//
// Starts its own private MariaDB in a temporary folder and removes it at the end.
// Run: build/bin/mirror_refresh_bench [containers] [cases]  (default 10000 and
// "refresh,move,remove"; never run by ctest).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "KXBHWNUpdaterSQL.h"
#include "KXGEnvUpdaterSQL.h"
#include "BenchDatabase.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXGEnv.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "schema/mirror/Environment.h"
#include "schema/mirror/IPAddress.h"
#include "schema/mirror/KX_Container.h"
#include "schema/mirror/KX_NetDevice.h"
#include "schema/mirror/KX_TemplateContainerUsage.h"
#include "schema/mirror/NetDevice.h"
#include "schema/mirror/Qos.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASExecuteList.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInserter.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASUpdater.h"
#include "sqbind/ASVStr.h"

namespace {

using Clock = std::chrono::steady_clock;
using KXB::KXBEID;

const KXBEID kNode(0xBE, 1);
const KXBEID kMovedFrom(0xBE, 2), kMovedTo(0xBE, 3), kEmptied(0xBE, 4);

KXG::KXGEnv makeContainer(int i, std::uint64_t idSpace, const KXBEID& parent = kNode) {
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
  return KXG::KXGEnv(KXBEID(idSpace, i + 1), parent, KXB::KXBEnvStatus(6), std::move(c));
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

// The same rows as Minimal, a table at a time in multi-row inserts, containers
// [begin, end) in one transaction; interface ids from firstNetId on. objectType: 10 for
// samples, as the updater writes these containers; 2 for containers a node's sync removes.
void writeSetBased(const Minimal& ids, int begin, int end, int firstNetId, std::uint64_t idSpace,
                   const KXBEID& parent = kNode, int objectType = 10) {
  KXB::KXBRdbmsTran tran;
  auto& s = *tran;
  const auto guid = [&](int i) { return KXB::guidToRDBMSGuid(KXBEID(idSpace, i + 1)); };
  const auto netId = [&](int i, int n) { return firstNetId + 2 * (i - begin) + n; };
  {
    BaseObject o;
    ASInserter rows(s, {o.Attr(o.id), o.Attr(o.type), o.Attr(o.name), o.Attr(o.parent)});
    for (int i = begin; i < end; ++i) {
      o.id = guid(i);
      o.type = objectType;
      o.name = "ct" + std::to_string(i);
      o.parent = KXB::guidToRDBMSGuid(parent);
      rows.Add();
    }
    rows.Flush();
  }
  {
    Environment e;
    ASInserter rows(s, {e.Attr(e.id), e.Attr(e.envType), e.Attr(e.status), e.Attr(e.vtTypeId), e.Attr(e.name),
                        e.Attr(e.osInfoId), e.Attr(e.architecture), e.Attr(e.disabled)});
    for (int i = begin; i < end; ++i) {
      e.id = guid(i);
      e.envType = 2;
      e.status = 6;
      e.vtTypeId = ids.vtType;
      e.name = "ct" + std::to_string(i);
      e.osInfoId = ids.osInfo;
      e.architecture = "x86_64";
      e.disabled = 0;
      rows.Add();
    }
    rows.Flush();
  }
  {
    KX_Container k;
    ASInserter rows(s, {k.Attr(k.id), k.Attr(k.veid), k.Attr(k.osTemplateVersionId)});
    for (int i = begin; i < end; ++i) {
      k.id = guid(i);
      k.veid = 1000 + i;
      k.osTemplateVersionId = ids.osVersion;
      rows.Add();
    }
    rows.Flush();
  }
  {
    NetDevice d;
    ASInserter rows(s, {d.Attr(d.id), d.Attr(d.owner), d.Attr(d.name), d.Attr(d.flag1), d.Attr(d.flag2),
                        d.Attr(d.number), d.Attr(d.text2)});
    for (int i = begin; i < end; ++i)
      for (int n = 0; n < 2; ++n) {
        d.id = netId(i, n);
        d.owner = guid(i);
        d.name = "eth" + std::to_string(n);
        d.flag1 = 0;
        d.flag2 = 0;
        d.number = 0;
        d.text2 = "";
        rows.Add();
      }
    rows.Flush();
  }
  {
    IPAddress a;
    ASInserter rows(s, {a.Attr(a.low), a.Attr(a.mask), a.Attr(a.netDevice), a.Attr(a.high), a.Attr(a.address)});
    for (int i = begin; i < end; ++i)
      for (int n = 0; n < 2; ++n) {
        a.netDevice = netId(i, n);
        a.low = 0x0A000000LL + i;
        a.mask = 0xFFFF0000LL;
        a.high = 0LL;
        a.address = "10.0.0.1";
        rows.Add();
        a.low = static_cast<long long>(i);
        a.mask = 64LL;
        a.high = 0x20010DB800000000LL;
        a.address = "2001:db8::1";
        rows.Add();
      }
    rows.Flush();
  }
  {
    KX_NetDevice x;
    ASInserter rows(s, {x.Attr(x.netDevice), x.Attr(x.text1), x.Attr(x.flag)});
    for (int i = begin; i < end; ++i)
      for (int n = 0; n < 2; ++n) {
        x.netDevice = netId(i, n);
        x.text1 = "";
        x.flag = 0;
        rows.Add();
      }
    rows.Flush();
  }
  {
    Qos q;
    ASInserter rows(s, {q.Attr(q.nameId), q.Attr(q.owner), q.Attr(q.value)});
    for (int i = begin; i < end; ++i)
      for (int n = 0; n < 5; ++n) {
        q.nameId = ids.qosNames[n];
        q.owner = guid(i);
        q.value = 1000LL + i;
        rows.Add();
      }
    rows.Flush();
  }
  {
    KX_TemplateContainerUsage u;
    ASInserter rows(s, {u.Attr(u.container), u.Attr(u.versionId)});
    for (int i = begin; i < end; ++i)
      for (int v : {ids.osVersion, ids.appVersions[0], ids.appVersions[1], ids.appVersions[2]}) {
        u.container = guid(i);
        u.versionId = v;
        rows.Add();
      }
    rows.Flush();
  }
  tran.commit();
}

int nextNetDeviceId() {
  KXB::KXBRdbmsTran tran;
  NetDevice d;
  ASCursor cursor(*tran);
  cursor.Filter().Project({ASAttribute::Max(d.Attr(d.id))});
  return cursor.Fetch() && d.id.IsNotNull() ? d.id.Get() + 1 : 1;
}

void insertNode(const KXBEID& id) {
  KXB::KXBRdbmsTran tran;
  BaseObject node;
  node.id = KXB::guidToRDBMSGuid(id);
  node.type = 1;
  node.parent = KXB::guidToRDBMSGuid(KXB::KXBSchema::physicalRootId());
  tran->Insert(node);
  tran.commit();
}

std::vector<KXB::KXBEnvUpdater::Offer> offersOf(const std::vector<KXG::KXGEnv>& envs, bool fresh) {
  std::vector<KXB::KXBEnvUpdater::Offer> offers;
  offers.reserve(envs.size());
  for (const auto& env : envs) offers.push_back({&env, fresh});
  return offers;
}

// Seconds the updater takes for offers; throws when one fails.
double refreshTime(const KXG::KXGEnvUpdaterSQL& updater, const std::vector<KXB::KXBEnvUpdater::Offer>& offers) {
  const Clock::time_point start = Clock::now();
  for (int rc : updater.refreshMany(offers))
    if (rc != 0) throw std::runtime_error("a refresh failed");
  return seconds(start);
}

// The ids the set-based SQL writes: dictionaries the updater has filled by now, and the
// catalogue's versions, which hold exactly the four the updater added.
Minimal minimalIds() {
  Minimal minimal{};
  KXB::KXBRdbmsTran tran;
  minimal.vtType = KXB::gainVtTypeId(tran, KXG::KXGEnv::type.c_str());
  KXB::KXBOptionalProperty<std::string> linux("linux"), centos("centos-7"), none;
  minimal.osInfo = KXB::gainOSInfoId(tran, linux, centos, none, none);
  const char* names[] = {"diskspace", "diskinodes", "cpuunits", "physpages", "numproc"};
  for (int q = 0; q < 5; ++q) minimal.qosNames[q] = KXB::gainQosNameId(tran, names[q]);
  tran.commit();
  minimal.osVersion = 1;
  minimal.appVersions[0] = 2;
  minimal.appVersions[1] = 3;
  minimal.appVersions[2] = 4;
  return minimal;
}

// containers below parent through the set-based SQL, 200 a transaction.
void fillSetBased(const Minimal& minimal, int containers, std::uint64_t idSpace, const KXBEID& parent,
                  int objectType = 10) {
  const int firstNetId = nextNetDeviceId();
  for (int begin = 0; begin < containers; begin += 200)
    writeSetBased(minimal, begin, std::min(containers, begin + 200), firstNetId + 2 * begin, idSpace, parent,
                  objectType);
}

void refreshCase(const KXG::KXGEnvUpdaterSQL& updater, int containers) {
  // Rounds of new containers (each a first refresh) and of the same rows set-based, in
  // turn; the best round of each counts, so that neither alone pays for a cold server
  // or a moment the machine is busy with other work.
  constexpr int kRounds = 3;
  double first = 1e300, setBased = 1e300, second = 0;
  Minimal minimal{};
  for (int round = 0; round < kRounds; ++round) {
    std::vector<KXG::KXGEnv> envs;
    envs.reserve(containers);
    for (int i = 0; i < containers; ++i) envs.push_back(makeContainer(i, 0xC0 + round));
    first = std::min(first, refreshTime(updater, offersOf(envs, true)));
    if (round == 0) {
      second = refreshTime(updater, offersOf(envs, false));
      minimal = minimalIds();
    }
    const Clock::time_point start = Clock::now();
    fillSetBased(minimal, containers, 0xA0 + round, kNode);
    setBased = std::min(setBased, seconds(start));
  }

  const Clock::time_point start = Clock::now();
  for (int i = 0; i < containers; ++i) minimal.write(i);
  const double plain = seconds(start);

  std::printf("containers: %d\n", containers);
  std::printf("updater first refresh:  %8.3f s (%.3f ms each)\n", first, 1000 * first / containers);
  std::printf("set-based SQL:          %8.3f s (%.3f ms each)\n", setBased, 1000 * setBased / containers);
  std::printf("minimal SQL:            %8.3f s (%.3f ms each)\n", plain, 1000 * plain / containers);
  std::printf("updater second refresh: %8.3f s (%.3f ms each)\n", second, 1000 * second / containers);
  std::printf("ratio updater/set-based: %.2f (aim: at most 1.5)\n", first / setBased);
  std::printf("ratio updater/minimal: %.2f\n", first / plain);
  std::printf("ratio second/first:    %.2f\n", second / first);
}

void moveCase(const KXG::KXGEnvUpdaterSQL& updater, int containers) {
  insertNode(kMovedFrom);
  insertNode(kMovedTo);
  std::vector<KXG::KXGEnv> envs, moved;
  for (int i = 0; i < containers; ++i) envs.push_back(makeContainer(i, 0xD0, kMovedFrom));
  const double first = refreshTime(updater, offersOf(envs, true));
  for (int i = 0; i < containers; i += 2) moved.push_back(makeContainer(i, 0xD0, kMovedTo));
  const double move = refreshTime(updater, offersOf(moved, false));

  // The same move written set-based, 200 containers a transaction as the updater batches
  // them: their parent, their ancestor rows and their Environment row's parent id. The
  // triggers on BaseObject would keep the ancestors row by row, so the objects and their
  // ancestors are copies without triggers, and the set-based SQL keeps them itself.
  fillSetBased(minimalIds(), containers, 0xD1, kMovedFrom);
  {
    KXB::KXBRdbmsTran tran;
    tran->Execute("CREATE TABLE MovedObject LIKE BaseObject");
    tran->Execute("CREATE TABLE MovedAncestor LIKE ObjectAncestor");
    tran->Execute("INSERT INTO MovedObject SELECT * FROM BaseObject");
    tran->Execute("INSERT INTO MovedAncestor SELECT * FROM ObjectAncestor");
    tran.commit();
  }
  std::vector<Guid> ids;
  for (int i = 0; i < containers; i += 2) ids.push_back(KXB::guidToRDBMSGuid(KXBEID(0xD1, i + 1)));
  const ASGuid to(KXB::guidToRDBMSGuid(kMovedTo));
  const ASVStr toText(kMovedTo.toString());
  const Clock::time_point start = Clock::now();
  for (std::size_t begin = 0; begin < ids.size(); begin += 200) {
    const std::size_t end = std::min(ids.size(), begin + 200);
    std::string in = "?";
    for (std::size_t i = begin + 1; i < end; ++i) in += ", ?";
    std::vector<ASGuid> values(ids.begin() + begin, ids.begin() + end);
    std::vector<const ASValue*> batch;
    for (const ASGuid& v : values) batch.push_back(&v);
    const auto with = [&](std::vector<const ASValue*> first) {
      first.insert(first.end(), batch.begin(), batch.end());
      return first;
    };
    KXB::KXBRdbmsTran tran;
    ASExecuteList(*tran, "UPDATE MovedObject SET parent = ? WHERE id IN (" + in + ")", with({&to}));
    ASExecuteList(*tran, "DELETE FROM MovedAncestor WHERE object IN (" + in + ")", batch);
    ASExecuteList(*tran,
                  "INSERT INTO MovedAncestor (object, ancestor) SELECT b.id, a.ancestor FROM MovedObject b"
                  " JOIN (SELECT ? AS ancestor UNION ALL SELECT ancestor FROM MovedAncestor WHERE object = ?) a"
                  " WHERE b.id IN (" + in + ")",
                  with({&to, &to}));
    ASExecuteList(*tran, "UPDATE Environment SET parentEid = ? WHERE id IN (" + in + ")", with({&toText}));
    tran.commit();
  }
  const double setBased = seconds(start);

  std::printf("containers: %d, %zu of them move to another node\n", containers, moved.size());
  std::printf("updater first refresh of all: %8.3f s\n", first);
  std::printf("updater move:                 %8.3f s (%.3f ms each)\n", move, 1000 * move / moved.size());
  std::printf("set-based SQL of the move:    %8.3f s (%.3f ms each)\n", setBased, 1000 * setBased / moved.size());
  std::printf("ratio move/set-based: %.2f (aim: at most 2)\n", move / setBased);
  std::printf("ratio move/first refresh of all: %.2f\n", move / first);
}

// Seconds the node's sync takes to remove its containers, which the set-based SQL wrote
// (as containers: the sync leaves samples alone).
double removalTime(const KXB::BenchDatabase& database, const KXB::KXBHWNodeUpdaterSQL& nodes, int containers,
                   std::uint64_t idSpace) {
  insertNode(kEmptied);
  fillSetBased(minimalIds(), containers, idSpace, kEmptied, 2);
  database.flushDirtyPages();
  const Clock::time_point start = Clock::now();
  if (nodes.sync(kEmptied, {}) != 0) throw std::runtime_error("the removal failed");
  const double taken = seconds(start);
  {
    KXB::KXBRdbmsTran tran;
    const ASGuid node(KXB::guidToRDBMSGuid(kEmptied));
    ASInt64 left;
    ASCursor cursor(*tran, "SELECT COUNT(*) FROM BaseObject WHERE parent = ?", {&node}, {&left});
    if (!cursor.Fetch() || left.Get() != 0) throw std::runtime_error("the sync left containers below the node");
  }
  KXB::KXBRdbmsTran tran;
  BaseObject o;
  ASDeleter(*tran, o).Where(o.Attr(o.id) == KXB::guidToRDBMSGuid(kEmptied)).Execute();
  tran.commit();
  return taken;
}

void removeCase(const KXB::BenchDatabase& database, const KXG::KXGEnvUpdaterSQL& updater, int containers) {
  // The catalogue and dictionaries the set-based SQL names, from one refresh.
  std::vector<KXG::KXGEnv> one{makeContainer(0, 0xBF)};
  refreshTime(updater, offersOf(one, true));
  const KXB::KXBHWNodeUpdaterSQL nodes;
  const double few = removalTime(database, nodes, containers, 0xE0);
  const double many = removalTime(database, nodes, 10 * containers, 0xE1);
  std::printf("removal of %d containers:  %8.3f s (%.3f ms each)\n", containers, few, 1000 * few / containers);
  std::printf("removal of %d containers: %8.3f s (%.3f ms each)\n", 10 * containers, many,
              1000 * many / (10 * containers));
  std::printf("ratio per container, %d/%d: %.2f (aim: 1, linear)\n", 10 * containers, containers,
              (many / (10 * containers)) / (few / containers));
}

}  // namespace

int main(int argc, char** argv) {
  const int containers = argc > 1 ? std::atoi(argv[1]) : 10000;
  const std::string cases = argc > 2 ? argv[2] : "refresh,move,remove";
  const auto wanted = [&](const std::string& name) { return ("," + cases + ",").find("," + name + ",") != std::string::npos; };
  int rc = 0;
  {
    try {
      // A buffer pool that holds the rows of the removal of 100,000 containers: a default
      // one would measure the disk beside it.
      const KXB::BenchDatabase database("kxbmirrorbench", {"--innodb-buffer-pool-size=1G"});
      insertNode(kNode);
      const KXG::KXGEnvUpdaterSQL updater;
      if (wanted("refresh")) refreshCase(updater, containers);
      if (wanted("move")) moveCase(updater, containers);
      if (wanted("remove")) removeCase(database, updater, containers);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      rc = 1;
    }
  }
  return rc;
}
