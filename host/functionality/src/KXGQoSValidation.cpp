/*
 * Writes one validation result as name, code and text, in that order, and stops at the first field
 * that fails.
 */
#include "kxb/KXGQoSValidation.h"

#include "kxb/KXBMessageIterator.h"

namespace KXG {

int KXGQoSValidation::Writer::operator()(KXB::KXBMessageIterator& it, const KXGQoSValidation& validation) const {
  if (it.putValue(validation.name, std::string("name")) != 0) return -1;
  if (it.putValueInt(validation.code, std::string("code")) != 0) return -1;
  return it.putValue(validation.text, std::string("text"));
}

}  // namespace KXG
