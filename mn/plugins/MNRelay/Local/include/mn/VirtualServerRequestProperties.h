// MN::VirtualServerRequestProperties: what kind of virtual server is asked for. Travels as
// element 1624 of the request. Three of its strings (1026, 1032, 1496) are Base64-encoded
// on the wire only: the record always holds the plain text.
// A plain value: copyable, no locking; one thread at a time uses a given value.
#pragma once

#include <string>

#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {
class KXBMessageIterator;
}

namespace MN {

struct VirtualServerRequestProperties {
  static constexpr int kDescriptionElement = 1026;    // Base64 on the wire
  static constexpr int kOsTypeElement = 1261;
  static constexpr int kPlatformElement = 2105;
  static constexpr const char* kSampleNameElement = "sample_name";
  static constexpr int kConfigurationElement = 1032;  // Base64 on the wire
  static constexpr int kCommentElement = 1496;        // Base64 on the wire

  KXB::KXBOptionalProperty<std::string> description;    // element 1026
  KXB::KXBOptionalProperty<std::string> osType;         // element 1261
  std::string platform;                                 // element 2105; required on the wire
  std::string sampleName;                               // "sample_name"; required on the wire
  KXB::KXBOptionalProperty<std::string> configuration;  // element 1032
  KXB::KXBOptionalProperty<std::string> comment;        // element 1496

  // Reads 1026 and 1261 (optional), 2105 and "sample_name" (required: -1, and 1032 and
  // 1496 are then left as they were), then 1032 and 1496 (optional). An absent optional
  // value is unspecified, not an error; a Base64 one (1026, 1032, 1496) whose text is not
  // Base64 fails the read (-1) with the last-error text naming the element.
  struct Reader {
    int operator()(const KXB::KXBMessageIterator& it, VirtualServerRequestProperties& properties) const;
  };
  // Writes the specified optional fields and always 2105 and "sample_name", in the
  // reader's order.
  struct Writer : KXB::KXBWriterBase {
    static const char* getStrNSID() noexcept;
    static const char* getStrTypeID() noexcept;  // "virtualServerFieldsType"
    int operator()(KXB::KXBMessageIterator& it, const VirtualServerRequestProperties& properties) const;
  };

  // Takes other's specified optional fields and other's non-empty 2105 and sample name.
  VirtualServerRequestProperties& merge(const VirtualServerRequestProperties& other);
};

}  // namespace MN
