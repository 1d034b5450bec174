// KXBLibFunctionality: the functionality kit, one per process: one multiplexer per
// functionality kind of the host, constructed in the order below and destroyed in the
// reverse. Reached through KXBFunctionality<KXBLibFunctionality>::kit(); lifetime in
// KXBFunctionality.h. The kinds are only named here: a multiplexer holds shared handles,
// so a kind's interface need not be complete to keep its registry.
//
// Kind K is the class KXB::KXB<K> and its multiplexer is get<K>Multiplexer(): the local
// libraries of this system register with getManagementNodeMultiplexer (KXBManagementNode),
// getDiskImageLibraryMultiplexer (KXBDiskImageLibrary), getSampleMMultiplexer (KXBSampleM),
// getIPPoolMMultiplexer (KXBIPPoolM) and getPolicyMMultiplexer (KXBPolicyM).
#pragma once

#include <boost/shared_ptr.hpp>

#include "kxb/KXBFunctionalMultiplexer.h"
#include "kxb/KXBFunctionality.h"

// X(kind) for every kind, in member order.
#define KXB_FUNCTIONALITY_KINDS(X)                                                                             \
  X(AuthM) X(DirM) X(SessionM) X(EnvM) X(ComputerM) X(DevM) X(ServiceM) X(OpLog) X(SnapshotM) X(UserM)         \
  X(ProcessM) X(Filer) X(EventLog) X(PkgM) X(ResLog) X(Pager) X(ProcessMonitor) X(ResourceM) X(PerfMon)       \
  X(FirewallM) X(Migrator) X(BackupM) X(Scheduler) X(Mailer) X(AlertM) X(DataStorageM) X(SecurityM)           \
  X(NetworkM) X(InfrastructureM) X(SSO) X(UserProfile) X(IPPoolM) X(ManagementNode) X(DiskImageLibrary)      \
  X(SampleM) X(PolicyM) X(PolicySl)

namespace KXB {

#define KXB_DECLARE_KIND(kind) class KXB##kind;
KXB_FUNCTIONALITY_KINDS(KXB_DECLARE_KIND)
#undef KXB_DECLARE_KIND

class KXBLibFunctionality : public KXBFunctionality<KXBLibFunctionality> {
 public:
  KXBLibFunctionality();
  ~KXBLibFunctionality();
  KXBLibFunctionality(const KXBLibFunctionality&) = delete;
  KXBLibFunctionality& operator=(const KXBLibFunctionality&) = delete;

#define KXB_KIND_ACCESSOR(kind)                                                                    \
  KXBFunctionalMultiplexer<boost::shared_ptr<KXB##kind>>& get##kind##Multiplexer() noexcept { \
    return m_##kind;                                                                               \
  }
  KXB_FUNCTIONALITY_KINDS(KXB_KIND_ACCESSOR)
#undef KXB_KIND_ACCESSOR

 private:
#define KXB_KIND_MEMBER(kind) KXBFunctionalMultiplexer<boost::shared_ptr<KXB##kind>> m_##kind;
  KXB_FUNCTIONALITY_KINDS(KXB_KIND_MEMBER)
#undef KXB_KIND_MEMBER
};

// The kit lives in kxbfunctionality; no other library defines it.
template <>
KXBLibFunctionality KXBFunctionality<KXBLibFunctionality>::m_kit;

}  // namespace KXB
