// KXBColumnLimits: how much text a column of the schema holds, as the server's catalogue
// declares it. This is the one source of the limits a request's texts are checked
// against before they are written: a text its column cannot hold is the client's
// mistake, to be refused by name before the database refuses the write as a failure of
// ours ("Data too long for column ...").
//
// The catalogue (information_schema.COLUMNS of the connected database) is read once per
// process, on first use, on the calling thread's transaction when one is in scope. The
// schema of a process never changes while it runs, so the limits are kept.
//
// Thread-safe.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "sqbind/ASAttribute.h"

namespace KXB {

struct KXBColumnLimit {
  std::uint64_t characters;  // CHARACTER_MAXIMUM_LENGTH
  std::uint64_t bytes;       // CHARACTER_OCTET_LENGTH
};

// The limit of a text column, e.g. columnLimit(row.Attr(row.name)). Throws AException when
// the catalogue cannot be read, std::logic_error for a column that is not a text column of
// the schema (a fault of the caller's code).
KXBColumnLimit columnLimit(const ASAttribute& column);

// Why value does not fit the column, as the end of a sentence that names the field
// ("is longer than 255 characters", "is longer than 65535 bytes"); nothing when it fits.
// A column limited in characters is measured in characters (UTF-8 code points), one
// limited in bytes (TEXT) in bytes.
std::optional<std::string> columnOverflow(const ASAttribute& column, std::string_view value);

// A client's text and the column it goes to, named as the client knows it.
struct KXBStoredText {
  std::string field;  // "name of file share"
  ASAttribute column;
  std::string_view value;
};

// The first of texts that does not fit its column, as "<field> <overflow>"; nothing when
// all fit.
std::optional<std::string> firstOverflow(std::initializer_list<KXBStoredText> texts);

// Throws KXBException(code, field + " " + the overflow) when value does not fit the column.
void checkFitsColumn(int code, const std::string& field, const ASAttribute& column, std::string_view value);

}  // namespace KXB
