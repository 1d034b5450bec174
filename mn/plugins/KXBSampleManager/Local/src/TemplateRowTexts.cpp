/*
 * Finds the first text in a template's configuration that is too long for its database column, and
 * words it for the user. The type picks the machine or the container checks; the lists both kinds
 * share come after them. Objects with a table description are written into a scratch row that is
 * then scanned, while values kept one to a row are measured against the column directly. The first
 * overflow found ends the walk, so one call names one setting, and an empty result means all the
 * checked texts fit.
 */
#include "TemplateRowTexts.h"

#include <map>
#include <vector>

#include "kxb/KXBColumnLimits.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/KXNVMDeviceClasses.h"
#include "kxb/mirror/ContainerColumns.h"
#include "kxb/mirror/VirtualMachineColumns.h"
#include "kxb/mirror/VmDeviceColumns.h"
#include "schema/mirror/Capabilities.h"
#include "schema/mirror/KX_ContainerFeature.h"
#include "schema/mirror/NetDevice.h"
#include "schema/mirror/NetworkSettings.h"
#include "schema/mirror/OfflineServiceName.h"
#include "schema/mirror/QosName.h"
#include "sqbind/ASText.h"

namespace KXB::TemplateRowTexts {
namespace {

using Overflow = std::optional<std::string>;
// A column's name as the client writes the setting; a column not named here is named as
// the schema names it.
using Names = std::map<std::string, std::string, std::less<>>;

// The first text value of row that its column can't hold, named "<owner><setting>".
Overflow rowOverflow(const ASRecord& row, const std::string& owner, const Names& names) {
  for (std::size_t i = 0; i < row.Size(); ++i) {
    // The cast gives null for a column that isn't text, which is how numbers, ids and the like are
    // passed over.
    const auto* text = dynamic_cast<const ASText*>(&row.Value(i));
    if (!text || text->IsNull()) continue;
    if (const Overflow overflow = columnOverflow(row.Attr(i), text->Get())) {
      const char* column = row.Domain().Column(i).name;
      const auto named = names.find(column);
      // The parts are joined as they are: owner "The template's device's " and column systemName,
      // mapped to "ImagePath", give "The template's device's ImagePath" followed by the overflow's
      // own words.
      return owner + (named == names.end() ? std::string(column) : named->second) + " " + *overflow;
    }
  }
  return std::nullopt;
}

// Writes object into a fresh row of the table as the mirror's updater does, and checks it.
template <class Row, class Object>
Overflow tableOverflow(const MirrorTable<Row, Object>& table, const Object& object, const std::string& owner,
                       const Names& names) {
  // A new row for each object, so no value of an earlier one can be measured again. It is only
  // scanned here, not stored.
  Row row;
  table.write(row, object);
  return rowOverflow(row, owner, names);
}

// One text that goes to column, named field.
Overflow valueOverflow(const ASAttribute& column, const std::string& value, const std::string& field) {
  if (const Overflow overflow = columnOverflow(column, value)) return field + " " + *overflow;
  return std::nullopt;
}

// A template because the settings come both as lists and as sets of strings.
template <class Texts>
Overflow eachOverflow(const ASAttribute& column, const Texts& values, const std::string& field) {
  for (const std::string& value : values)
    if (Overflow overflow = valueOverflow(column, value, field)) return overflow;
  return std::nullopt;
}

// These prefixes end in a space because the setting's name is appended straight after them.
const std::string kOwner = "The template's ";
const std::string kDevice = "The template's device's ";
const std::string kInterface = "The template's NetVEths ";

// Checks the texts a device keeps beyond the row common to all devices. The class is found by
// cast: a sound device has one further row, a network adapter has its own row and an interface
// row.
Overflow deviceClassOverflow(const KXN::KXNVMDevice& device) {
  using namespace KXN;
  if (const auto* sound = dynamic_cast<const KXNVMSoundDevice*>(&device))
    return tableOverflow(soundColumns(), *sound, kDevice, {{"value1", "Value1"}, {"value2", "Value2"}});
  const auto* adapter = dynamic_cast<const KXNVMNetworkDevice*>(&device);
  if (!adapter) return std::nullopt;  // no other class keeps a text
  const Names adapterTexts{{"name", "Name"}, {"text4", "Text4"}, {"text2", "Text2"}};
  if (Overflow overflow = tableOverflow(networkAdapterColumns(), *adapter, kDevice, adapterTexts)) return overflow;
  // The adapter's interface row: its name, else its image path, and its third text.
  NetDevice row;
  // The name was already measured in the adapter's row; it is measured again because it also goes
  // to this other column, which has its own limit. An empty name counts as none, so the image path
  // is measured in its place.
  if (adapter->name.isSpecified() && !adapter->name.get().empty()) {
    if (Overflow overflow = valueOverflow(row.Attr(row.name), adapter->name.get(), kDevice + "Name")) return overflow;
  } else if (adapter->imagePath.isSpecified()) {
    if (Overflow overflow = valueOverflow(row.Attr(row.name), adapter->imagePath.get(), kDevice + "ImagePath"))
      return overflow;
  }
  if (adapter->text3.isSpecified()) return valueOverflow(row.Attr(row.text2), adapter->text3.get(), kDevice + "Text3");
  return std::nullopt;
}

// Covers the machine's own row first, then its devices in list order, so an overlong HomePath is
// reported before any device's text.
Overflow machineOverflow(const KXN::KXNEnvConfig& config) {
  const Names settings{{"startUserLogin", "StartUserLogin"},   {"lastModifiedDate", "LastModifiedDate"},
                       {"lastModifierName", "LastModifierName"}, {"originSample", "OriginSample"},
                       {"systemFlags", "SystemFlags"},         {"homePath", "HomePath"},
                       {"icon", "Icon"},                       {"vncNetworkInterface", "VNCNetworkInterface"},
                       {"vncPassword", "VNCPassword"}};
  if (Overflow overflow = tableOverflow(virtualMachineColumns(), config, kOwner, settings)) return overflow;
  KXBOptionalProperty<KXN::KXNVMDeviceList> devices;
  // Without a readable device list there is nothing more to measure, and the machine's row has
  // passed.
  if (config.getDevices(devices) != 0 || !devices.isSpecified()) return std::nullopt;
  const Names common{{"systemName", "ImagePath"}, {"location", "ImageLocation"}, {"text", "Text"}};
  for (const KXN::KXNVMDeviceSP& device : devices.get()) {
    if (!device) continue;
    // Each device is measured in two steps, the common row and then the rows of its class; both
    // must fit before the next device is looked at.
    if (Overflow overflow = tableOverflow(vmDeviceColumns(), *device, kDevice, common)) return overflow;
    if (Overflow overflow = deviceClassOverflow(*device)) return overflow;
  }
  return std::nullopt;
}

// Features and device nodes are both maps of name to value and are measured against the same two
// columns. The field argument tells them apart in the message, as in "Features Name" or "DevNodes
// Value".
Overflow featureOverflow(const KXG::KXGEnvConfig::StringMap& features, const std::string& field) {
  if (!features.isSpecified()) return std::nullopt;
  // Never filled: it only supplies the column attributes that carry the limits.
  KX_ContainerFeature row;
  for (const auto& [name, value] : features.get()) {
    if (Overflow overflow = valueOverflow(row.Attr(row.name), name, kOwner + field + " Name")) return overflow;
    if (Overflow overflow = valueOverflow(row.Attr(row.value), value, kOwner + field + " Value")) return overflow;
  }
  return std::nullopt;
}

// Goes through the container's own row, its interfaces, features, device nodes, capabilities and
// WINS servers, in that order. A list that can't be read or isn't specified is passed over, and
// the next one is still checked.
Overflow containerOverflow(const KXG::KXGEnvConfig& config) {
  const Names settings{{"originSample", "OriginSample"}, {"veRoot", "VERootVar"}, {"vePrivate", "VEPrivateVar"},
                       {"slmMode", "SLMMode"},           {"netfilterMode", "NetfilterMode"}};
  if (Overflow overflow = tableOverflow(containerColumns(), config, kOwner, settings)) return overflow;
  KXG::KXGEnvConfig::NetVEthList interfaces;
  if (config.getNetVEths(interfaces) == 0 && interfaces.isSpecified())
    for (const KXG::KXGNetVEth& veth : interfaces.get()) {
      // One interface is spread over two tables: its name and second text are measured in the
      // first, its first text in the second.
      if (Overflow overflow =
              tableOverflow(interfaceColumns(), veth, kInterface, {{"name", "Name"}, {"text2", "SecondText"}}))
        return overflow;
      if (Overflow overflow = tableOverflow(interfaceSettingColumns(), veth, kInterface, {{"text1", "FirstText"}}))
        return overflow;
    }
  KXG::KXGEnvConfig::StringMap map;
  if (config.getFeatures(map) == 0)
    if (Overflow overflow = featureOverflow(map, "Features")) return overflow;
  if (config.getDevNodes(map) == 0)
    if (Overflow overflow = featureOverflow(map, "DevNodes")) return overflow;
  KXG::KXGEnvConfig::CapabilitySet capabilities;
  if (config.getCapabilities(capabilities) == 0 && capabilities.isSpecified()) {
    Capabilities row;
    for (const KXG::KXGEnvCapability& c : capabilities.get())
      if (Overflow overflow = valueOverflow(row.Attr(row.name), c.name, kOwner + "Capabilities Name")) return overflow;
  }
  KXBEnvConfig::StringList servers;
  NetworkSettings setting;
  // The last check, so its result is returned whether or not it found anything. A list added after
  // it needs this turned into a test like those above.
  if (config.getWinsServers(servers) == 0 && servers.isSpecified())
    return eachOverflow(setting.Attr(setting.value), servers.get(), kOwner + "WinsServers");
  return std::nullopt;
}

// What every template keeps in rows of its own settings.
Overflow settingListsOverflow(const KXBVEnvConfig& config) {
  // Name servers and search domains are measured against the same value column; only the field
  // name passed along tells the user which list is at fault.
  NetworkSettings setting;
  KXBEnvConfig::StringList list;
  if (config.getNameServers(list) == 0 && list.isSpecified())
    if (Overflow overflow = eachOverflow(setting.Attr(setting.value), list.get(), kOwner + "NameServers"))
      return overflow;
  if (config.getSearchDomains(list) == 0 && list.isSpecified())
    if (Overflow overflow = eachOverflow(setting.Attr(setting.value), list.get(), kOwner + "SearchDomains"))
      return overflow;
  KXBVEnvConfig::QoSSet qoses;
  if (config.getQoSes(qoses) == 0 && qoses.isSpecified()) {
    QosName name;
    for (const KXBQoS& q : qoses.get())
      if (Overflow overflow = valueOverflow(name.Attr(name.name), q.name, kOwner + "QoSes Name")) return overflow;
  }
  KXBEnvConfig::StringSet services;
  // Each service name is measured by itself, so the number of services has no bearing on the
  // result.
  if (config.getOfflineServices(services) == 0 && services.isSpecified()) {
    OfflineServiceName name;
    return eachOverflow(name.Attr(name.name), services.get(), kOwner + "OfflineServices");
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> firstOverlong(const KXBEnvConfig& config) {
  KXBEnvTypeName type;
  // A type that can't be read matches neither kind below, which leaves only the shared lists to
  // check.
  if (config.getType(type) != 0) type = KXBEnvTypeName();
  const KXBVEnvConfig settings(config);
  if (type == KXN::KXNEnv::type) {
    // The kind's own getters belong to the derived configuration, so one is built from the general
    // settings for the check.
    if (Overflow overflow = machineOverflow(KXN::KXNEnvConfig(settings))) return overflow;
  } else if (type == KXG::KXGEnv::type) {
    if (Overflow overflow = containerOverflow(KXG::KXGEnvConfig(settings))) return overflow;
  }
  // Reached for a template of any type once its own rows fit: a machine with both an overlong Icon
  // and an overlong name server is reported for the Icon.
  return settingListsOverflow(settings);
}

}  // namespace KXB::TemplateRowTexts
