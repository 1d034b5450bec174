#include "KXBDiskImagePeriodicOperator.h"

#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBOperatorFactory.h"

namespace KXB {

KXBOpFactoryHandle factoryKXBDiskImagePeriodicOperator =
    newOperatorFactory<KXBDiskImagePeriodicOperator, const char*, 1, 1, 1, true>("mn_share_monitor", "", 1);

KXBDiskImagePeriodicOperator::KXBDiskImagePeriodicOperator()
    : KXBPeriodicOperatorPrototype(KXBDiskImageSettings::kDefaultCheckSharesTimeout, "share monitor", 4) {}

KXBDiskImagePeriodicOperator::~KXBDiskImagePeriodicOperator() = default;

int KXBDiskImagePeriodicOperator::reconfigure() {
  const KXBDiskImageSettings settings = KXBDiskImageSettings::read(getConfiguration());
  m_syncLease.store(settings.syncTimeout);
  m_smbPort.store(settings.shareClient.port);
  setPeriod(settings.checkSharesTimeout);
  return KXBPeriodicOperatorPrototype::reconfigure();
}

void KXBDiskImagePeriodicOperator::tick() {
  KXBDiskImageLibraryLocal library{KXBAccessProviderSP()};
  // A failing share is the library's to log; the others of the pass are probed all the same.
  (void)library.setSyncTimeout(m_syncLease.load())
      .setShareClientSettings(KXBShareClientSettings{m_smbPort.load()})
      .checkFileShares();
}

}  // namespace KXB
