// Invariant checks. A site is written as
//     if (!KXB_CHECK("MNRelay", pointer != nullptr)) return -1;
// A failed check goes to KXB::abort with the component, path, line, bare function name
// and full signature; abort logs it at level 1 and then calls the installed abort
// handler. The default handler returns: a check that fails on data from a client or the
// database must not take the host process down. Callers therefore go on after a failed
// check and must handle the failure themselves.
#pragma once

namespace KXB {

namespace Debug {
// Returns the condition unchanged; the hook where checks are counted or traced.
constexpr bool check(bool condition) noexcept { return condition; }
}  // namespace Debug

using AbortHandler = void (*)(const char* component, const char* file, int line,
                              const char* function, const char* signature);

// Logs the failed check at level 1, then calls the current abort handler.
void abort(const char* component, const char* file, int line, const char* function,
           const char* signature);

// Installs a handler (nullptr restores the default) and returns the previous one.
// Thread-safe; a handler must itself be safe to call from any thread.
AbortHandler setAbortHandler(AbortHandler handler) noexcept;

// Failed checks seen since the process started (all threads).
unsigned long failedCheckCount() noexcept;

}  // namespace KXB

// Evaluates to the condition; reports a failure through KXB::abort.
#define KXB_CHECK(component, condition)                                          \
  (::KXB::Debug::check(static_cast<bool>(condition))                             \
       ? true                                                                    \
       : (::KXB::abort((component), __FILE__, __LINE__, __func__, __PRETTY_FUNCTION__), false))
