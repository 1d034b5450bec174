// KXG::KXGEnvConfig: a container's configuration (or a container sample's): the virtual
// environment's configuration with the container's own attributes. Made from the
// environment's virtual configuration (KXB::KXBEnv::getVirtualConfig), sharing its
// message, or empty to be filled by the setters.
// Getters, setters, ownership and threads: as KXB::KXBEnvConfig.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kxb/KXBVEnvConfig.h"
#include "kxb/KXGEnvCapability.h"
#include "kxb/KXGNetVEth.h"
#include "kxb/KXGTemplate.h"

namespace KXG {

class KXGEnvConfig : public KXB::KXBVEnvConfig {
 public:
  using OptBool = KXB::KXBOptionalProperty<bool>;
  using OptString = KXB::KXBOptionalProperty<std::string>;
  using StringMap = KXB::KXBOptionalProperty<std::map<std::string, std::string>>;
  using NetVEthList = KXB::KXBOptionalProperty<std::vector<KXGNetVEth>>;
  using CapabilitySet = KXB::KXBOptionalProperty<std::set<KXGEnvCapability>>;
  using TemplateList = KXB::KXBOptionalProperty<std::vector<KXGTemplate>>;

  KXGEnvConfig() noexcept = default;
  explicit KXGEnvConfig(const KXB::KXBVEnvConfig& config) noexcept : KXB::KXBVEnvConfig(config) {}
  // The first attribute the message holds that doesn't read in its type, the base's
  // first; empty when every one reads.
  std::string unreadableSetting() const;

  int getSample(OptBool& sample) const;
  int setSample(const OptBool& sample);
  int getVeid(int& veid) const;  // the container number
  int setVeid(int veid);
  int getOfflineManagement(OptBool& value) const;
  int setOfflineManagement(const OptBool& value);
  int getOnBoot(OptBool& value) const;
  int setOnBoot(const OptBool& value);
  int getOriginSample(OptString& value) const;
  int setOriginSample(const OptString& value);
  int getVERootVar(OptString& value) const;
  int setVERootVar(const OptString& value);
  int getVEPrivateVar(OptString& value) const;
  int setVEPrivateVar(const OptString& value);
  int getAllowReboot(OptBool& value) const;
  int setAllowReboot(const OptBool& value);
  int getSLMMode(OptString& value) const;
  int setSLMMode(const OptString& value);
  int getNetfilterMode(OptString& value) const;
  int setNetfilterMode(const OptString& value);

  int getNetVEths(NetVEthList& interfaces) const;
  int setNetVEths(const NetVEthList& interfaces);
  int getFeatures(StringMap& features) const;  // name to value, in name order
  int setFeatures(const StringMap& features);
  int getDevNodes(StringMap& nodes) const;
  int setDevNodes(const StringMap& nodes);
  int getWinsServers(StringList& servers) const;  // address texts
  int setWinsServers(const StringList& servers);
  int getCapabilities(CapabilitySet& capabilities) const;
  int setCapabilities(const CapabilitySet& capabilities);

  // The OS template (name and version) and the application templates, in given order.
  int getOsTemplate(KXB::KXBOptionalProperty<KXGTemplate>& osTemplate) const;
  int setOsTemplate(const KXB::KXBOptionalProperty<KXGTemplate>& osTemplate);
  int getTemplates(TemplateList& templates) const;
  int setTemplates(const TemplateList& templates);
};

}  // namespace KXG
