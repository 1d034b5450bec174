// The "virtual_server_request" operator: keeps clients' requests for new virtual servers,
// one row each in the table VirtualServerRequest. "create" stores a request under a new
// id, "set" merges a change into a stored request, "get" returns stored requests by id.
// Nothing here acts on a request or moves its state by itself.
//
// Every command first checks the caller's right on the root of the objects tree, before
// it reads anything of the request. Each database step runs in its own transaction:
// create and set commit at their end, get only reads; an exception leaves the
// transaction uncommitted, so a failed command stores nothing. Failures leave the
// handlers as exceptions, which the operator frame answers through this unit's table.
//
// Threads: handlers run on the pooled accesser's workers; an operator instance keeps
// nothing between requests, and the factory and the error table are read-only after load.
#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kxb/AssignVStr.h"
#include "kxb/KXBAccessChecker.h"
#include "kxb/KXBColumnLimits.h"
#include "kxb/KXBException.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorDemandPrototype.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBTextValue.h"
#include "kxb/KXBWriterListT.h"
#include "kxb/RdbmsGuid.h"
#include "mn/VirtualServerRequest.h"
#include "schema/mnrelay/VirtualServerRequest.h"
#include "sqbind/ASCursor.h"

namespace {

using Request = MN::VirtualServerRequest;
using RequestRow = ::VirtualServerRequest;

constexpr int kRequestElement = 1322;

constexpr int kRightCreate = 126;
constexpr int kRightSet = 127;
constexpr int kRightGet = 128;

constexpr int kInternalError = 10500;
constexpr int kNoSuchRequest = 10501;
constexpr int kInvalidParameters = 10503;
static_assert(kInvalidParameters == Request::kInvalidIdCode);

const KXB::scalarPair<KXB::KXBErrorTable> kErrorArray[] = {
    {kInternalError, "Internal error: %s"},
    {kNoSuchRequest, "Virtual Environment Request does not exist: %s"},
    {10502, "Feature not implemented: %s"},
    {kInvalidParameters, "Invalid parameters specified: %s"},
    {0, ""},
};
const KXB::KXBErrorTable kErrors = KXB::makeTable(kErrorArray);

// ---- row <-> record ------------------------------------------------------------------

void takeOptional(KXB::KXBOptionalProperty<std::string>& field, const ASVStr& column) {
  if (column.IsNotNull()) field = column.Get();
}

// A value the store cannot hold (its column's limit), or could not answer again, is the
// client's error, named by its field; the database's refusal would name a column and reach
// the client as ours.
void checkText(const char* field, const ASAttribute& column, const std::string& value) {
  KXB::checkFitsColumn(KXB::kErrorBadRequest, field, column, value);
  if (const auto fault = KXB::utf8Fault(value))
    KXB_THROW_ERROR(KXB::kErrorBadRequest, std::string(field) + " is not UTF-8 text: " + *fault);
}

void checkText(const char* field, const ASAttribute& column, const KXB::KXBOptionalProperty<std::string>& value) {
  if (value.isSpecified()) checkText(field, column, value.get());
}

void checkTexts(const Request& request) {
  RequestRow row;
  checkText("name", row.Attr(row.name), request.name);
  checkText("owner login", row.Attr(row.ownerLogin), request.owner.login);
  checkText("owner contact", row.Attr(row.ownerContact), request.owner.contact);
  checkText("owner full name", row.Attr(row.ownerFullName), request.owner.fullName);
  checkText("description", row.Attr(row.description), request.properties.description);
  checkText("os type", row.Attr(row.osType), request.properties.osType);
  checkText("platform", row.Attr(row.platform), request.properties.platform);
  checkText("sample name", row.Attr(row.sampleName), request.properties.sampleName);
  checkText("configuration", row.Attr(row.configuration), request.properties.configuration);
  checkText("comment", row.Attr(row.comment), request.properties.comment);
}

// REQUIRES: request.id is specified (both callers set it).
void recordFromRequest(const Request& request, RequestRow& row) {
  // A state without a wire text could never be answered again: refuse to store it.
  KXB_THROW_IF_FALSE(Request::isKnownState(request.state), kInvalidParameters, "Invalid VE request state");
  checkTexts(request);
  row.id = KXB::guidToRDBMSGuid(request.id.get());
  row.state = static_cast<int>(request.state);
  row.creationDate = request.creationDate;
  row.modificationDate = request.modificationDate;
  row.name = request.name;
  row.ownerLogin = request.owner.login;
  KXB::assignVStr(row.ownerContact, request.owner.contact);
  KXB::assignVStr(row.ownerFullName, request.owner.fullName);
  KXB::assignVStr(row.description, request.properties.description);
  KXB::assignVStr(row.osType, request.properties.osType);
  row.platform = request.properties.platform;
  row.sampleName = request.properties.sampleName;
  KXB::assignVStr(row.configuration, request.properties.configuration);
  KXB::assignVStr(row.comment, request.properties.comment);
  if (request.result.isSpecified()) row.result = KXB::guidToRDBMSGuid(request.result.get());
}

Request requestFromRecord(const RequestRow& row) {
  Request request;
  request.id = KXB::rdbmsGuidToGuid(row.id.Get());
  const int state = row.state.Get();
  if (!Request::isKnownState(state)) {
    const std::string text = "stored request " + request.id->toString() + " has the unknown state " +
                             std::to_string(state);
    KXB_THROW_ERROR(kInternalError, text);
  }
  request.state = static_cast<Request::requestState>(state);
  request.creationDate = row.creationDate.Get();
  request.modificationDate = row.modificationDate.Get();
  request.name = row.name.Get();
  takeOptional(request.properties.description, row.description);
  takeOptional(request.properties.osType, row.osType);
  takeOptional(request.properties.configuration, row.configuration);
  takeOptional(request.properties.comment, row.comment);
  request.properties.platform = row.platform.Get();
  request.properties.sampleName = row.sampleName.Get();
  request.owner.login = row.ownerLogin.Get();
  takeOptional(request.owner.contact, row.ownerContact);
  takeOptional(request.owner.fullName, row.ownerFullName);
  if (row.result.IsNotNull()) request.result = KXB::KXBEID(KXB::rdbmsGuidToGuid(row.result.Get()));
  return request;
}

// ---- database steps ------------------------------------------------------------------

Request fetchRequest(const KXB::KXBGUID& id, KXB::KXBRdbmsTran& tran) {
  RequestRow row;
  ASCursor cursor(*tran, row);
  cursor.Filter().Where(row.Attr(row.id) == KXB::guidToRDBMSGuid(id));
  if (!cursor.Fetch()) KXB_THROW_ERROR(kNoSuchRequest, id.toString());
  return requestFromRecord(row);
}

std::vector<Request> fetchRequests(const std::set<KXB::KXBGUID>& ids) {
  std::vector<Request> requests;
  requests.reserve(ids.size());
  KXB::KXBRdbmsTran tran;
  for (const KXB::KXBGUID& id : ids) requests.push_back(fetchRequest(id, tran));
  return requests;  // only read: ending without commit leaves a joined caller's transaction usable
}

KXB::KXBGUID createRequest(Request& request) {
  KXB::KXBGUID id;
  KXB_THROW_IF_FALSE(id.generate() == 0, kInternalError, "can't generate a request id");
  request.id = id;  // whatever id the client sent is replaced
  RequestRow row;
  recordFromRequest(request, row);
  KXB::KXBRdbmsTran tran;
  tran->Insert(row);
  tran.commit();
  return id;
}

void updateRequest(const Request& change) {
  KXB_THROW_IF_FALSE(change.id.isSpecified() && change.id->isValid(), kInvalidParameters, "Invalid VE request id");
  KXB::KXBRdbmsTran tran;
  // Lock the row before reading it: two concurrent sets of one request would otherwise
  // both merge into the same old row, and the later write would drop the earlier change.
  // The lock is taken before the transaction's first read, so the read below sees the
  // row as the previous holder committed it. No row matched: no such request.
  const ASGuid key(KXB::guidToRDBMSGuid(change.id.get()));
  if (tran->Execute("UPDATE VirtualServerRequest SET id = id WHERE id = ?", {key}) == 0)
    KXB_THROW_ERROR(kNoSuchRequest, change.id->toString());
  Request stored = fetchRequest(change.id.get(), tran);
  stored.merge(change);
  RequestRow row;
  recordFromRequest(stored, row);
  tran->Update(row);
  tran.commit();
}

// ---- the operator --------------------------------------------------------------------

class VSRequestOperator : public KXB::KXBOperatorDemandPrototype {
 public:
  VSRequestOperator() {
    const CommandEntry commands[] = {
        {"create", method(&VSRequestOperator::handleCreate, 100, 0)},
        {"set", method(&VSRequestOperator::handleSet, 100, 0)},
        {"get", method(&VSRequestOperator::handleGet, 100, 0)},
        {"", {}},
    };
    addCommands(commands);
    // What a handler lets escape is answered by the frame: a KXBException with its code
    // and text through this table, a database failure as an internal error.
    setErrorTable(kErrors, kInternalError);
  }
  ~VSRequestOperator() override = default;

