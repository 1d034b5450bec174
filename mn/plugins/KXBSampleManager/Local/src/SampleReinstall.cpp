// reinstall of KXBSampleMLocal: a virtual machine is reinstalled by the sample manager of
// its node from the template it was made from. The template must still be stored: a
// machine whose template is gone is refused here rather than sent an empty sample.
#include "kxb/KXNSampleMAgent.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXNEnv.h"

namespace KXB {

int KXBSampleMLocal::reinstall(const KXBEID& vm) {
  const std::unique_ptr<KXBEnv> env = envCache()->getEnvCopy(vm);
  if (!env) {
    setErrorMessage("The specified Virtual Machine doesn't exist");
    return -1;
  }
  if (env->getType() != KXN::KXNEnv::type) {
    setErrorMessage("KXBSampleManager supports only Hemiradix Virtual Machine reinstallation");
    return -1;
  }
  const KXBEID node = env->getParentEID();
  KXBOptionalProperty<KXBGUID> base;
  if (env->getConfig().getBaseSampleId(base) != 0) return -1;
  if (!base.isSpecified()) {
    setErrorMessage("The specified Virtual Machine was not made from a template");
    return -1;
  }
  KXBEnvSampleList samples;
  if (get(&samples, KXBGUIDSet{base.get()}) != 0) return -1;
  if (samples.empty()) {
    setErrorMessage("The template of the specified Virtual Machine doesn't exist");
    return -1;
  }
  const KXBRequestContextLocalSP context = getContextLocal();
  if (!context) return -1;
  KXN::KXNSampleMAgent agent(node, getAccessProvider());
  return agent.sync(getProgressHandler(), context->name).progress(true).log(true).reinstall(vm, samples.front());
}

}  // namespace KXB
