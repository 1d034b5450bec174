/*
 * Creates the request's context on first use and returns the same one afterwards.
 */
#include "kxb/KXBRequest.h"

namespace KXB {

KXBRequest::~KXBRequest() = default;

KXBRequestContextSP KXBRequest::getContext() {
  if (!context_) context_ = createContext();
  return context_;
}

}  // namespace KXB
