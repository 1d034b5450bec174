// The event records' tags, subscription names and parser registrations.
#include <memory>

#include "kxb/KXBEnvStatusEvent.h"
#include "kxb/KXBEvent.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBPackageListModificationData.h"
#include "kxb/KXBReaderDerived.h"
#include "kxb/KXGPackageKXTemplateReader.h"

namespace KXB {

// The writers below put these tags into messages and KXBEvent::Reader looks for 1308, so a changed
// value breaks the exchange with any program that still uses the old one.
const int KXBEventData::eventTag = 1308;
const int KXBEvent::eventTag = 1309;
const std::string KXBEnvStatusEvent::subscriptionName = "env_status";
const std::string KXBPackageListModificationData::eventTag = "package_list_modification";
const std::string KXBPackageListModificationData::subscriptionName = "package_list";

namespace {

// Element ids of the records' fields.
constexpr int kEidElement = 1311;
constexpr int kParentElement = 1312;
constexpr int kNewStatusElement = 1313;
constexpr int kOldStatusElement = 1314;
constexpr int kStateElement = 1315;
constexpr int kDetailElement = 1316;
constexpr int kActionElement = 1317;
// The environment report writes its package items under the same number.
constexpr int kPackageItemElement = 1295;

// The state is required. The detail is not: it is 0 when absent and -1 when present but
// unreadable, so a bad detail does not lose the event.
int readStatus(const KXBMessageIterator& it, int id, KXBEnvStatus& status) {
  if (it.seek(id) != 0) return -1;
  std::int32_t state = 0;
  std::int32_t detail = 0;
  const int rc = it.getValueInt(state, kStateElement);
  if (it.hasChild(kDetailElement) == 0 && it.getValueInt(detail, kDetailElement) != 0) detail = -1;
  // Seeking moves even a const iterator, so the element is left before rc is checked; otherwise
  // the caller's next lookup would start inside the status.
  it.leaveElement();
  if (rc != 0) return -1;
  status = KXBEnvStatus(state, detail);
  return 0;
}

int writeStatus(KXBMessageIterator& it, int id, const KXBEnvStatus& status) {
  if (it.addChild(id) != 0) return -1;
  // The results are joined with | and not ||, so both values are written even if one fails.
  const int rc = it.putValueInt(status.state, kStateElement) | it.putValueInt(status.detail, kDetailElement);
  it.leaveElement();
  return rc;
}

// Action and node must be present, while the package list may be missing. The fields are filled in
// directly, so data may be partly set when this returns -1.
struct PackageListReader {
  int operator()(const KXBMessageIterator& it, KXBPackageListModificationData& data) const {
    std::int32_t action = 0;
    if (it.getValueInt(action, kActionElement) != 0 || it.getObj(data.node, kEidElement) != 0) return -1;
    data.action = action;
    return it.getObject(data.packages, KXBReaderDerivedList<int, KXBPackage, KXBPackage>(
                                           kPackageItemElement, KXBReaderOptional, true));
  }
};

// Parsers by type name: the status event reads as itself and as the data of a logged event.
const KXBDerivedParserFactoryT<KXBEnvStatusEvent, KXBEnvStatusEvent, KXBEnvStatusEvent, KXBEnvStatusEvent::Reader>
    statusParser(KXBEnvStatusEvent::kTypeName);
// Registered a second time under KXBEventData because KXBEvent::Reader asks for that base type and
// finds the status event by its type name. The package list below is registered under its own type
// only.
const KXBDerivedParserFactoryT<KXBEventData, KXBEventData, KXBEnvStatusEvent, KXBEnvStatusEvent::Reader>
    statusDataParser(KXBEnvStatusEvent::kTypeName);
const KXBDerivedParserFactoryT<KXBPackageListModificationData, KXBPackageListModificationData,
                               KXBPackageListModificationData, PackageListReader>
    packageListParser(KXBPackageListModificationData::kTypeName);

}  // namespace

// Parent and old status may be missing and then keep their defaults, but if present they must
// read. The event is assigned only at the end, so a failure leaves it unchanged.
int KXBEnvStatusEvent::Reader::operator()(const KXBMessageIterator& it, KXBEnvStatusEvent& event) const {
  KXBEnvStatusEvent read;
  if (it.getObj(read.eid, kEidElement) != 0) return -1;
  if (it.hasChild(kParentElement) == 0 && it.getObj(read.parent, kParentElement) != 0) return -1;
  if (readStatus(it, kNewStatusElement, read.newStatus) != 0) return -1;
  if (it.hasChild(kOldStatusElement) == 0 && readStatus(it, kOldStatusElement, read.oldStatus) != 0) return -1;
  event = read;
  return 0;
}

// The type name written here is the one statusParser and statusDataParser are registered under.
// Errors are gathered in rc instead of returning early, so the iterator always leaves the element
// it has entered.
int KXBEnvStatusEvent::write(KXBMessageIterator& it, const KXBEnvStatusEvent& event, int tag) {
  if (it.addChild(tag) != 0) return -1;
  int rc = it.setStrTypeID("", kTypeName);
  rc |= it.putObj(event.eid, kEidElement);
  if (event.parent.isValid()) rc |= it.putObj(event.parent, kParentElement);
  rc |= writeStatus(it, kNewStatusElement, event.newStatus);
  rc |= writeStatus(it, kOldStatusElement, event.oldStatus);
  it.leaveElement();
  return rc == 0 ? 0 : -1;
}

// Nests the record as event list, then logged event 1309, then the event's own element. The
// iterator ends with this function, so the outer elements need no leaving.
int KXBEnvStatusEvent::writeMessage(KXBMessage& message, const KXBEnvStatusEvent& event) {
  const std::unique_ptr<KXBMessageIterator> it(message.getIterator());
  if (it->addChild(kEventListElement) != 0 || it->addChild(KXBEvent::eventTag) != 0) return -1;
  return write(*it, event);
}

// Here type name and fields go straight into the package_list_modification element, without a
// logged event around them.
int KXBPackageListModificationData::writeMessage(KXBMessage& message, const KXBPackageListModificationData& change) {
  const std::unique_ptr<KXBMessageIterator> it(message.getIterator());
  if (it->addChild(kEventListElement) != 0 || it->addChild(eventTag) != 0) return -1;
  int rc = it->setStrTypeID("", kTypeName);
  rc |= it->putValueInt(change.action, kActionElement);
  rc |= it->putObj(change.node, kEidElement);
  // Only container templates have a writer here; a package of another kind is passed over and does
  // not count as an error.
  for (const auto& package : change.packages)
    if (const auto* containerTemplate = dynamic_cast<const KXG::KXGPackageKXTemplate*>(package.get()))
      rc |= KXG::writePackageKXTemplate(*it, kPackageItemElement, *containerTemplate);
  return rc == 0 ? 0 : -1;
}

// The data element is left whether or not its content could be read, so the caller's iterator is
// back on the event either way.
int KXBEvent::Reader::operator()(const KXBMessageIterator& it, KXBEvent& event) const {
  if (it.seek(KXBEventData::eventTag) != 0) return -1;
  const int rc = KXBReaderDerived<KXBEventData>(false)(it, event.data);
  it.leaveElement();
  return rc == 0 ? 0 : -1;
}

}  // namespace KXB
