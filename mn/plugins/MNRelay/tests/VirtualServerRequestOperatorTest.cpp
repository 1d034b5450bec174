// The "virtual_server_request" operator as the host runs it: the real MNRelay.so loaded
// with dlopen, requests through the router with a client identity, requests stored in a
// fresh database per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kxb/KXBAccessChecker.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestPlugIn.h"
#include "kxb/KXBTestReplySink.h"
#include "kxb/RdbmsGuid.h"
#include "mn/VirtualServerRequest.h"
#include "mn/VirtualServerRequestProperties.h"
#include "mn/VirtualServerRequestSamples.h"
#include "schema/objects/ObjectRight.h"
#include "schema/mnrelay/VirtualServerRequest.h"
#include "sqbind/ASCursor.h"

#ifndef KXB_PLUGIN_DIR
#error "KXB_PLUGIN_DIR must name the folder of MNRelay.so"
#endif

namespace {

using Request = MN::VirtualServerRequest;
using RequestRow = ::VirtualServerRequest;
using Kind = KXB::KXBAnswerStatus::Kind;
using MN::samples::expectSameContent;
using MN::samples::fullRequest;
using MN::samples::minimalRequest;

// Both directions use this number: requestBody() writes a request under it and Outcome::requests()
// looks for it in an answer, so the two must stay equal.
constexpr int kRequestElement = 1322;

// One answer as call() collected it. The message is parsed again from the answer text, so
// requests() and newId() read what was sent, not an object of the operator. The unique_ptr makes
// an Outcome movable but not copyable.
struct Outcome {
  KXB::KXBAnswerStatus status;
  std::string text;  // the whole answer
  std::unique_ptr<KXB::KXBMessage> answer;

  // Every request element of the answer, in answer order.
  std::vector<Request> requests() const {
    std::vector<Request> found;
    std::unique_ptr<KXB::KXBMessageIterator> it(answer->getIterator());
    // An answer without a request element gives an empty list and no failure. The empty get and
    // the all-or-nothing check rely on this.
    if (it->firstChild(kRequestElement) != 0) return found;
    do {
      Request r;
      // A failed read is reported but does not stop the loop, so the request is still added and
      // the number of elements found stays right for the caller's size check.
      EXPECT_EQ(0, Request::Reader()(*it, r)) << text;
      found.push_back(r);
    } while (it->nextSibling(kRequestElement) == 0);
    return found;
  }
  // Reads the id directly under the answer's root, where create puts it, not inside a request
  // element. If it can't be read, the expectation fails and the id comes back as constructed.
  KXB::KXBGUID newId() const {
    KXB::KXBGUID id;
    std::unique_ptr<KXB::KXBMessageIterator> it(answer->getIterator());
    EXPECT_EQ(0, it->getObj(id, Request::kIdElement)) << text;
    return id;
  }
};

class VirtualServerRequestOperator : public ::testing::Test {
 protected:
  // The plug-in is loaded once for the whole suite, while database_ is an ordinary member and so
  // is made anew for each test.
  static void SetUpTestSuite() { plugIn_ = new KXB::KXBTestPlugIn(KXB_PLUGIN_DIR "/MNRelay.so"); }
  static void TearDownTestSuite() { delete plugIn_; }
  // TearDown runs before the fixture's members are destroyed, so requests still under way are
  // drained while database_ exists.
  void TearDown() override { KXB::drainRequests(); }

  static KXB::KXBClientIdentity host() { return KXB::KXBClientIdentity{geteuid(), getegid(), getpid()}; }
  // A uid that is sure to differ from the one the tests run under: 4242 normally, 4243 when the
  // process itself runs as 4242.
  static KXB::KXBClientIdentity stranger() {
    return KXB::KXBClientIdentity{geteuid() == 4242 ? 4243u : 4242u, 100, 1};
  }

