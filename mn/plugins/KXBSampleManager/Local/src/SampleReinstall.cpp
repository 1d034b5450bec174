// reinstall of KXBSampleMLocal: a virtual machine is reinstalled by the sample manager of
// its node from the template it was made from. The template must still be stored: a
// machine whose template is gone is refused here rather than sent an empty sample.
#include "SampleStoreSteps.h"
#include "kxb/KXNSampleMAgent.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXBRequestSyncHandlerPrototype.h"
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
  if (env->getConfig().getBaseSampleId(base) != 0 || !base.isSpecified()) {
    setErrorMessage("Base sample ID is not specified");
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
  // The request's own handler carries the node's progress; a fresh one would do too, but
  // this one also holds the node's error text once the call returns.
  KXBRequestSyncHandlerSP handler = getProgressHandler();
  if (!handler) handler = new KXBRequestSyncHandlerPrototype;
  KXN::KXNSampleMAgent agent(node, getAccessProvider());
  const int result = agent.sync(handler, context->name).progress(true).log(true).reinstall(vm, samples.front());
  if (result != 0) SampleStoreSteps::setNodeFailure(result, handler->errorData().message);
  return result;
}

}  // namespace KXB
