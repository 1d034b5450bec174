// The loaders that read a stored sample back from the mirror's rows: the entry points the
// sample store calls. A stored sample is a BaseObject row of type 10 with its Environment
// row and either an HM_VirtualMachine row with device rows (a virtual-machine sample) or
// a KX_Container row with its settings rows (a container sample).
//
// Rules every loader keeps: it opens its own transaction (KXBRdbmsTran, so it joins the
// caller's when there is one) and never commits it (it only reads); loadVmConfig and
// loadContainerConfig hold theirs while the loaders they call run, so one sample is read
// from one snapshot with one transaction. A loader returns 0 when it found what it looks
// for and -1 when there is no row or on a database failure (reported to onRdbmsError); it
// sets no error text of its own. A NULL column leaves its target as it was: an optional
// value stays unspecified, a plain one keeps its default.
//
// A list of templates is read set-based (loadTemplateList): each table once per chunk of
// ids for the whole list, not once per template; a table that cannot be read fails, for
// every template of the chunk, the step that needs it, as one template's failing loader
// does.
//
// Every function runs on the calling thread and keeps no state.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "kxb/KXBEnvSample.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBQoS.h"

class BaseObject;
class HM_VirtualMachine;
class KX_Container;

namespace KXN {
class KXNVMDeviceList;
}

namespace KXB {
template <class T>
class KXBOptionalProperty;
}

namespace KXB::SampleLoaders {

// The loaders' log component.
inline constexpr const char* kComponent = "KXBSampleManagerLocal";

inline constexpr int kSampleType = 10;  // BaseObject type of a stored sample

// A stored template as a list read it.
struct ListedTemplate {
  enum class Kind { Neither, VirtualMachine, Container };

  KXBGUID id;
  std::string name;         // of its BaseObject row; empty when NULL or empty
  std::string description;  // likewise
  Kind kind = Kind::Neither;
  // Built as loadVmConfig or loadContainerConfig builds it, with their result; a sample
  // of neither kind has no configuration.
  KXBEnvSample sample;
  int result = 0;
};

// The stored templates among ids, or every stored template when ids is empty, in id
// order; an id with no BaseObject row of a template is left out. -1 only when every
// template was asked for and their BaseObject rows cannot be read.
int loadTemplateList(std::vector<ListedTemplate>& templates, const KXBGUIDSet& ids);

// Adds the id of every stored sample to ids; no sample is no failure.
int loadTemplateIds(KXBGUIDSet& ids);
// Adds the name of every stored sample to names, as the sample's BaseObject row holds it
// (a NULL or empty name is none); no sample is no failure.
int loadTemplateNames(std::set<std::string>& names);
// The sample's BaseObject row (id, name, description); -1 also for an object that is
// not a sample.
int loadTemplateBaseObject(BaseObject& object, const KXBGUID& id);
// The sample's settings row of its kind; -1 when the sample is not of that kind.
int loadVirtualMachineRow(HM_VirtualMachine& row, const KXBGUID& id);
int loadContainerRow(KX_Container& row, const KXBGUID& id);

// The whole virtual-machine configuration of a row loadVirtualMachineRow filled. The id
// and the configuration go into sample first and stay there whatever follows; -1 when
// the Environment, VtType or OSInfo row or the offline services cannot be read. The
// devices come with the storage's credentials where their image lies on it; a device
// list that cannot be read leaves the configuration without one.
int loadVmConfig(const HM_VirtualMachine& row, KXBEnvSample* sample);
// The devices of virtual machine id, in the order the database gives them; a row of no
// device class is left out. The list is marked specified on success, also when empty.
int loadVmDeviceList(KXBOptionalProperty<KXN::KXNVMDeviceList>& devices, const KXBGUID& id);

// The whole container configuration of a row loadContainerRow filled; the id and the
// configuration go into sample first, and -1 at the first part that cannot be read.
int loadContainerConfig(const KX_Container& row, KXBEnvSample* sample);

// The default QoS values the host's vocabularies hold for platform and architecture (an
// empty text matches any); an earlier vocabulary wins a name two define. qoses is
// cleared first; without vocabularies it stays empty.
void readNodeQoS(std::set<KXBQoS>& qoses, const std::string& platform, const std::string& architecture);

}  // namespace KXB::SampleLoaders
