// onRdbmsError: the one place a database failure (AException) is reported. Logs the server's
// text with the request it failed (kxb/LogContext.h), makes kDatabaseFailureText this
// thread's last-error text (what a client's answer says of it), and gives -1, the result the
// callers return for it. A failure of the server itself (unreachable, out of room) fails
// every request alike while it lasts: it is logged when it starts, and when onRdbmsServed
// sees it end, with how many requests failed on it and for how long.
#pragma once

class AException;

namespace KXB {

inline constexpr char kDatabaseFailureText[] = "the database failed the request (the host's log has its text)";

int onRdbmsError(const AException& error);

// A transaction committed (wrote: with writes) or a call outside one succeeded: the server
// is reached again, and has room again when it wrote. Costs an atomic load while nothing fails.
void onRdbmsServed(bool wrote);

}  // namespace KXB