  // Sends one command through the router and blocks until the sink has its answer. A caller that
  // holds a database lock the command needs must not use it, because the wait would come before
  // the lock is released.
  static Outcome call(const std::string& command, const KXB::KXBMessage& body,
                      const KXB::KXBClientIdentity& client = host()) {
    boost::intrusive_ptr<KXB::KXBTestReplySink> sink(new KXB::KXBTestReplySink);
    KXB::dispatchRequest(KXB::makeRequest("virtual_server_request", command, &body), client, sink);
    EXPECT_TRUE(sink->wait());
    // The message starts empty and is filled from the text on the next line. An error answer has
    // to parse as well, or the expectation there fails.
    Outcome out{sink->status(), sink->answerText(), std::make_unique<KXB::KXBMessage>()};
    EXPECT_EQ(0, out.answer->fromText(out.text));
    return out;
  }
  // Uses the product's own Writer, so the body is a well-formed request. Tests that need a bad one
  // take this body and remove or replace a single element, which leaves one known reason for the
  // refusal.
  static std::unique_ptr<KXB::KXBMessage> requestBody(const Request& r) {
    auto body = std::make_unique<KXB::KXBMessage>();
    std::unique_ptr<KXB::KXBMessageIterator> it(body->getIterator());
    EXPECT_EQ(0, it->putObject(r, Request::Writer(), kRequestElement));
    return body;
  }
  // Keeps the order and the duplicates of ids, and an empty list gives a body with no id at all.
  // The get tests depend on both.
  static std::unique_ptr<KXB::KXBMessage> idsBody(const std::vector<KXB::KXBGUID>& ids) {
    auto body = std::make_unique<KXB::KXBMessage>();
    std::unique_ptr<KXB::KXBMessageIterator> it(body->getIterator());
    for (const auto& id : ids) it->putValue(id.toString(), Request::kIdElement);
    return body;
  }
  static KXB::KXBGUID create(const Request& r) {
    const Outcome out = call("create", *requestBody(r));
    EXPECT_EQ(Kind::Result, out.status.kind) << out.text;
    return out.newId();
  }
  static Request get(const KXB::KXBGUID& id) {
    const Outcome out = call("get", *idsBody({id}));
    EXPECT_EQ(Kind::Result, out.status.kind) << out.text;
    std::vector<Request> found = out.requests();
    EXPECT_EQ(1u, found.size()) << out.text;
    // The size check above does not end the function, so an empty answer must not reach front().
    // The default request returned instead lets the caller's own comparisons report the
    // difference.
    return found.empty() ? Request() : found.front();
  }
  // Counts the rows straight from the table with an unfiltered cursor, without going through the
  // operator, so a row that an error answer left behind would show up.
  static int storedRows() {
    KXB::KXBRdbmsTran tran;
    RequestRow row;
    ASCursor cursor(*tran, row);
    int rows = 0;
    while (cursor.Fetch()) ++rows;
    tran.commit();
    return rows;
  }
  // Fetch fills the row bound to the cursor. The id has to be converted to the database's GUID
  // form before it can be compared with the column. When nothing matches, the expectation fails
  // and the row comes back unfilled.
  static RequestRow storedRow(const KXB::KXBGUID& id) {
    KXB::KXBRdbmsTran tran;
    RequestRow row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.id) == KXB::guidToRDBMSGuid(id));
    EXPECT_TRUE(cursor.Fetch());
    tran.commit();
    return row;
  }

  KXB::KXBTestDatabase database_;
  static KXB::KXBTestPlugIn* plugIn_;
};
KXB::KXBTestPlugIn* VirtualServerRequestOperator::plugIn_ = nullptr;

TEST_F(VirtualServerRequestOperator, CreateReplacesTheClientsIdAndGetReturnsTheRequestUnchanged) {
  const Request sent = fullRequest();
  const KXB::KXBGUID id = create(sent);
  EXPECT_TRUE(id.isValid());
  // The client's id must not survive. It is compared apart from the content, as it is the one
  // member meant to differ between what was sent and what was stored.
  EXPECT_NE(sent.id.get(), id);

  const Request back = get(id);
  ASSERT_TRUE(back.id.isSpecified());
  EXPECT_EQ(id, back.id.get());
  expectSameContent(sent, back);

  // The table holds the plain texts (not their Base64 wire form), the owner's optional
  // texts each in its own column.
  const RequestRow row = storedRow(id);
  EXPECT_EQ(sent.properties.description.get(), row.description.Get());
  EXPECT_EQ(sent.properties.configuration.get(), row.configuration.Get());
  EXPECT_EQ("Alice Example", row.ownerFullName.Get());
  EXPECT_EQ("alice@example.org", row.ownerContact.Get());
  EXPECT_EQ(Request::stateOpen, row.state.Get());
}

