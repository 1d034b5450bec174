// The parts of a container sample beyond type, OS and architecture, each from the tables
// the mirror writes them to: the KX_Container settings, QoS entries, capabilities,
// virtual network interfaces with their addresses, network settings, features and device
// nodes, and the OS and application templates. Loader rules: SampleLoaders.h; a part
// that cannot be read leaves its output as it was.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBQoS.h"
#include "kxb/KXGEnvCapability.h"
#include "kxb/KXGNetVEth.h"
#include "kxb/KXGTemplate.h"
#include "sqbind/Guid.h"

class KX_Container;

namespace KXB {
class KXBRdbmsTran;
}

namespace KXG {
class KXGEnvConfig;
}

namespace KXB::SampleLoaders {

// Columns 1, 2, 3, 7, 8, 9; the root and private paths and the container number belong to
// a running container, not to a sample.
void fillContainerSettings(const KX_Container& row, KXG::KXGEnvConfig& config);

// The parts of many containers beyond their rows, read inside the caller's transaction
// with one statement per table and chunk of containers (or of their network devices and
// templates). A part whose tables cannot be read (reported to onRdbmsError) gives -1 for
// every container of the read, as one container's failing loader does.
class ContainerParts {
 public:
  explicit ContainerParts(const std::vector<Guid>& ids);

  // A Qos row whose name id has no QosName row is left out.
  int qoses(std::set<KXBQoS>& out, const KXBGUID& id) const;
  int capabilities(std::set<KXG::KXGEnvCapability>& out, const KXBGUID& id) const;
  // In the order of their rows. Addresses come back as readable texts: dotted IPv4 for
  // the IPv4 list, IPv6 text for the IPv6 list; addresses that cannot be read leave the
  // lists empty and are no failure.
  int netVEths(std::vector<KXG::KXGNetVEth>& out, const KXBGUID& id) const;
  // Setting types 0 (name server), 1 (search domain) and 3 (WINS server); others are
  // ignored. Each output is given only when a value of its type was found.
  int networkSettings(KXBOptionalProperty<std::set<std::string>>& searchDomains,
                      KXBOptionalProperty<std::vector<std::string>>& nameServers,
                      KXBOptionalProperty<std::vector<std::string>>& winsServers, const KXBGUID& id) const;
  // Features (type 37) or device nodes (type 38): name to value (NULL: empty), the first
  // row of a name wins; the map is given on success, also when empty.
  int features(KXBOptionalProperty<std::map<std::string, std::string>>& out, const KXBGUID& id, int type) const;
  // The OS template (the last one found wins) and the application templates in row
  // order; a template that is in neither list is left out, one in both is the OS template.
  int templates(KXG::KXGTemplate& osTemplate, std::vector<KXG::KXGTemplate>& applications, const KXBGUID& id) const;

 private:
  // What one part read, by container.
  template <class T>
  struct Part {
    bool readable = false;
    std::unordered_map<KXBGUID, T, KXBGUIDHash> values;
    // The container's value (empty when it has none); null when the part was not read.
    const T* of(const KXBGUID& id) const;
  };
  struct NetworkValues {
    std::set<std::string> searchDomains;
    std::vector<std::string> nameServers;
    std::vector<std::string> winsServers;
  };
  struct Templates {
    std::optional<KXG::KXGTemplate> os;
    std::vector<KXG::KXGTemplate> applications;
  };

  void readQoSes(const KXBRdbmsTran& tran, const std::vector<Guid>& ids);
  void readCapabilities(const KXBRdbmsTran& tran, const std::vector<Guid>& ids);
  void readNetVEths(const KXBRdbmsTran& tran, const std::vector<Guid>& ids);
  void readNetworkSettings(const KXBRdbmsTran& tran, const std::vector<Guid>& ids);
  void readFeatures(const KXBRdbmsTran& tran, const std::vector<Guid>& ids);
  void readTemplates(const KXBRdbmsTran& tran, const std::vector<Guid>& ids);

  Part<std::set<KXBQoS>> qoses_;
  Part<std::set<KXG::KXGEnvCapability>> capabilities_;
  Part<std::vector<KXG::KXGNetVEth>> netVEths_;
  Part<NetworkValues> networkSettings_;
  Part<std::map<int, std::map<std::string, std::string>>> features_;  // by feature type
  Part<Templates> templates_;
};

}  // namespace KXB::SampleLoaders
