#include "TemplateRemoval.h"

#include "SampleStoreSteps.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXNEnv.h"
#include "kxb/Log2.h"
#include "kxb/mirror/MirrorObjects.h"

namespace KXB {

void TemplateRemoval::removeVmTemplates(KXBSampleMLocal& samples, const KXBGUIDSet& keep) {
  using namespace SampleStoreSteps;
  KXBEnvSampleList listed;
  if (samples.get(&listed, KXBGUIDSet()) != 0) return;
  bool reported = false;
  for (const KXBEnvSample& sample : listed) {
    if (typeOf(*sample.config) != KXN::KXNEnv::type || keep.count(sample.guid) != 0) continue;
    if (!reported) {
      samples.getContextLocal()->freportProgress("Removing previous Library Templates");
      reported = true;
    }
    if (removeBaseObject(KXBEID(sample.guid)) != 0)
      KXB_LOG2(kLogComponent).put(3, "Failed to delete Library Template: \"%s\"", displayName(sample).c_str());
  }
}

void KXBSampleMLocal::removeVmTemplates() { TemplateRemoval::removeVmTemplates(*this, KXBGUIDSet()); }

}  // namespace KXB
