// KXBRequestErrorData: the failed outcome of a request as a handler receives it.
#pragma once

#include <string>

namespace KXB {

struct KXBRequestErrorData {
  int code = 0;         // the error code (-2 time-out, -3 cancelled, -4 disconnected, -5 broken, or the answer's)
  std::string message;  // the error text; may be empty
};

}  // namespace KXB