TEST_F(VirtualServerRequestOperator, MinimalRequestStoresNullsAndReadsBackUnspecified) {
  Request sent = minimalRequest();
  // These values are easy to mistake for "not given": a final state on a new request, a date of
  // -1, a date of 0 and an empty name. Create must store them as sent and not put defaults in
  // their place.
  sent.state = Request::stateCompleted;
  sent.creationDate = -1;
  sent.modificationDate = 0;
  sent.name.clear();
  const KXB::KXBGUID id = create(sent);
  const Request back = get(id);
  expectSameContent(sent, back);

  const RequestRow row = storedRow(id);
  // Pointers to the common base class let columns of different types be checked in one loop.
  // IsNull tells a real NULL from an empty text or a zero, which would read back as specified
  // values.
  const std::vector<const ASValue*> optionalColumns = {&row.ownerContact, &row.ownerFullName, &row.description,
                                                       &row.osType,       &row.configuration, &row.comment,
                                                       &row.result};
  for (const ASValue* column : optionalColumns) EXPECT_TRUE(column->IsNull());
}

TEST_F(VirtualServerRequestOperator, UnreadableRequestAnswers400AndStoresNothing) {
  auto body = requestBody(fullRequest());
  std::unique_ptr<KXB::KXBMessageIterator> it(body->getIterator());
  // The iterator goes down one level with each seek, first to the request and then to its creation
  // date, so the removal takes out just that element.
  ASSERT_EQ(0, it->seek(kRequestElement));
  ASSERT_EQ(0, it->seek(std::string(Request::kCreationDateElement)));
  it->removeElement();

  const Outcome created = call("create", *body);
  EXPECT_EQ(Kind::Error, created.status.kind);
  EXPECT_EQ(400, created.status.code);
  EXPECT_NE(std::string::npos, created.status.text.find("can't read Virtual Environment request")) << created.text;
  EXPECT_EQ(0, storedRows());
}

// The reader's reason, when it gives one, follows the 400's text.
TEST_F(VirtualServerRequestOperator, UnreadableRequestNamesTheReadersReason) {
  auto body = requestBody(fullRequest());
  std::unique_ptr<KXB::KXBMessageIterator> it(body->getIterator());
  ASSERT_EQ(0, it->seek(kRequestElement));
  ASSERT_EQ(0, it->seek(Request::kPropertiesElement));
  // The existing configuration goes first, so that the invalid text is the only one the reader can
  // find. putValue writes the text as it is, and the blanks and the exclamation mark are outside
  // the Base64 alphabet.
  if (it->seek(MN::VirtualServerRequestProperties::kConfigurationElement) == 0) it->removeElement();
  ASSERT_EQ(0, it->putValue("not base64!", MN::VirtualServerRequestProperties::kConfigurationElement));

  const Outcome created = call("create", *body);
  EXPECT_EQ(400, created.status.code);
  EXPECT_EQ("Invalid request: can't read Virtual Environment request: element _1032 holds invalid Base64",
            created.status.text);
  EXPECT_EQ(0, storedRows());
}

