// KXBValueTraits<T>: the default reader and writer of a value type (reader_type,
// writer_type), used by getObj and putObj. For a record they are its nested Reader and
// Writer, identifiers included (KXBGUID and KXBEID both name KXBGUID::Reader and
// KXBGUID::Writer); the specialisations below cover strings, whole numbers and booleans.
#pragma once

#include <cstdint>
#include <string>

#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBReaderSimple.h"
#include "kxb/KXBWriterSimple.h"

namespace KXB {

template <class T>
struct KXBValueTraits {
  using reader_type = typename T::Reader;
  using writer_type = typename T::Writer;
};

template <>
struct KXBValueTraits<std::string> {
  using reader_type = KXBStringReader;
  using writer_type = KXBStringWriter;
};
template <>
struct KXBValueTraits<std::int32_t> {
  using reader_type = KXBInt32Reader;
  using writer_type = KXBInt32Writer;
};
template <>
struct KXBValueTraits<std::int64_t> {
  using reader_type = KXBInt64Reader;
  using writer_type = KXBInt64Writer;
};
template <>
struct KXBValueTraits<bool> {
  using reader_type = KXBBoolReader;
  using writer_type = KXBBoolWriter;
};

}  // namespace KXB
