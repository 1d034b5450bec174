#include "kxb/KXBErrors.h"

namespace KXB {

const KXBErrorTable KXBErrors = {
    {1, "The operation failed: %s"},
    {400, "Invalid request: %s"},
    {414, "Access denied: %s"},
    {424, "The operation is not supported"},
    {3101, "Database error: %s"},
};

const char* findErrorFormat(const KXBErrorTable& table, int code) noexcept {
  auto found = table.find(code);
  if (found != table.end() && found->second) return found->second;
  if (&table != &KXBErrors) {
    found = KXBErrors.find(code);
    if (found != KXBErrors.end()) return found->second;
  }
  return nullptr;
}

}  // namespace KXB
