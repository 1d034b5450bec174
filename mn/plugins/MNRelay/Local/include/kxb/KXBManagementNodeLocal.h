// KXBManagementNodeLocal: the local implementation of the management node kind: free-form
// settings of hardware nodes, kept as (node, name, value) rows of HNsettings, and a
// node lookup that answers with nothing.
//
// Each operation runs in a database transaction of its own; a database failure is
// reported through onRdbmsError and returned as -1 with nothing of the call committed.
// An object belongs to the one request that built it: no state changes between calls
// and nothing is locked, so concurrent requests use objects of their own. Concurrent
// writers of one (node, name) are settled by the table's key: the last write wins and
// one row remains.
#pragma once

#include "kxb/KXBManagementNode.h"
#include "kxb/KXBRequestModificatorLocal.h"

namespace KXB {

class KXBManagementNodeLocal : public KXBRequestModificatorLocal<KXBManagementNode>,
                               public virtual KXBManagementNode {
 public:
  // What every creator passes as the constructor's integer; stored, read by no operation.
  static constexpr int kHostParameter = 60;

  // accessProvider may be empty. parameter: stored, not used (kHostParameter).
  KXBManagementNodeLocal(const KXBAccessProviderSP& accessProvider, int parameter);
  ~KXBManagementNodeLocal() override;
  KXBManagementNodeLocal(const KXBManagementNodeLocal&) = delete;
  KXBManagementNodeLocal& operator=(const KXBManagementNodeLocal&) = delete;

  // Returns 0 at once; the list is not touched.
  int hnLookup(std::list<KXBHNLookupInfoType>* result) override;
  int hnLookupImpl(std::list<KXBHNLookupInfoType>* result);
  // Stores every pair for the node (adds or replaces; never deletes other names).
  // 0, or -1 when the database failed (then nothing of the call is stored).
  int setHnSettings(const KXBEID& node, const std::map<std::string, std::string>& settings) override;
  // Sets settings[name] = value for every row of the node (a NULL value as ""); other
  // entries of the map stay. 0, or -1 when the database failed (entries added before
  // the failure stay).
  int getHnSettings(const KXBEID& node, std::map<std::string, std::string>* settings) override;

  int parameter() const noexcept { return parameter_; }

 private:
  int parameter_;
};

}  // namespace KXB
