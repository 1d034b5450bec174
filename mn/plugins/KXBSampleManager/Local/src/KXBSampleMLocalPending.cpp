// Operations of the sample manager that are still being written: each fails with -1 and
// says so, so callers see a clear refusal instead of a missing symbol. Each leaves this
// file when its body is written.
#include "kxb/ErrorMessage.h"
#include "kxb/KXBSampleMLocal.h"

namespace KXB {
namespace {

int notYet(const char* operation) {
  setErrorMessage("%s: not implemented yet", operation);
  return -1;
}

}  // namespace

int KXBSampleMLocal::add(const KXBEnvSample&, KXBGUID*, bool) { return notYet("add"); }
int KXBSampleMLocal::set(const KXBGUID&, const KXBEnvSample&, KXBEnvSample*, bool) { return notYet("set"); }
int KXBSampleMLocal::del(const KXBGUIDSet&) { return notYet("del"); }
int KXBSampleMLocal::get(KXBEnvSampleList*, const KXBGUIDSet&) { return notYet("get"); }
int KXBSampleMLocal::importSample(const KXBEID&, const KXBGUID&, KXBEnvSample*) { return notYet("importSample"); }
int KXBSampleMLocal::exportSample(const KXBGUID&, KXBEnvSample*) { return notYet("exportSample"); }
int KXBSampleMLocal::clone(const KXBGUID&, KXBGUID*) { return notYet("clone"); }
int KXBSampleMLocal::syncFileShare() { return notYet("syncFileShare"); }
int KXBSampleMLocal::updateTemplatesStatus() { return notYet("updateTemplatesStatus"); }
int KXBSampleMLocal::updateTemplateStatus(const KXBEnvSample&) { return notYet("updateTemplateStatus"); }
int KXBSampleMLocal::getDefaultShareSettings(std::string&, std::string&, std::string&, bool&) {
  return notYet("getDefaultShareSettings");
}
int KXBSampleMLocal::getCompatSamples(const std::set<KXBEID>&, KXBEnvSampleList*) { return notYet("getCompatSamples"); }
int KXBSampleMLocal::reinstall(const KXBEID&) { return notYet("reinstall"); }
void KXBSampleMLocal::removeVmTemplates() { notYet("removeVmTemplates"); }
std::string KXBSampleMLocal::getUniqueName(const std::string& name) {
  notYet("getUniqueName");
  return name;
}
int KXBSampleMLocal::rebaseDevicePaths(const std::shared_ptr<KXN::KXNEnvConfig>&, const std::string&) {
  return notYet("rebaseDevicePaths");
}

}  // namespace KXB
