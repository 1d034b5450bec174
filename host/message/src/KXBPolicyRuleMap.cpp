/*
 * Reads and writes policy rules as repeated elements, each with a name and a value child, through
 * the generic map helpers with strings on both sides.
 */
#include "kxb/KXBPolicyRuleMap.h"

#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"

namespace KXB {

using R = KXBPolicyRuleMapReader;

int KXBPolicyRuleMapReader::operator()(const KXBMessageIterator& it, KXBPolicyRuleMap& rules) const {
  // Moved to the caller only on success, so a failed read keeps the old rules.
  KXBPolicyRuleMap read;
  if (it.getObject(read, KXBReaderMap(R::kRuleElement, KXBReaderOptional, KXBStringReader(), R::kNameElement,
                                      KXBStringReader(), R::kValueElement, KXBReaderRequired)) != 0)
    return -1;
  rules = std::move(read);
  return 0;
}

int KXBPolicyRuleMapWriter::operator()(KXBMessageIterator& it, const KXBPolicyRuleMap& rules) const {
  return it.putObjectInternal(
      rules, KXBWriterMap(R::kRuleElement, KXBStringWriter(), R::kNameElement, KXBStringWriter(), R::kValueElement));
}

}  // namespace KXB
