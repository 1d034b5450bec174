#include "kxb/KXBRequestHandlerPrototype.h"

namespace KXB {

KXBRequestHandlerPrototype::~KXBRequestHandlerPrototype() = default;

void KXBRequestHandlerPrototype::defaultHandleError(int code) {
  KXBRequestErrorData error;
  error.code = code;
  handleError(error);
}

}  // namespace KXB
