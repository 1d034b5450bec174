// The count of dispatched requests not yet answered, and the wait for it to reach zero
// (drainRequests). Process-wide; thread-safe.
#pragma once

namespace KXB::inflight {

void started() noexcept;
void finished() noexcept;
// Blocks until the count is zero.
void waitIdle();

}  // namespace KXB::inflight
