// onRdbmsError: the one place a database failure (AException) is reported. Makes the
// server's text this thread's last-error text, logs it, and gives -1, the result the
// callers return for it.
#pragma once

class AException;

namespace KXB {

int onRdbmsError(const AException& error);

}  // namespace KXB
