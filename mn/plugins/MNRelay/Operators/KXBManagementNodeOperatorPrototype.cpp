/*
 * Answers requests for a hardware node's settings by passing them to KXBManagementNodeLocal and
 * turning its result into a reply. Both settings commands run the same way: read the node id, do
 * the work on a store object that lives just for that call, then send either an error or the
 * result. A failed step writes its error into the answer and returns at once, so no later step
 * runs. The constructor binds the command names to their handlers.
 */
#include "KXBManagementNodeOperatorPrototype.h"

#include <map>
#include <optional>
#include <string>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBColumnLimits.h"
#include "kxb/KXBManagementNodeLocal.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"
#include "schema/mnrelay/HNsettings.h"

namespace KXB {

KXBOpFactoryHandle factoryKXBManagementNodeOperatorPrototype =
    newOperatorFactory<KXBManagementNodeOperatorPrototype, int, 1, 1, 1, true>("management_node", 2245, 10);

namespace {

using Settings = std::map<std::string, std::string>;

}  // namespace

KXBManagementNodeOperatorPrototype::KXBManagementNodeOperatorPrototype() {
  const CommandEntry entries[] = {
      {"hn_lookup", method(&KXBManagementNodeOperatorPrototype::hnLookup, 0, 0)},
      {"get_hn_settings", method(&KXBManagementNodeOperatorPrototype::getHnSettings, 0, 0)},
      {"set_hn_settings", method(&KXBManagementNodeOperatorPrototype::setHnSettings, 0, 0)},
      {"", KXBOpMethodInfo{}},
  };
  addCommands(entries);
}

KXBManagementNodeOperatorPrototype::~KXBManagementNodeOperatorPrototype() = default;

void KXBManagementNodeOperatorPrototype::init() { KXBOperatorFunctionalPrototype::init(); }

// Reads nothing from the request, so what the client sent makes no difference to the reply.
void KXBManagementNodeOperatorPrototype::hnLookup(KXBMessageIterator*, KXBMessageIterator* answer) {
  addError(answer, KXBErrors, kErrorNotSupported);
}

bool KXBManagementNodeOperatorPrototype::readNode(KXBMessageIterator* request, KXBMessageIterator* answer,
                                                  KXBEID& node) {
  if (request->getObj(node, kNodeId) == 0) return true;
  addError(answer, KXBErrors, kErrorBadRequest, "eid is absent");
  return false;
}

void KXBManagementNodeOperatorPrototype::getHnSettings(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBEID node;
  if (!readNode(request, answer, node)) return;
  Settings settings;
  int result;
  {
    // The inner block ends the local object's life before the answer is built; only the result
    // code and the filled map outlive it.
    KXBManagementNodeLocal local(KXBAccessProviderSP(), KXBManagementNodeLocal::kHostParameter);
    result = local.getHnSettings(node, &settings);
  }
  if (result != 0) {
    addError(answer, KXBErrors, kErrorFailed, getErrorMessage());
    return;
  }
  // An empty map takes this path too, so a successful read that finds no settings is not answered
  // as an error.
  answer->putObject(settings,
                    KXBWriterMap(kSettingId, KXBStringWriter(), kSettingNameId, KXBStringWriter(), kSettingValueId));
}

void KXBManagementNodeOperatorPrototype::setHnSettings(KXBMessageIterator* request, KXBMessageIterator* answer) {
  KXBEID node;
  if (!readNode(request, answer, node)) return;
  // All items are read before anything is stored: an item without its name or value
  // refuses the whole request, so a client never gets a partial store answered as ok.
  Settings settings;
  const auto reader = KXBReaderMap(kSettingId, KXBReaderOptional, KXBStringReader(), kSettingNameId, KXBStringReader(),
                                   kSettingValueId, KXBReaderRequired);
  if (request->getObject(settings, reader) != 0) {
    addError(answer, KXBErrors, kErrorBadRequest, "a setting lacks its name or value");
    return;
  }
  // What the store cannot hold is the client's error, named; the database would only name
  // its column, as an internal failure.
  HNsettings row;
  // row is never stored; it only lends its column attributes to columnOverflow. The first item
  // that does not fit refuses the request.
  for (const auto& [name, value] : settings) {
    std::optional<std::string> overflow = columnOverflow(row.Attr(row.name), name);
    std::string what = "a setting's name";
    // The value is checked only once the name fits, so the message that quotes the name quotes one
    // its column can hold.
    if (!overflow) {
      overflow = columnOverflow(row.Attr(row.value), value);
      what = "the value of setting " + name;
    }
    if (overflow) {
      addError(answer, KXBErrors, kErrorBadRequest, what + " " + *overflow);
      return;
    }
  }
  int result;
  {
    KXBManagementNodeLocal local(KXBAccessProviderSP(), KXBManagementNodeLocal::kHostParameter);
    result = local.setHnSettings(node, settings);
  }
  // The refusals above blame the request; a failure here comes from the store and is answered with
  // kErrorFailed and the text of getErrorMessage.
  if (result != 0) {
    addError(answer, KXBErrors, kErrorFailed, getErrorMessage());
    return;
  }
  addOk(answer);
}

}  // namespace KXB
