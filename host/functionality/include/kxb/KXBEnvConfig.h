// KXBEnvConfig: an environment's configuration, backed by a message whose root element
// is the configuration element; its attributes are children of that root, keyed by
// element id. A configuration may also stand without a message (nothing known yet): every
// read then fails with -1 and leaves its target as it was.
//
// Ownership: the configuration owns its message. Copying is deleted, since copying a
// message is a deliberate deep copy (KXBMessage::copy).
// Thread-safety: thread-compatible, as its message: one thread at a time uses a given
// configuration.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "kxb/KXBMessageFwd.h"
#include "kxb/KXBOptionalProperty.h"

namespace KXB {

class KXBEnvConfig {
 public:
  using StringSet = KXBOptionalProperty<std::set<std::string>>;

  // Element of a node's configuration that lists the kinds of environments it may hold.
  static constexpr int kChildTypesElement = 2153;

  // A configuration without a message.
  KXBEnvConfig() noexcept;
  // REQUIRES: message is the configuration element's tree (may be null: no message).
  explicit KXBEnvConfig(std::unique_ptr<KXBMessage> message) noexcept;
  ~KXBEnvConfig();

  KXBEnvConfig(const KXBEnvConfig&) = delete;
  KXBEnvConfig& operator=(const KXBEnvConfig&) = delete;
  KXBEnvConfig(KXBEnvConfig&&) noexcept;
  KXBEnvConfig& operator=(KXBEnvConfig&&) noexcept;

  bool hasMessage() const noexcept { return message_ != nullptr; }

  // Reads every child with elementId, one string each, into the holder's set. An absent
  // element leaves the holder empty and unspecified; a single empty element gives a
  // specified, empty set. Returns 0, or -1 (holder unchanged) without a message.
  int getStringListAttr(StringSet& values, int elementId) const;

  // The child types of a node's configuration (element 2153); as getStringListAttr.
  int getChildTypes(StringSet& values) const;

 protected:
  // The body of getStringListAttr; the one place that maps the list's presence onto the
  // holder's specified flag.
  int getOptionalListAttribute(StringSet& values, int elementId) const;

 private:
  std::unique_ptr<KXBMessage> message_;  // null: a configuration without a message
};

}  // namespace KXB
