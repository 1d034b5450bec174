#include "kxb/KXBSampleMLocal.h"

#include <atomic>

namespace KXB {

namespace {
// The port is the settings' one value; an atomic, as reconfigure runs beside requests.
std::atomic<int> gDefaultSmbPort{0};
}  // namespace

KXBSampleMLocal::KXBSampleMLocal(const KXBAccessProviderSP& accessProvider)
    : KXBRequestModificatorLocal<KXBSampleM>(accessProvider), m_shareClient{gDefaultSmbPort.load()} {}

void KXBSampleMLocal::setShareClientDefaults(const KXBShareClientSettings& settings) noexcept {
  gDefaultSmbPort.store(settings.port);
}

KXBSampleMLocal::~KXBSampleMLocal() = default;

int KXBSampleMLocal::add(const KXBEnvSample& sample, KXBGUID* id) { return add(sample, id, true); }

int KXBSampleMLocal::set(const KXBGUID& id, const KXBEnvSample& sample, KXBEnvSample* result) {
  return set(id, sample, result, true);
}

}  // namespace KXB
