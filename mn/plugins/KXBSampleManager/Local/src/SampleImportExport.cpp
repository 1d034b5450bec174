// importSample and exportSample of KXBSampleMLocal: a sample that already has its
// identity is stored as it comes (no unique name, no storage file, no status row), and a
// stored sample is read whole, with its object's name and description, for a flow that
// hands it on.
#include "SampleLoaders.h"
#include "SampleStoreSteps.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXNEnv.h"
#include "schema/mirror/HM_VirtualMachine.h"
#include "schema/mirror/KX_Container.h"
#include "schema/objects/BaseObject.h"

namespace KXB {

int KXBSampleMLocal::importSample(const KXBEID&, const KXBGUID& id, KXBEnvSample* sample) {
  using namespace SampleStoreSteps;
  if (sample == nullptr || !sample->config) {
    setErrorMessage("Unknown template type");
    return -1;
  }
  // An import names its sample's id; it may replace a template, never another object.
  const StoredObject holder = storedObject(sample->guid);
  if (holder == StoredObject::Unreadable) return -1;
  if (holder == StoredObject::Other) {
    setErrorMessage("The template id %s belongs to another object", sample->guid.toString().c_str());
    return -1;
  }
  const KXBEID eid(sample->guid);
  std::unique_ptr<KXBEnv> env;
  if (typeOf(*sample->config) == KXN::KXNEnv::type) {
    env = std::make_unique<KXN::KXNEnv>(eid, getPhysicalRootLink(), KXBEnvStatus(),
                                        KXN::KXNEnvConfig(KXBVEnvConfig(*sample->config)));
  } else {
    KXG::KXGEnvConfig config{KXBVEnvConfig(*sample->config)};
    config.setSample(KXBOptionalProperty<bool>(true));
    env = std::make_unique<KXG::KXGEnv>(eid, getPhysicalRootLink(), KXBEnvStatus(), config);
  }
  KXBOptionalProperty<std::string> name;
  sample->config->getName(name);
  getContextLocal()->freportProgress("Importing template \"%s\"",
                                     name.isSpecified() ? name.get().c_str() : id.toString().c_str());
  return insertEnv(*env) == 0 ? 0 : -1;
}

int KXBSampleMLocal::exportSample(const KXBGUID& id, KXBEnvSample* sample) {
  if (sample == nullptr) return -1;
  BaseObject object;
  if (SampleLoaders::loadTemplateBaseObject(object, id) != 0) {
    setErrorMessage("Can't find base object with specified ID");
    return -1;
  }
  int result = -1;
  HM_VirtualMachine vm;
  if (SampleLoaders::loadVirtualMachineRow(vm, id) == 0) result = SampleLoaders::loadVmConfig(vm, sample);
  KX_Container ct;
  if (result != 0 && SampleLoaders::loadContainerRow(ct, id) == 0) result = SampleLoaders::loadContainerConfig(ct, sample);
  if (result != 0 || !sample->config) {
    setErrorMessage("Can't find template with specified ID");
    return -1;
  }
  sample->config->setName(object.name.IsNull() ? std::string() : object.name.Get());
  sample->config->setDescription(object.description.IsNull() ? std::string() : object.description.Get());
  return 0;
}

}  // namespace KXB
