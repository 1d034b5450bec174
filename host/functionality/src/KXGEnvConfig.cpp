/*
 * Generates the getter and setter of each optional attribute from one list, and uses the same list
 * again to check them. unreadableSetting asks the base class first, then tries the listed getters
 * in order and lastly Veid, and returns the first name that fails. An attribute added to the list
 * thus gets both accessors and the check.
 */
#include "kxb/KXGEnvConfig.h"

#include "KXBConfigCodec.h"

namespace KXG {

using namespace KXB::ConfigCodec;

// Each attribute is the element named as its getter without "get", with the holder its
// getter fills.
#define KXG_OPTIONAL_ATTRS(X) \
  X(Sample, OptBool) \
  X(OfflineManagement, OptBool) \
  X(OnBoot, OptBool) \
  X(OriginSample, OptString) \
  X(VERootVar, OptString) \
  X(VEPrivateVar, OptString) \
  X(AllowReboot, OptBool) \
  X(SLMMode, OptString) \
  X(NetfilterMode, OptString) \
  X(NetVEths, NetVEthList) \
  X(Features, StringMap) \
  X(DevNodes, StringMap) \
  X(WinsServers, StringList) \
  X(Capabilities, CapabilitySet) \
  X(OsTemplate, KXB::KXBOptionalProperty<KXGTemplate>) \
  X(Templates, TemplateList)

// #Name turns the token into the element name: X(OnBoot, OptBool) gives getOnBoot and setOnBoot on
// "OnBoot".
#define KXG_OPTIONAL_ATTR(Name, Holder)                                                     \
  int KXGEnvConfig::get##Name(Holder& value) const { return getOptional(*this, #Name, value); } \
  int KXGEnvConfig::set##Name(const Holder& value) { return setOptional(*this, #Name, value); }
KXG_OPTIONAL_ATTRS(KXG_OPTIONAL_ATTR)
#undef KXG_OPTIONAL_ATTR

int KXGEnvConfig::getVeid(int& veid) const { return getPlain(*this, "Veid", veid); }
int KXGEnvConfig::setVeid(int veid) { return setPlain(*this, "Veid", veid); }

std::string KXGEnvConfig::unreadableSetting() const {
  if (std::string name = KXBVEnvConfig::unreadableSetting(); !name.empty()) return name;
  // The listed getters run even for absent elements, so a message must be there; Veid is a plain
  // value and is looked up first.
  if (!hasMessage()) return std::string();
#define KXG_READS(Name, Holder) \
  if (Holder value; get##Name(value) != 0) return #Name;
  KXG_OPTIONAL_ATTRS(KXG_READS)
#undef KXG_READS
  if (int veid = 0; findElement("Veid") && getVeid(veid) != 0) return "Veid";
  return std::string();
}

}  // namespace KXG
