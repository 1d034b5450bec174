// Each mirror table's column list, written and read back without a database: what the
// updater writes comes back into a fresh object, but for the columns the list keeps in
// the mirror only, and a loader's projection names exactly the columns read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "kxb/mirror/AddressColumns.h"
#include "kxb/mirror/ContainerColumns.h"
#include "kxb/mirror/VirtualMachineColumns.h"
#include "kxb/mirror/VmDeviceColumns.h"
#include "schema/mirror/ServerIPAddress.h"

namespace KXB {
namespace {

template <class Row>
std::vector<std::size_t> projected(const std::vector<ASAttribute>& attributes) {
  std::vector<std::size_t> columns;
  for (const ASAttribute& a : attributes) columns.push_back(a.Column());
  std::sort(columns.begin(), columns.end());
  return columns;
}

TEST(MirrorTableTest, AHardDiskComesBackButForItsNinthValue) {
  KXN::KXNVMHardDiskDevice written;
  for (auto* v : {&written.value1, &written.value2, &written.value4, &written.value6, &written.value7}) v->set(7);
  for (auto* v : {&written.value3, &written.value5, &written.value8, &written.value9}) v->set(true);
  HM_VMHardDiskDevice row;
  hardDiskColumns().write(row, written);
  EXPECT_EQ(row.value9.Get(), 1);  // kept in the mirror

  KXN::KXNVMHardDiskDevice read;
  hardDiskColumns().read(row, read);
  EXPECT_EQ(std::tie(read.value1, read.value2, read.value3, read.value4, read.value5, read.value6, read.value7,
                     read.value8),
            std::tie(written.value1, written.value2, written.value3, written.value4, written.value5, written.value6,
                     written.value7, written.value8));
  EXPECT_FALSE(read.value9.isSpecified());
  EXPECT_EQ(projected<HM_VMHardDiskDevice>(hardDiskColumns().readProjection(row, {0})),
            (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(MirrorTableTest, UnspecifiedValuesAreNullAndNullLeavesTheTargetAsItWas) {
  const KXN::KXNVMNetworkDevice none;
  HM_VMNetDevice row;
  networkAdapterColumns().write(row, none);
  EXPECT_TRUE(row.name.IsNull() && row.text4.IsNull() && row.number.IsNull() && row.text2.IsNull());

  KXN::KXNVMNetworkDevice named;
  named.name.set("eth0");
  named.text2.set("mirror only");
  networkAdapterColumns().write(row, named);
  KXN::KXNVMNetworkDevice read;
  read.adapterNumber.set(3);  // a NULL column leaves it
  networkAdapterColumns().read(row, read);
  EXPECT_EQ(read.name.get(), "eth0");
  EXPECT_EQ(read.adapterNumber.get(), 3);
  EXPECT_FALSE(read.text2.isSpecified());
}

TEST(MirrorTableTest, AnOpticalDiskOnAShareKeepsItsCredentialsInTheLocation) {
  KXN::KXNVMOpticalDiskDevice written;
  written.imagePath.set("\\\\server\\share\\cd.iso");
  written.shareUser.set("user");
  written.sharePassword.set("pw");
  HM_VMDevice row;
  vmDeviceColumns().write(row, written);
  EXPECT_EQ(row.systemName.Get(), written.imagePath.get());

  KXN::KXNVMOpticalDiskDevice read;
  vmDeviceColumns().read(row, read);
  takeBackShareLocation(read);
  EXPECT_EQ(read.imagePath.get(), written.imagePath.get());
  EXPECT_EQ(read.shareUser.get(), "user");
  EXPECT_EQ(read.sharePassword.get(), "pw");
}

TEST(MirrorTableTest, ARunningEnvironmentsOwnValuesAreWrittenAndNotTakenBack) {
  KXN::KXNEnvConfig machine;
  ASSERT_EQ(machine.setMemorySize(2048), 0);
  ASSERT_EQ(machine.setHomePath("/vm/home"), 0);
  HM_VirtualMachine vm;
  virtualMachineColumns().write(vm, machine);
  EXPECT_EQ(vm.homePath.Get(), "/vm/home");
  KXN::KXNEnvConfig vmRead;
  virtualMachineColumns().read(vm, vmRead);
  int memory = 0;
  std::string home;
  EXPECT_EQ(vmRead.getMemorySize(memory), 0);
  EXPECT_EQ(memory, 2048);
  EXPECT_NE(vmRead.getHomePath(home), 0);
  const std::vector<std::size_t> vmColumns = projected<HM_VirtualMachine>(virtualMachineColumns().readProjection(vm, {0}));
  EXPECT_EQ(vmColumns.size(), 47u);  // 49 columns but the home path and the VNC-started flag
  EXPECT_EQ(std::count(vmColumns.begin(), vmColumns.end(), 31u) + std::count(vmColumns.begin(), vmColumns.end(), 43u), 0);

  KXG::KXGEnvConfig container;
  ASSERT_EQ(container.setVERootVar(KXBOptionalProperty<std::string>("/vz/root/101")), 0);
  ASSERT_EQ(container.setOnBoot(KXBOptionalProperty<bool>(true)), 0);
  KX_Container ct;
  containerColumns().write(ct, container);
  EXPECT_EQ(ct.veRoot.Get(), "/vz/root/101");
  KXG::KXGEnvConfig ctRead;
  containerColumns().read(ct, ctRead);
  KXBOptionalProperty<bool> onBoot;
  KXBOptionalProperty<std::string> root;
  EXPECT_EQ(ctRead.getOnBoot(onBoot), 0);
  EXPECT_TRUE(onBoot.isSpecified() && onBoot.get());
  ctRead.getVERootVar(root);
  EXPECT_FALSE(root.isSpecified());
  EXPECT_EQ(projected<KX_Container>(containerColumns().readProjection(ct, {0})),
            (std::vector<std::size_t>{0, 1, 2, 3, 7, 8, 9}));
}

TEST(MirrorTableTest, AServerAddressReadsBackInTheFormOfItsList) {
  const struct {
    const char* text;
    ServerAddressList list;
    bool isAddress;
    const char* readBack;
  } cases[] = {
      {"10.1.2.3", IPv4AddressList, true, "10.1.2.3"},
      {"2001:db8::1", IPv6AddressList, true, "2001:db8::1"},
      {"not an address", IPv6AddressList, false, ""},
      {"300.1.2.3", IPv4AddressList, false, ""},
  };
  for (const auto& c : cases) {
    ServerIPAddress row;
    fillServerIPAddress(row, 5, c.text, c.list);
    EXPECT_EQ(row.netDevice.Get(), 5);
    std::string text;
    ServerAddressList list = c.list == IPv4AddressList ? IPv6AddressList : IPv4AddressList;
    ASSERT_EQ(readServerIPAddress(row, text, list), c.isAddress) << c.text;
    if (!c.isAddress) continue;
    EXPECT_EQ(text, c.readBack);
    EXPECT_EQ(list, c.list);
  }
}

}  // namespace
}  // namespace KXB
