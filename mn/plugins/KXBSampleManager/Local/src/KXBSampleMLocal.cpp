#include "kxb/KXBSampleMLocal.h"

namespace KXB {

KXBSampleMLocal::KXBSampleMLocal(const KXBAccessProviderSP& accessProvider)
    : KXBRequestModificatorLocal<KXBSampleM>(accessProvider) {}

KXBSampleMLocal::~KXBSampleMLocal() = default;

int KXBSampleMLocal::add(const KXBEnvSample& sample, KXBGUID* id) { return add(sample, id, true); }

int KXBSampleMLocal::set(const KXBGUID& id, const KXBEnvSample& sample, KXBEnvSample* result) {
  return set(id, sample, result, true);
}

}  // namespace KXB
