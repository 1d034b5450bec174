#include "mn/VirtualServerRequest.h"

#include <array>
#include <map>
#include <string_view>

#include "kxb/KXBException.h"
#include "RequiredElement.h"
#include "kxb/KXBMessageIterator.h"

namespace MN {

using detail::readRequired;

namespace {

using State = VirtualServerRequest::requestState;

// The wire text of each state, indexed by its value.
constexpr std::array<const char*, 5> kStateTexts = {"nonexistent", "open", "processing", "completed",
                                                    "canceled"};

// Text to value, exact and case-sensitive. Built at load, only read afterwards, so threads
// may look up concurrently.
const std::map<std::string, State, std::less<>> kStateByText = {
    {kStateTexts[VirtualServerRequest::stateNonexistent], VirtualServerRequest::stateNonexistent},
    {kStateTexts[VirtualServerRequest::stateOpen], VirtualServerRequest::stateOpen},
    {kStateTexts[VirtualServerRequest::stateProcessing], VirtualServerRequest::stateProcessing},
    {kStateTexts[VirtualServerRequest::stateCompleted], VirtualServerRequest::stateCompleted},
    {kStateTexts[VirtualServerRequest::stateCanceled], VirtualServerRequest::stateCanceled},
};

// Reads and writes a state as the text of its element.
struct RequestStateSerializer : KXB::KXBWriterBase {
  static const char* getStrNSID() noexcept { return kVirtualServerRequestNamespace; }
  static const char* getStrTypeID() noexcept { return "stateType"; }

  // -1, and no text written, for a value without a wire text.
  int operator()(KXB::KXBMessageIterator& it, const State& state) const {
    if (!VirtualServerRequest::isKnownState(state)) return -1;
    return it.putText(kStateTexts[state]) == 0 ? 0 : -1;
  }

  // -1 for an element without text and for a text that names no state.
  int operator()(const KXB::KXBMessageIterator& it, State& state) const {
    if (it.enterText() != 0) return -1;
    const std::string text = it.getText();
    it.leaveElement();
    const auto found = kStateByText.find(text);
    if (found == kStateByText.end()) return -1;
    state = found->second;
    return 0;
  }
};

}  // namespace

int VirtualServerRequest::Reader::operator()(const KXB::KXBMessageIterator& it, VirtualServerRequest& request) const {
  if (it.getObject(request.state, RequestStateSerializer(), kStateElement) != 0) return -1;
  const std::string created(kCreationDateElement), modified(kModificationDateElement);
  if (readRequired(it, created, [&] { return it.getValueInt(request.creationDate, created); }) != 0) return -1;
  if (readRequired(it, modified, [&] { return it.getValueInt(request.modificationDate, modified); }) != 0) return -1;
  if (readRequired(it, kNameElement, [&] { return it.getValue(request.name, kNameElement); }) != 0) return -1;
  if (it.getObj(request.owner, std::string(kOwnerElement)) != 0) return -1;
  if (it.getObj(request.properties, kPropertiesElement) != 0) return -1;
  // Optional: read only when there. Reading an absent one would note it as the element that
  // failed, and a later refusal of the request (a text too long) would then name it.
  request.id.specify(it.hasChild(kIdElement) == 0 && it.getObj(request.id.get(), kIdElement) == 0);
  const std::string result(kResultElement);
  request.result.specify(it.hasChild(result) == 0 && it.getObj(request.result.get(), result) == 0);
  return 0;
}

int VirtualServerRequest::Writer::operator()(KXB::KXBMessageIterator& it, const VirtualServerRequest& request) const {
  if (request.id.isSpecified()) it.putObj(request.id.get(), kIdElement);
  if (it.putObject(request.state, RequestStateSerializer(), kStateElement) != 0) return -1;
  it.putValueInt(request.creationDate, std::string(kCreationDateElement));
  it.putValueInt(request.modificationDate, std::string(kModificationDateElement));
  it.putValue(request.name, kNameElement);
  it.putObj(request.owner, std::string(kOwnerElement));
  it.putObj(request.properties, kPropertiesElement);
  if (request.result.isSpecified()) it.putObj(request.result.get(), std::string(kResultElement));
  return 0;
}

VirtualServerRequest& VirtualServerRequest::merge(const VirtualServerRequest& other) {
  KXB_THROW_IF_FALSE(id.isSpecified() && id.get().isValid(), kInvalidIdCode, "Invalid VE request id");
  state = other.state;
  if (other.modificationDate > 0) modificationDate = other.modificationDate;
  if (!other.name.empty()) name = other.name;
  if (other.result.isSpecified()) result = other.result;
  properties.merge(other.properties);
  owner.merge(other.owner);
  return *this;
}

}  // namespace MN
