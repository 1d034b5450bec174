/*
 * Holds the shared error formats and finds a code's format, with a caller's own table taking
 * precedence over them.
 */
#include "kxb/KXBErrors.h"

namespace KXB {

const KXBErrorTable KXBErrors = {
    {kErrorFailed, "The operation failed: %s"},
    {kErrorBadRequest, "Invalid request: %s"},
    {kErrorAccessDenied, "Access denied: %s"},
    {kErrorNotSupported, "The operation is not supported"},
    {kErrorDatabase, "Database error: %s"},
};

const char* findErrorFormat(const KXBErrorTable& table, int code) noexcept {
  auto found = table.find(code);
  // An entry with a null format counts as missing and falls through to the shared table.
  if (found != table.end() && found->second) return found->second;
  if (&table != &KXBErrors) {
    found = KXBErrors.find(code);
    if (found != KXBErrors.end()) return found->second;
  }
  return nullptr;
}

}  // namespace KXB
