// KXBSampleMLocal: the local implementation of the sample manager: samples (templates of
// containers and virtual machines) kept as the mirror's rows of environments of object
// type 10, the virtual-machine samples also as files on the Library Template Storage (the
// first registered file share flagged 0x8).
//
// Conventions of every operation: 0 on success; -1 on failure with the last-error text
// set where the operation has a text of its own (updateTemplateStatus returns what
// onRdbmsError returns). Database failures are reported through onRdbmsError. Compound
// operations run as a sequence of short transactions, one per step; rows are written only
// through the environment updaters the mirror registers (KXBEnvFactory), and read back by
// the library's own loaders. Progress goes to the request's local context.
// Storage credentials never reach a client in a sample nor a file on the share.
//
// Lifetime: one object per request (built by the plug-in or the kit's factory), owned by
// the shared handle that made it; its one value is the share client's settings. An object runs on the thread of its
// request. Changes (add, set, del, clone, syncFileShare) claim the templates they work on,
// a synchronisation claims the storage as well (SampleStoreClaims), and unique names are
// chosen and reserved under a short lock of their own; reads claim nothing. No lock is
// held while smbclient or a node runs: a slow share stalls only the changes that wait for
// the templates it holds.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "kxb/KXBEnvSample.h"
#include "kxb/KXBRequestModificatorLocal.h"
#include "kxb/KXBSampleMBase.h"
#include "kxb/KXBShareClientSettings.h"

namespace KXN {
class KXNEnvConfig;
}

namespace KXB {

class KXBSampleMLocal : public KXBRequestModificatorLocal<KXBSampleM>, public virtual KXBSampleM {
 public:
  explicit KXBSampleMLocal(const KXBAccessProviderSP& accessProvider);
  ~KXBSampleMLocal() override;
  KXBSampleMLocal(const KXBSampleMLocal&) = delete;
  KXBSampleMLocal& operator=(const KXBSampleMLocal&) = delete;

  // ---- the kind's operations, in slot order ---------------------------------------------
  // The two-argument forms of add and set store on the storage (storeOnShare true).
  int add(const KXBEnvSample& sample, KXBGUID* id) override;
  int del(const KXBGUIDSet& ids) override;
  int get(KXBEnvSampleList* samples, const KXBGUIDSet& ids) override;
  int set(const KXBGUID& id, const KXBEnvSample& sample, KXBEnvSample* result) override;
  int importSample(const KXBEID& eid, const KXBGUID& id, KXBEnvSample* sample) override;
  int clone(const KXBGUID& id, KXBGUID* newId) override;
  int syncFileShare() override;
  int updateTemplatesStatus() override;
  int reinstall(const KXBEID& vm) override;

  // ---- the share client's settings --------------------------------------------------------
  // What every connection this object makes to a share is given. An object starts with the
  // library's defaults, which the sample manager's operator sets at each reconfigure from
  // the disk image library's configuration section: objects the kit's factory makes (the
  // disk image library's synchronisation of the storage asks for one) get nothing else.
  KXBSampleMLocal& setShareClientSettings(const KXBShareClientSettings& settings) noexcept {
    m_shareClient = settings;
    return *this;
  }
  const KXBShareClientSettings& shareClientSettings() const noexcept { return m_shareClient; }
  static void setShareClientDefaults(const KXBShareClientSettings& settings) noexcept;

  // ---- exported forms and operations ----------------------------------------------------
  // id is never written: the sample's own GUID is its id.
  int add(const KXBEnvSample& sample, KXBGUID* id, bool storeOnShare);
  int set(const KXBGUID& id, const KXBEnvSample& sample, KXBEnvSample* result, bool storeOnShare);
  int exportSample(const KXBGUID& id, KXBEnvSample* sample);
  // Stores the status row of one virtual-machine sample; 0 or onRdbmsError's result.
  int updateTemplateStatus(const KXBEnvSample& sample);
  // The Library Template Storage's path, user, password and whether it is writable (its
  // status is online); -1 with "Library Template Storage is not configured" when no
  // registered share is flagged 0x8.
  static int getDefaultShareSettings(std::string& path, std::string& user, std::string& password, bool& writable);
  // Appends to samples the stored templates that suit every environment of eids.
  int getCompatSamples(const std::set<KXBEID>& eids, KXBEnvSampleList* samples);
  // Removes the virtual-machine templates from the database (the storage keeps the files).
  void removeVmTemplates();
  // name, or a name no stored template has and none reserved.
  std::string getUniqueName(const std::string& name);

  // A name held for a template that is stored only later (a node copies into the folder
  // of the name first): until it ends, getUniqueName and the names add, clone and
  // syncFileShare choose in this process treat it as taken, but for the add of the
  // template it is held for. Ends in its destructor; moves, does not copy.
  class NameReservation {
   public:
    NameReservation() = default;
    NameReservation(NameReservation&& other) noexcept;
    NameReservation& operator=(NameReservation&& other) noexcept;
    ~NameReservation();
    NameReservation(const NameReservation&) = delete;
    NameReservation& operator=(const NameReservation&) = delete;
    const std::string& name() const { return m_name; }

   private:
    friend class KXBSampleMLocal;
    explicit NameReservation(std::string name) : m_name(std::move(name)) {}
    std::string m_name;  // empty when nothing is held
  };
  // getUniqueName's choice, held for the template id until the result ends.
  NameReservation reserveUniqueName(const std::string& name, const KXBGUID& id);
  // Points the images of the configuration's storage devices at directory; -1 when the
  // configuration has no device list.
  static int rebaseDevicePaths(const std::shared_ptr<KXN::KXNEnvConfig>& config, const std::string& directory);

 private:
  // Chooses a name for template id from given, unique among the stored templates, the
  // names reserved for others and refused, and reserves it for id (chosen tells which).
  // Empty when the name was held for id already: its first holder releases it.
  NameReservation reserveName(const std::string& given, const KXBGUID& id, const std::set<std::string>& refused,
                              std::string& chosen);
  // add once the template's id is claimed: a name unique among the templates and, when the
  // sample goes to the storage, no folder there holding another template's file.
  int addUnique(const KXBEnvSample& sample, bool storeOnShare);
  // add under name as chosen; a failed database step undoes what it wrote on the share.
  int addNamed(const KXBEnvSample& sample, const std::string& name, bool storeOnShare);

  KXBShareClientSettings m_shareClient;
};

}  // namespace KXB
