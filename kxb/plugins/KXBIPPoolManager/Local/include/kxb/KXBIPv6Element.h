// KXBIPv6Reader, KXBIPv6Writer: an address as an element's text. Written dotted for an
// IPv4(-compatible) address and in IPv6 form otherwise (IPv6Format::IPv4Compatible);
// read from either form. Used by the pool records' layouts.
#pragma once

#include "kxb/KXBIPv6.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

struct KXBIPv6Reader {
  // 0, or -1 (value unchanged) when the element's text is not an address.
  int operator()(const KXBMessageIterator& it, KXBIPv6& value) const;
};

struct KXBIPv6Writer : KXBWriterBase {
  int operator()(KXBMessageIterator& it, const KXBIPv6& value) const;
};

}  // namespace KXB