TEST_F(VirtualServerRequestOperator, SetMergesTheChangeIntoTheStoredRequest) {
  const Request stored = fullRequest();
  // The change a client sends: a complete record as the reader needs it, with the
  // fields it does not mean to change left empty, zero or unspecified.
  auto baseChange = [] {
    Request c;
    c.state = Request::stateProcessing;
    c.creationDate = 55555;  // never reaches the stored request
    c.modificationDate = 0;
    return c;
  };
  const struct {
    const char* what;
    // Applied on top of baseChange(). A null function sends the base change as it is, which is why
    // the loop tests it before the call.
    std::function<void(Request&)> change;
    std::function<void(Request&)> expect;  // on a copy of the stored request
  } cases[] = {
      {"state always replaces, modification date 0 keeps", nullptr,
       [](Request& e) { e.state = Request::stateProcessing; }},
      {"positive modification date and name replace",
       [](Request& c) {
         c.modificationDate = 3000;
         c.name = "renamed";
       },
       [](Request& e) {
         e.state = Request::stateProcessing;
         e.modificationDate = 3000;
         e.name = "renamed";
       }},
      {"specified members replace, unspecified keep",
       [](Request& c) {
         c.properties.configuration = "cpu=8";
         c.owner.contact = "new@example.org";
         c.result = KXB::KXBEID(0x9, 0x9);
       },
       [](Request& e) {
         e.state = Request::stateProcessing;
         e.properties.configuration = "cpu=8";
         e.owner.contact = "new@example.org";
         e.result = KXB::KXBEID(0x9, 0x9);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case works on a request of its own, so the merge of one case can't hide or cause a
    // difference in the next.
    const KXB::KXBGUID id = create(stored);
    Request change = baseChange();
    change.id = id;
    if (c.change) c.change(change);
    const Outcome out = call("set", *requestBody(change));
    ASSERT_EQ(Kind::Ok, out.status.kind) << out.text;

    // The expectation starts from the stored request and not from the change, so whatever the case
    // does not name has to keep its stored value.
    Request expected = stored;
    c.expect(expected);
    expectSameContent(expected, get(id));
  }
}

// Unspecified means "keep", and keeping a NULL must leave a NULL. The column and the answer are
// both checked, since an empty text written by the merge would be a value and no longer an absent
// one.
TEST_F(VirtualServerRequestOperator, SetWithUnspecifiedMemberKeepsAStoredNull) {
  Request stored = fullRequest();
  stored.properties.configuration.specify(false);
  const KXB::KXBGUID id = create(stored);
  Request change = fullRequest();
  change.id = id;
  change.properties.configuration.specify(false);
  ASSERT_EQ(Kind::Ok, call("set", *requestBody(change)).status.kind);
  EXPECT_TRUE(storedRow(id).configuration.IsNull());
  EXPECT_FALSE(get(id).properties.configuration.isSpecified());
}

TEST_F(VirtualServerRequestOperator, SetFailuresChangeNothing) {
  const Request stored = fullRequest();
  const KXB::KXBGUID id = create(stored);
  const KXB::KXBGUID unknown(0x77, 0x77);

  Request noId = fullRequest();
  noId.id.specify(false);
  // The new name is copied into all the requests below. If one of the refused sets wrote anything
  // to the stored request, the final comparison would find it.
  noId.name = "changed";
  Request unknownId = noId;
  unknownId.id = unknown;
  Request zeroId = noId;
  zeroId.id = KXB::KXBGUID();
  Request withId = noId;
  withId.id = id;
  auto withoutProperties = requestBody(withId);
  {
    std::unique_ptr<KXB::KXBMessageIterator> it(withoutProperties->getIterator());
    ASSERT_EQ(0, it->seek(kRequestElement));
    ASSERT_EQ(0, it->seek(Request::kPropertiesElement));
    it->removeElement();
  }

  // A zero id is refused like an absent one, with 10503, before any lookup result matters. A
  // well-formed id that no row has gets 10501 and is named in the text. A body the reader can't
  // read gets 400, even though its id is that of a stored request.
  const struct {
    const char* what;
    std::unique_ptr<KXB::KXBMessage> body;
    int code;
    std::string text;
  } cases[] = {
      {"no id", requestBody(noId), 10503, "Invalid parameters specified: Invalid VE request id"},
      {"zero id", requestBody(zeroId), 10503, "Invalid parameters specified: Invalid VE request id"},
      {"unknown id", requestBody(unknownId), 10501,
       "Virtual Environment Request does not exist: " + unknown.toString()},
      {"no properties element", std::move(withoutProperties), 400, "can't read Virtual Environment request"},
  };
  for (const auto& c : cases) {
    const Outcome out = call("set", *c.body);
    EXPECT_EQ(Kind::Error, out.status.kind) << c.what;
    EXPECT_EQ(c.code, out.status.code) << c.what;
    EXPECT_NE(std::string::npos, out.status.text.find(c.text)) << c.what << ": " << out.status.text;
  }
  expectSameContent(stored, get(id));
  // Still the single row from create: a set with an unknown id must not insert one.
  EXPECT_EQ(1, storedRows());
}

TEST_F(VirtualServerRequestOperator, GetAnswersInIdOrderOnceEachAndAllOrNothing) {
  Request first = fullRequest();
  first.name = "first";
  Request second = fullRequest();
  second.name = "second";
  const KXB::KXBGUID a = create(first);
  const KXB::KXBGUID b = create(second);
  // The host chooses the ids, so which of the two is lower is not known beforehand. Sorting them
  // here makes the expected order the same on every run.
  const KXB::KXBGUID low = a < b ? a : b;
  const KXB::KXBGUID high = a < b ? b : a;

  {
    // Asking for no ids is a valid request with an empty result. It is neither an error nor a way
    // to list everything, although two requests are stored at this point.
    const Outcome out = call("get", *idsBody({}));
    EXPECT_EQ(Kind::Result, out.status.kind) << out.text;
    EXPECT_TRUE(out.requests().empty()) << out.text;
  }
  {
    // Three ids go in as high, low, high and two requests come out as low, high. The order and the
    // repetition in the question leave no trace in the answer.
    const Outcome out = call("get", *idsBody({high, low, high}));
    ASSERT_EQ(Kind::Result, out.status.kind) << out.text;
    const std::vector<Request> found = out.requests();
    ASSERT_EQ(2u, found.size()) << out.text;
    EXPECT_EQ(low, found[0].id.get());
    EXPECT_EQ(high, found[1].id.get());
  }
  {
    const KXB::KXBGUID unknown(0x42, 0x42);
    // The unknown id stands between two stored ones, so an answer written while the ids are looked
    // up would already hold a request when the error occurs.
    const Outcome out = call("get", *idsBody({a, unknown, b}));
    EXPECT_EQ(Kind::Error, out.status.kind);
    EXPECT_EQ(10501, out.status.code);
    EXPECT_NE(std::string::npos, out.status.text.find(unknown.toString())) << out.text;
    EXPECT_TRUE(out.requests().empty()) << "no partial answer: " << out.text;
  }
}

TEST_F(VirtualServerRequestOperator, EveryCommandRefusesAClientWithoutTheRightBeforeReadingAnything) {
  // An empty body: a command that read before checking would answer 400.
  const KXB::KXBMessage empty;
  const struct {
    const char* command;
    const char* refusal;
  } cases[] = {
      {"create", "Can't create virtual environment request: access is denied."},
      {"set", "Can't modify virtual environment request(s): access is denied."},
      {"get", "Can't get virtual environment request(s): access is denied."},
  };
  for (const auto& c : cases) {
    for (const KXB::KXBClientIdentity& client : {stranger(), KXB::KXBClientIdentity{}}) {  // unknown: uid -1
      const Outcome out = call(c.command, empty, client);
      EXPECT_EQ(Kind::Error, out.status.kind) << c.command;
      EXPECT_EQ(414, out.status.code) << c.command;
      EXPECT_NE(std::string::npos, out.status.text.find(c.refusal)) << c.command << ": " << out.status.text;
    }
  }
  EXPECT_EQ(0, storedRows());
}

TEST_F(VirtualServerRequestOperator, GrantedRightOnTheRootLetsAnotherClientIn) {
  const KXB::KXBGUID id = create(fullRequest());
  {
    // The grant is written directly to the table and committed inside its own block, so it is
    // visible to the transaction of the get that follows.
    KXB::KXBRdbmsTran tran;
    ObjectRight right;
    right.sid = KXB::KXBAccessChecker::securityIdOf(stranger().uid);
    // The right is set on the global scope and not on the request, so the get passes only if the
    // access check takes rights on the root into account.
    right.object = KXB::guidToRDBMSGuid(KXB::getGlobalScope());
    right.rightId = 128;  // get only
    tran->Insert(right);
    tran.commit();
  }
  EXPECT_EQ(Kind::Result, call("get", *idsBody({id}), stranger()).status.kind);
  // The same client is still refused here, which shows that the grant opens one command and not
  // the whole operator.
  EXPECT_EQ(414, call("create", *requestBody(fullRequest()), stranger()).status.code);
}

TEST_F(VirtualServerRequestOperator, ConcurrentSetWaitsForTheRowAndKeepsTheOtherWritersChange) {
  const KXB::KXBGUID id = create(fullRequest());

  // Another writer holds the row and has renamed the request, not yet committed.
  std::optional<KXB::KXBRdbmsTran> other;
  // Held in an optional so that the transaction can be committed and destroyed in the middle of
  // the test, while the set is waiting.
  other.emplace();
  RequestRow renamed;
  renamed.id = KXB::guidToRDBMSGuid(id);
  renamed.name = "renamed by the other writer";
  ASSERT_EQ(1u, (*other)->Update(renamed));

  // A set that changes only the state runs meanwhile; it must wait for the row.
  Request change;
  change.id = id;
  change.state = Request::stateCanceled;
  change.owner.login = "";
  auto body = requestBody(change);
  boost::intrusive_ptr<KXB::KXBTestReplySink> sink(new KXB::KXBTestReplySink);
  // Dispatched by hand because call() would wait for the answer while this thread still holds the
  // row, and the commit below would never be reached.
  KXB::dispatchRequest(KXB::makeRequest("virtual_server_request", "set", body.get()), host(), sink);
  // Gives a set that does not wait enough time to answer. On a slow machine the pause can only let
  // such a set go unnoticed, it can't make a correct one fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(0, sink->answerCount()) << "the set did not wait for the row";

  other->commit();
  other.reset();
  ASSERT_TRUE(sink->wait());
  EXPECT_EQ(Kind::Ok, sink->status().kind) << sink->answerText();

  const Request back = get(id);
  // The name shows when the set read the row. Had it read before waiting and then written the
  // merged record back, the old name would have replaced the one committed meanwhile.
  EXPECT_EQ("renamed by the other writer", back.name);
  EXPECT_EQ(Request::stateCanceled, back.state);
}

}  // namespace
