/*
 * Tells whether a text fits its column, by limits read from the server's information_schema. The
 * first lookup reads the limits of the current database's columns into one map, which later
 * lookups share. The checks all end in columnLimit and differ in whether they return the overflow
 * as words or throw it.
 */
#include "kxb/KXBColumnLimits.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "kxb/KXBException.h"
#include "kxb/KXBRdbmsRead.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDomain.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"
#include "sqbind/ASVStr.h"

namespace KXB {

namespace {

using Limits = std::map<std::pair<std::string, std::string>, KXBColumnLimit, std::less<>>;

Limits readCatalogue() {
  Limits limits;
  readWithoutTransaction([&limits](KXBRdbms& rdbms) {
    // Starts from empty, so that running this block again would keep no rows of an earlier run.
    limits.clear();
    ASVStr table, column;
    ASInt64 characters, bytes;
    ASCursor cursor(rdbms,
                    "SELECT TABLE_NAME, COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH "
                    "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                    "AND CHARACTER_MAXIMUM_LENGTH IS NOT NULL",
                    {}, {&table, &column, &characters, &bytes});
    while (cursor.Fetch())
      limits[{table.Get(), column.Get()}] = {static_cast<std::uint64_t>(characters.Get()),
                                             static_cast<std::uint64_t>(bytes.Get())};
  });
  return limits;
}

const Limits& catalogue() {
  static std::mutex mutex;
  static std::optional<Limits> limits;  // set once the first read succeeded
  std::lock_guard lock(mutex);
  // The lock is held during the read, so callers arriving together wait for one read. If it
  // throws, limits stays unset and the next call tries again. Once set the map is not changed,
  // which lets callers use the reference without the lock.
  if (!limits) limits = readCatalogue();
  return *limits;
}

std::uint64_t codePoints(std::string_view text) {
  std::uint64_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "é" is C3 A9, of which
  // only C3 counts, giving 1.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

KXBColumnLimit columnLimit(const ASAttribute& column) {
  const ASDomain& domain = column.Record().Domain();
  const std::string& table = domain.Table();
  const std::string& name = domain.Column(column.Column()).name;
  const Limits& limits = catalogue();
  const auto found = limits.find(std::make_pair(table, name));
  // A numeric column ends here too, since its CHARACTER_MAXIMUM_LENGTH is NULL and the query
  // leaves it out. Names must match the catalogue's spelling exactly, case included.
  if (found == limits.end()) throw std::logic_error("no text column " + table + "." + name + " in the schema");
  return found->second;
}

std::optional<std::string> columnOverflow(const ASAttribute& column, std::string_view value) {
  const KXBColumnLimit limit = columnLimit(column);
  // A column counted in characters (VARCHAR) is full at its character count long before
  // its byte count; one whose two counts are equal (TEXT) is full at its bytes.
  if (limit.characters < limit.bytes) {
    // A VARCHAR(10) in utf8mb4 has the limits 10 and 40: ten characters of 3 bytes fit, eleven
    // ASCII letters do not.
    if (codePoints(value) > limit.characters)
      return "is longer than " + std::to_string(limit.characters) + " characters";
  } else if (value.size() > limit.bytes) {
    return "is longer than " + std::to_string(limit.bytes) + " bytes";
  }
  return std::nullopt;
}

std::optional<std::string> firstOverflow(std::initializer_list<KXBStoredText> texts) {
  for (const KXBStoredText& text : texts)
    if (auto overflow = columnOverflow(text.column, text.value)) return text.field + " " + *overflow;
  return std::nullopt;
}

void checkFitsColumn(int code, const std::string& field, const ASAttribute& column, std::string_view value) {
  if (auto overflow = columnOverflow(column, value)) KXB_THROW_ERROR(code, field + " " + *overflow);
}

}  // namespace KXB
