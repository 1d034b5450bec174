// Error tables: code -> printf format. Operators with codes of their own keep a table
// built from an array of scalarPair entries; KXBErrors is the host's generic table and
// the fallback for every code an operator's table lacks:
//   1     the local operation failed                 (argument: the last-error text)
//   400   a request argument is missing or unreadable (argument: what could not be read)
//   414   access refused                              (argument: the refusal text)
//   424   the operation is not supported              (no argument)
//   3101  the database failed                         (argument: the last-error text)
// The formats take at most one text argument; formatting is type-safe (KXBFormatArg).
// Immutable after load: read from any thread.
#pragma once

#include <map>

namespace KXB {

using KXBErrorTable = std::map<int, const char*>;

// The generic codes, as handlers and the frame pass them.
inline constexpr int kErrorFailed = 1;
inline constexpr int kErrorBadRequest = 400;
inline constexpr int kErrorAccessDenied = 414;
inline constexpr int kErrorNotSupported = 424;
inline constexpr int kErrorDatabase = 3101;

extern const KXBErrorTable KXBErrors;

// The format for code: the table's, else KXBErrors', else null.
const char* findErrorFormat(const KXBErrorTable& table, int code) noexcept;

}  // namespace KXB
