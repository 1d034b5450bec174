#include "kxb/KXGEnvConfig.h"

#include "KXBConfigCodec.h"

namespace KXG {

using namespace KXB::ConfigCodec;

// Each attribute is the element named as its getter without "get".
#define KXG_OPTIONAL_ATTR(Name, Holder)                                                     \
  int KXGEnvConfig::get##Name(Holder& value) const { return getOptional(*this, #Name, value); } \
  int KXGEnvConfig::set##Name(const Holder& value) { return setOptional(*this, #Name, value); }

KXG_OPTIONAL_ATTR(Sample, OptBool)
KXG_OPTIONAL_ATTR(OfflineManagement, OptBool)
KXG_OPTIONAL_ATTR(OnBoot, OptBool)
KXG_OPTIONAL_ATTR(OriginSample, OptString)
KXG_OPTIONAL_ATTR(VERootVar, OptString)
KXG_OPTIONAL_ATTR(VEPrivateVar, OptString)
KXG_OPTIONAL_ATTR(AllowReboot, OptBool)
KXG_OPTIONAL_ATTR(SLMMode, OptString)
KXG_OPTIONAL_ATTR(NetfilterMode, OptString)
KXG_OPTIONAL_ATTR(NetVEths, NetVEthList)
KXG_OPTIONAL_ATTR(Features, StringMap)
KXG_OPTIONAL_ATTR(DevNodes, StringMap)
KXG_OPTIONAL_ATTR(WinsServers, StringList)
KXG_OPTIONAL_ATTR(Capabilities, CapabilitySet)
KXG_OPTIONAL_ATTR(OsTemplate, KXB::KXBOptionalProperty<KXGTemplate>)
KXG_OPTIONAL_ATTR(Templates, TemplateList)

#undef KXG_OPTIONAL_ATTR

int KXGEnvConfig::getVeid(int& veid) const { return getPlain(*this, "Veid", veid); }
int KXGEnvConfig::setVeid(int veid) { return setPlain(*this, "Veid", veid); }

}  // namespace KXG