  void handleCreate(KXB::KXBMessageIterator* request, KXB::KXBMessageIterator* answer) {
    checkAccess(kRightCreate, "Can't create virtual environment request: access is denied.");
    Request record;
    if (request->getObj(record, kRequestElement) != 0) return answerUnreadable(answer);
    answer->putObj(createRequest(record), Request::kIdElement);
  }

  void handleSet(KXB::KXBMessageIterator* request, KXB::KXBMessageIterator* answer) {
    checkAccess(kRightSet, "Can't modify virtual environment request(s): access is denied.");
    Request record;
    if (request->getObj(record, kRequestElement) != 0) return answerUnreadable(answer);
    updateRequest(record);
    addOk(answer);
  }

  void handleGet(KXB::KXBMessageIterator* request, KXB::KXBMessageIterator* answer) {
    checkAccess(kRightGet, "Can't get virtual environment request(s): access is denied.");
    // An unreadable id ends the reading; the ids before it stay and are answered.
    std::set<KXB::KXBGUID> ids;
    request->getObject(ids, KXB::KXBReaderSet(KXB::KXBGUID::Reader(), Request::kIdElement, KXB::KXBReaderOptional));
    const std::vector<Request> requests = fetchRequests(ids);
    // Every stored state has a wire text (checked when read), so a failed write is a
    // fault of ours; the frame drops the half-written list with the exception.
    KXB_THROW_IF_FALSE(answer->putObject(requests, KXB::KXBWriterList(Request::Writer(), kRequestElement)) == 0,
                       kInternalError, "can't write a Virtual Environment request");
  }

 private:
  // Throws the refusal (414) unless the caller holds the right on the root of the tree.
  static void checkAccess(int right, const char* refusal) {
    const KXB::KXBAccessChecker checker = KXB::KXBAccessChecker::getClientContext(KXB::currentClientUid());
    if (checker.accessCheck(KXB::KXBEID(KXB::getGlobalScope()), right) != 0)
      KXB_THROW_ERROR(KXB::kErrorAccessDenied, refusal);
  }

  // 400, with the reader's reason when it gave one (e.g. the element that held bad Base64).
  void answerUnreadable(KXB::KXBMessageIterator* answer) {
    const std::string reason = KXB::getErrorMessage();
    std::string text = "can't read Virtual Environment request";
    if (!reason.empty()) text += ": " + reason;
    addError(answer, KXB::KXBErrors, KXB::kErrorBadRequest, text);
  }
};

const KXB::KXBOpFactoryHandle factoryVSRequestOperator =
    KXB::newOperatorFactory<VSRequestOperator, const char*, 10, 20, 4, true>(
        "virtual_server_request", MN::kVirtualServerRequestNamespace, 10);

}  // namespace
