/*
 * Holds one context text per thread; a scope swaps its own in and restores the previous one when
 * destroyed, so scopes must end in reverse order.
 */
#include "kxb/LogContext.h"

#include <utility>

namespace KXB {

namespace {
thread_local std::string tContext;
}

KXBLogContextScope::KXBLogContextScope(std::string text) : previous_(std::exchange(tContext, std::move(text))) {}

KXBLogContextScope::~KXBLogContextScope() { tContext = std::move(previous_); }

const std::string& logContext() noexcept { return tContext; }

}  // namespace KXB
