/*
 * Deletes the virtual-machine templates from the database one at a time, passing over those the
 * caller's keep function holds to. The member without arguments runs the same loop with a keep
 * that refuses nothing, so no such template is spared.
 */
#include "TemplateRemoval.h"

#include "SampleStoreClaims.h"
#include "SampleStoreSteps.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXNEnv.h"
#include "kxb/Log2.h"
#include "kxb/mirror/MirrorObjects.h"

namespace KXB {

void TemplateRemoval::removeVmTemplates(KXBSampleMLocal& samples, const std::function<bool(const KXBGUID&)>& keep) {
  using namespace SampleStoreSteps;
  KXBEnvSampleList listed;
  // A list that can't be read ends the call with nothing removed and no result for the caller.
  if (samples.get(&listed, KXBGUIDSet()) != 0) return;
  bool reported = false;
  for (const KXBEnvSample& sample : listed) {
    if (typeOf(*sample.config) != KXN::KXNEnv::type) continue;
    // A change of the template in flight ends first; keep then knows of it.
    const SampleStoreClaims::Claim claim = SampleStoreClaims::process().claimTemplates({sample.guid});
    if (keep(sample.guid)) continue;
    // Reported once, before the first removal, so a run that keeps everything stays silent.
    if (!reported) {
      samples.getContextLocal()->freportProgress("Removing previous Library Templates");
      reported = true;
    }
    if (removeBaseObject(KXBEID(sample.guid)) != 0)
      KXB_LOG2(kLogComponent).put(3, "Failed to delete Library Template: \"%s\"", displayName(sample).c_str());
  }
}

void KXBSampleMLocal::removeVmTemplates() {
  TemplateRemoval::removeVmTemplates(*this, [](const KXBGUID&) { return false; });
}

}  // namespace KXB
