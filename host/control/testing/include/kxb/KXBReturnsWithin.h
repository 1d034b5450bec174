// returnsWithin: a bounded wait for a call that a fault would block for good (a deadlock,
// a connect that never ends), so such a test fails instead of hanging the suite.
//
// The call runs on a thread of its own. When it has not returned within the limit, the
// test binary ends at once with a message on stderr: the stuck thread can be neither
// joined nor left running against the test's objects.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace KXB {

inline bool returnsWithin(std::function<void()> body, std::chrono::seconds limit) {
  auto returned = std::make_shared<std::promise<void>>();
  std::future<void> done = returned->get_future();
  std::thread([body = std::move(body), returned] {
    body();
    returned->set_value();
  }).detach();
  if (done.wait_for(limit) == std::future_status::ready) return true;
  std::fprintf(stderr, "the call did not return within %llds: blocked for good\n",
               static_cast<long long>(limit.count()));
  std::_Exit(EXIT_FAILURE);
}

}  // namespace KXB
