#include "kxb/KXBTextValue.h"

#include "KXBXmlChars.h"

namespace KXB {

std::optional<std::string> textValueFault(std::string_view value) {
  XmlChars::Fault fault;
  if (XmlChars::checkValue(value, fault)) return std::nullopt;
  return XmlChars::describe(fault);
}

}  // namespace KXB
