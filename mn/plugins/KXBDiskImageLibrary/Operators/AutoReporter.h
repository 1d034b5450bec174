// AutoReporter: brackets the one library call of a "disk_image_library" request. Its
// constructor reports the start (with a title, or the command's default), its destructor
// the finish, so everything the library reports while it runs reaches the client between
// the two, and the answer after them. localCall runs the call on a library object of its
// own, made for this request with the operator's local access and its sync timeout of the
// moment, and answers the result (ok, or the error with the library's text, passwords
// masked). While it lives, every report of the request passes the same mask.
// Lives on the handler's stack for the rest of the handler; holds, does not own, the
// operator and the two iterators.
#pragma once

#include <string>

#include "kxb/KXBSecretMask.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBProgressReport.h"
#include "kxb/KXBRequestSyncHandlerPrototype.h"

namespace KXB {

class KXBDiskImageLibraryOperatorPrototype;
class KXBMessageIterator;

class AutoReporter {
 public:
  // mask: the request's passwords, kept out of the title, every progress report of the
  // request and every error text.
  AutoReporter(KXBDiskImageLibraryOperatorPrototype* op, KXBMessageIterator* request, KXBMessageIterator* reply,
               const std::string& title, KXBSecretMask mask = {});
  ~AutoReporter();
  AutoReporter(const AutoReporter&) = delete;
  AutoReporter& operator=(const AutoReporter&) = delete;

  // Answers code; true when it is 0.
  bool result(int code);

  // Runs call(library) once, synchronously on this thread; returns result of its code.
  template <class Call>
  bool localCall(Call&& call) {
    KXBDiskImageLibraryLocal library(localAccess());
    KXBRequestSyncHandlerSP handler(new KXBRequestSyncHandlerPrototype);
    KXBDiskImageLibrary& synchronous =
        library.setSyncTimeout(syncTimeout()).setShareClientSettings(shareClientSettings()).sync(handler, "");
    return result(call(synchronous));
  }

 private:
  KXBAccessProviderSP localAccess() const;
  long syncTimeout() const;
  KXBShareClientSettings shareClientSettings() const;

  KXBDiskImageLibraryOperatorPrototype* m_operator;
  KXBMessageIterator* m_request;
  KXBMessageIterator* m_reply;
  KXBSecretMask m_mask;
  // Made before the start report: the library's progress texts pass m_mask as the title does.
  KXBReportTextMask m_reports;
};

}  // namespace KXB
