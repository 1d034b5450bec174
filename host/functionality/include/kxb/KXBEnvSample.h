// KXBEnvSample: a sample (template) of the sample manager: its id and its environment
// configuration, a KXN::KXNEnvConfig for a virtual-machine sample or a KXG::KXGEnvConfig
// for a container sample. A default sample has the default id and no configuration.
//
// Sharing: copies share one configuration object (the handle is copied, not the
// configuration), so a change made through one copy shows in every other. Copy the
// configuration itself before changing a sample that someone else may hold.
//
// Message form (element kElement, marked with namespace kNamespace and type kTypeId by
// Writer): the id as child 1010, then the configuration's tree as the child
// "configuration" (the layout of kxb/KXBEnvConfigKeys.h; left out when the sample has no
// configuration). Reader makes a KXN::KXNEnvConfig when the configuration's Type is
// KXN::KXNEnv::type, a KXG::KXGEnvConfig for KXG::KXGEnv::type, and a plain
// KXB::KXBVEnvConfig for any other type or none, so the caller can refuse a kind it does
// not know with its own text. Library Template Storage files hold a sample in the same
// form.
//
// Secrets: a configuration may hold a VNC password and share credentials of devices;
// whoever writes a sample for a client or a file decides what goes.
// Plain value: one thread at a time uses a given sample (and its shared configuration).
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "kxb/KXBEnvConfig.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBMessageFwd.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

class KXBEnvSample {
 public:
  static constexpr int kElement = 2291;
  static constexpr int kNamespace = 311;
  static constexpr int kTypeId = 384;
  static constexpr int kIdElement = 1010;
  static constexpr const char* kConfigElement = "configuration";

  KXBEnvSample() = default;
  KXBEnvSample(const KXBGUID& guid, std::shared_ptr<KXBEnvConfig> config) : guid(guid), config(std::move(config)) {}

  // Reads the id (required) and the configuration (absent: no configuration) from the
  // children of the current element. 0, or -1 with the target unchanged.
  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBEnvSample& sample) const;
  };
  // Writes the id and, when there is one, the configuration as children of the current
  // element. 0, or -1 when the message refuses a value.
  struct Writer : KXBWriterBase {
    static int getNSID() noexcept { return kNamespace; }
    static int getTypeID() noexcept { return kTypeId; }
    int operator()(KXBMessageIterator& it, const KXBEnvSample& sample) const;
  };

  KXBGUID guid;
  std::shared_ptr<KXBEnvConfig> config;  // null in a default sample
};

using KXBEnvSampleList = std::vector<KXBEnvSample>;
using KXBGUIDSet = std::set<KXBGUID>;

// A configuration that a message carries whole at the element under `at` (its attributes
// are the element's children), typed as Reader types a sample's; a copy of that subtree,
// so it outlives the message. Never null.
std::shared_ptr<KXBEnvConfig> readEnvConfigElement(const KXBMessageIterator& at);

}  // namespace KXB
