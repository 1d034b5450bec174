// MN::VirtualServerRequest: a request for a new virtual server, as clients send it and the
// "virtual_server_request" operator keeps it. Read and written as the children of the
// element it is given (the operator uses element 1322); the request element carries the
// namespace kVirtualServerRequestNamespace and the type "requestType".
//
// Wire layout, in the writer's order: id 1010 (when specified), state 1421 (its text),
// "creation_date", "modification_date", name 1262, "owner", properties 1624, "result"
// (when specified). The dates are the client's own numbers; nothing here stamps them.
//
// A plain value: copyable, no locking; one thread at a time uses a given value. The
// readers and writers keep no state, so any number of threads may use them at once.
#pragma once

#include <cstdint>
#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBWriterBase.h"
#include "mn/VirtualServerRequestNamespace.h"
#include "mn/VirtualServerRequestOwner.h"
#include "mn/VirtualServerRequestProperties.h"

namespace KXB {
class KXBMessageIterator;
}

namespace MN {

struct VirtualServerRequest {
  static constexpr int kIdElement = 1010;
  static constexpr int kStateElement = 1421;
  static constexpr const char* kCreationDateElement = "creation_date";
  static constexpr const char* kModificationDateElement = "modification_date";
  static constexpr int kNameElement = 1262;
  static constexpr const char* kOwnerElement = "owner";
  static constexpr int kPropertiesElement = 1624;
  static constexpr const char* kResultElement = "result";

  // The code a merge into a request without a usable id raises (invalid parameters).
  static constexpr int kInvalidIdCode = 10503;

  // The wire texts are "nonexistent", "open", "processing", "completed", "canceled".
  enum requestState : int {
    stateNonexistent = 0,
    stateOpen = 1,
    stateProcessing = 2,
    stateCompleted = 3,
    stateCanceled = 4,
  };
  // True for the five values above; anything else (a cast integer) has no wire text.
  static constexpr bool isKnownState(long long value) noexcept {
    return value >= stateNonexistent && value <= stateCanceled;
  }

  KXB::KXBOptionalProperty<KXB::KXBGUID> id;
  requestState state = stateNonexistent;
  std::int32_t creationDate = 0;
  std::int32_t modificationDate = 0;
  std::string name;
  VirtualServerRequestOwner owner;
  VirtualServerRequestProperties properties;
  KXB::KXBOptionalProperty<KXB::KXBEID> result;  // the environment made for the request

  // Reads, in this order, state, the dates, name, owner, properties (all required), then
  // id and result (specified exactly when they read). 0, or -1 at the first required
  // element that is missing or unreadable; the fields read before it stay in the target,
  // which the caller discards.
  struct Reader {
    int operator()(const KXB::KXBMessageIterator& it, VirtualServerRequest& request) const;
  };
  // Writes the fields as children of the current element. 0, or -1 when the state has no
  // wire text: the request is then not written completely (the state element stands
  // without text and nothing after it is written), and the caller must not send it.
  struct Writer : KXB::KXBWriterBase {
    static const char* getStrNSID() noexcept { return kVirtualServerRequestNamespace; }
    static const char* getStrTypeID() noexcept { return "requestType"; }
    int operator()(KXB::KXBMessageIterator& it, const VirtualServerRequest& request) const;
  };

  // Folds a change into this stored request: the state always; other's modification date
  // when above zero; other's name when not empty; other's result when specified; owner
  // and properties field by field. This request's id and creation date never change.
  // Returns this request.
  // Throws KXB::KXBException (kInvalidIdCode, "Invalid VE request id") and changes nothing
  // when this request's id is unspecified or not valid: such a record is not a stored
  // request, and a merge into it would silently drop the change.
  VirtualServerRequest& merge(const VirtualServerRequest& other);
};

}  // namespace MN
