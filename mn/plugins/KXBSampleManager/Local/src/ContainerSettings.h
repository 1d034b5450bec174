// The parts of a container sample beyond type, OS and architecture, each from the tables
// the mirror writes them to: the KX_Container settings, QoS entries, capabilities,
// virtual network interfaces with their addresses, network settings, features and device
// nodes, and the OS and application templates. Loader rules: SampleLoaders.h; a list
// loader that fails part-way leaves its output as it was.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBQoS.h"
#include "kxb/KXGEnvCapability.h"
#include "kxb/KXGNetVEth.h"
#include "kxb/KXGTemplate.h"

class KX_Container;

namespace KXG {
class KXGEnvConfig;
}

namespace KXB::SampleLoaders {

// Columns 1, 2, 3, 7, 8, 9; the root and private paths and the container number belong to
// a running container, not to a sample.
void fillContainerSettings(const KX_Container& row, KXG::KXGEnvConfig& config);

// A Qos row whose name id has no QosName row is left out.
int loadQoSes(std::set<KXBQoS>& qoses, const KXBGUID& id);
int loadCapabilities(std::set<KXG::KXGEnvCapability>& capabilities, const KXBGUID& id);
// Addresses come back as readable texts: dotted IPv4 for the IPv4 list, IPv6 text for
// the IPv6 list.
int loadNetVEths(std::vector<KXG::KXGNetVEth>& interfaces, const KXBGUID& id);
// Setting types 0 (name server), 1 (search domain) and 3 (WINS server); others are
// ignored. Each output is given only when a value of its type was found.
int loadNetworkSettings(KXBOptionalProperty<std::set<std::string>>& searchDomains,
                        KXBOptionalProperty<std::vector<std::string>>& nameServers,
                        KXBOptionalProperty<std::vector<std::string>>& winsServers, const KXBGUID& id);
// Features (type 37) or device nodes (type 38): name to value (NULL: empty), the first
// row of a name wins; the map is given on success, also when empty.
int loadContainerFeatures(KXBOptionalProperty<std::map<std::string, std::string>>& features, const KXBGUID& id,
                          int type);
// The OS template (the last one found wins) and the application templates in row order;
// a template that is in neither list is left out, one in both is the OS template.
int loadTemplates(KXG::KXGTemplate& osTemplate, std::vector<KXG::KXGTemplate>& templates, const KXBGUID& id);

}  // namespace KXB::SampleLoaders
