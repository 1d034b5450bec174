// onRdbmsError: the one place a database failure (AException) is reported. Logs the server's
// text with the request it failed (kxb/LogContext.h), makes kDatabaseFailureText this
// thread's last-error text (what a client's answer says of it), and gives -1, the result the
// callers return for it.
#pragma once

class AException;

namespace KXB {

inline constexpr char kDatabaseFailureText[] = "the database failed the request (the host's log has its text)";

int onRdbmsError(const AException& error);

}  // namespace KXB
