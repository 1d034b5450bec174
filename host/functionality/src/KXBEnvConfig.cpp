#include "kxb/KXBEnvConfig.h"

#include <utility>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBReaderSimple.h"

namespace KXB {

KXBEnvConfig::KXBEnvConfig() noexcept = default;
KXBEnvConfig::KXBEnvConfig(std::unique_ptr<KXBMessage> message) noexcept : message_(std::move(message)) {}
KXBEnvConfig::~KXBEnvConfig() = default;
KXBEnvConfig::KXBEnvConfig(KXBEnvConfig&&) noexcept = default;
KXBEnvConfig& KXBEnvConfig::operator=(KXBEnvConfig&&) noexcept = default;

int KXBEnvConfig::getStringListAttr(StringSet& values, int elementId) const {
  return getOptionalListAttribute(values, elementId);
}

int KXBEnvConfig::getChildTypes(StringSet& values) const {
  return getStringListAttr(values, kChildTypesElement);
}

int KXBEnvConfig::getOptionalListAttribute(StringSet& values, int elementId) const {
  if (!message_) return -1;
  values.get().clear();
  values.specify(false);

  const std::unique_ptr<const KXBMessageIterator> it(std::as_const(*message_).getIterator());
  const int read = it->getObject(values.get(), KXBReaderSet(KXBStringReader(), elementId, KXBReaderRequired));
  // A failed read with no such element is an absent list; a present one that did not
  // read completely still counts as given, with what was read.
  if (read != 0 && it->hasChild(elementId) != 0) return 0;

  // One empty element is how an explicitly empty list is written.
  if (values.get().size() == 1 && values.get().begin()->empty()) values.get().clear();
  values.specify(true);
  return 0;
}

}  // namespace KXB
