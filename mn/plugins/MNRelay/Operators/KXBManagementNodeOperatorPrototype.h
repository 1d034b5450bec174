// KXBManagementNodeOperatorPrototype: the "management_node" operator (namespace 2245,
// single accesser): per-node settings of hardware nodes over KXBManagementNodeLocal.
//   hn_lookup        always error 424
//   get_hn_settings  element 1866 (node eid) -> items 1017 {1010 name, 1018 value}
//   set_hn_settings  element 1866 and items 1017 -> ok; every item is read and checked
//                    before anything is stored, so a malformed item stores nothing (400)
// Stateless: each request builds its own KXBManagementNodeLocal on the handler's stack,
// so handlers share nothing between requests.
#pragma once

#include "kxb/KXBGUID.h"
#include "kxb/KXBOpFactory.h"
#include "kxb/KXBOperatorFunctionalPrototype.h"

namespace KXB {

class KXBMessageIterator;

class __attribute__((visibility("default"))) KXBManagementNodeOperatorPrototype
    : public KXBOperatorFunctionalPrototype {
 public:
  // Element ids of the host's message dictionary.
  static constexpr int kNodeId = 1866;
  static constexpr int kSettingId = 1017;
  static constexpr int kSettingNameId = 1010;
  static constexpr int kSettingValueId = 1018;

  KXBManagementNodeOperatorPrototype();
  ~KXBManagementNodeOperatorPrototype() override;

  void init() override;

  void hnLookup(KXBMessageIterator* request, KXBMessageIterator* answer);
  void getHnSettings(KXBMessageIterator* request, KXBMessageIterator* answer);
  void setHnSettings(KXBMessageIterator* request, KXBMessageIterator* answer);

 private:
  // Reads element 1866; answers 400 "eid is absent" and returns false when it cannot.
  bool readNode(KXBMessageIterator* request, KXBMessageIterator* answer, KXBEID& node);
};

// Registers "management_node" with the host from the plug-in's load to its unload.
extern __attribute__((visibility("default"))) KXBOpFactoryHandle factoryKXBManagementNodeOperatorPrototype;

}  // namespace KXB
