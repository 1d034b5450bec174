// KXBRequestContextPrototype: the settings of one request, written by the request
// modifiers (async, sync, timeout, remote, …) and read by whoever carries the request
// out. Owned by the request (KXBRequest) and shared with handlers through intrusive
// handles. Not locked: a request and its context belong to one thread at a time.
#pragma once

#include <string>

#include "kxb/KXBAccessProviderPrototype.h"
#include "kxb/KXBConnectionPrototype.h"
#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBRequestHandlerPrototype;

class KXBRequestContextPrototype : public virtual KXBRefCounter {
 public:
  // Out of line, as the destructor: both need the complete handler type.
  explicit KXBRequestContextPrototype(KXBAccessProviderSP accessProvider = {});
  ~KXBRequestContextPrototype() override;

  // Reports what the request is doing, printf-style (the arguments are never read as
  // formats). The text goes to the client of the host request the calling thread runs
  // (nothing outside one), and to the handler's handleProgress when one is set, for the
  // caller's own use: a handler must not pass it on to that client again.
  void freportProgress(const char* format, ...) __attribute__((format(printf, 2, 3)));

  KXBAccessProviderSP accessProvider;                  // the access the request runs under; may be empty
  boost::intrusive_ptr<KXBRequestHandlerPrototype> handler;  // set by async/sync
  std::string name;                                    // the request name (async/sync with a non-empty name)
  bool synchronous = true;
  int timeoutSeconds = 0;
  bool timeoutFlag = false;
  std::string remoteAddress;
  bool remoteFlag = false;
  int priority = 0;
  bool exclusive = false;
  KXBConnectionSP connection;
  bool progress = false;
  bool log = false;
  std::string session;
  bool store = false;
};

using KXBRequestContextSP = boost::intrusive_ptr<KXBRequestContextPrototype>;

}  // namespace KXB
