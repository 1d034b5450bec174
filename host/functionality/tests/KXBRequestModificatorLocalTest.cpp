/*
 * Builds a small functionality kind and checks how its local form behaves when driven through the
 * same interface as a remote one. Operations run directly in the object, transactions return 0
 * without calling the handler, and modifiers return the kind so that calls can be chained. Some
 * modifiers write the request's single shared context, while those that choose a remote target,
 * session, connection or exclusive access leave it unchanged. The last tests cover errors turned
 * into codes at an operation's edge, deletion through base pointers, and reference counts.
 */
#include "kxb/KXBRequestModificatorLocal.h"

#include <gtest/gtest.h>

#include <memory>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBException.h"
#include "kxb/KXBFunctional.h"

namespace {

// A functionality kind built the way every kind is: base interface, kind, local class.
class SampleKindBase : public KXB::KXBFunctional {
 public:
  virtual int put(int value) = 0;
  virtual int failWith(int code, const char* text) = 0;
};

// Both bases are virtual because SampleKindLocal reaches them along more than one path; with plain
// inheritance the object could hold several copies and conversions to a base would become
// ambiguous.
class SampleKind : public virtual KXB::KXBRequestModificator<SampleKind>, public virtual SampleKindBase {
 public:
  // Hands the modificator template the object as a SampleKind&, the type that chained calls need
  // in order to reach put or failWith afterwards.
  SampleKind& getThis() override { return *this; }
};

// Goes up in SampleKindLocal's constructor and down in its destructor, so a value of 0 after a
// test means that each object was fully destroyed.
std::atomic<int> liveObjects{0};

class SampleKindLocal : public KXB::KXBRequestModificatorLocal<SampleKind>, public virtual SampleKind {
 public:
  explicit SampleKindLocal(const KXB::KXBAccessProviderSP& provider = {})
      : KXB::KXBRequestModificatorLocal<SampleKind>(provider) {
    ++liveObjects;
  }
  ~SampleKindLocal() override { --liveObjects; }

  int put(int value) override {
    stored = value;
    ++operations;
    return 0;
  }
  // An operation's edge: a failed check ends it, the edge returns the code.
  int failWith(int code, const char* text) override {
    try {
      // The condition is false, so this throws with the caller's code and text. The catch below
      // turns it into a return value, and no exception leaves the operation.
      KXB_THROW_IF_FALSE(false, code, text);
      stored = -999;  // never reached
      return 0;
    } catch (const KXB::KXBException& e) {
      return KXB::processException(e);
    }
  }

  int stored = 0;
  int operations = 0;
};

class CountingHandler : public KXB::KXBRequestHandlerPrototype {
 public:
  int cancel() override { return 0; }
  void handleOk() override { ++calls; }
  void handleError(const KXB::KXBRequestErrorData&) override { ++calls; }
  int calls = 0;
};

class Provider : public KXB::KXBAccessProviderPrototype {};
class Connection : public KXB::KXBConnectionPrototype {};

TEST(KXBRequestModificatorLocalTest, TransactionsAreNoOpsAndTheHandlerIsNeverCalled) {
  SampleKindLocal local;
  boost::intrusive_ptr<CountingHandler> handler(new CountingHandler);
  EXPECT_EQ(local.beginTransaction(), 0);
  EXPECT_EQ(local.put(5), 0);
  EXPECT_EQ(local.endTransaction(handler), 0);
  EXPECT_EQ(handler->calls, 0);
  EXPECT_EQ(local.stored, 5);
  EXPECT_EQ(handler->refCount(), 1);  // the local object kept no handle to it
}

TEST(KXBRequestModificatorLocalTest, LocalModifiersReturnTheObjectAndChangeNothing) {
  SampleKindLocal local;
  SampleKind& kind = local;
  boost::intrusive_ptr<Connection> connection(new Connection);
  EXPECT_EQ(&kind.remote("8c3e7755-d5d1-2b4f-ba73-e73f13c140d6", true), &kind);
  EXPECT_EQ(&kind.exclusive(), &kind);
  EXPECT_EQ(&kind.connection(connection), &kind);
  EXPECT_EQ(&kind.session("some session"), &kind);
  auto context = local.getContextLocal();
  // These fields still hold their defaults although remote, exclusive, connection and session were
  // all called above with other values.
  EXPECT_FALSE(context->remoteFlag);
  EXPECT_TRUE(context->remoteAddress.empty());
  EXPECT_FALSE(context->exclusive);
  EXPECT_FALSE(context->connection);
  EXPECT_TRUE(context->session.empty());
  EXPECT_EQ(connection->refCount(), 1);
  // The next operation runs locally as before, chained on the modifiers.
  EXPECT_EQ(kind.remote("other", false).session("s").put(7), 0);
  EXPECT_EQ(local.stored, 7);
}

TEST(KXBRequestModificatorLocalTest, HostModifiersWriteTheContext) {
  boost::intrusive_ptr<Provider> provider(new Provider);
  SampleKindLocal local(provider);
  boost::intrusive_ptr<KXB::KXBRequestSyncHandlerPrototype> syncHandler(new KXB::KXBRequestSyncHandlerPrototype);
  SampleKind& kind = local;
  kind.timeout(30, true).priority(4).progress(true).log(true).store().sync(syncHandler, "named");
  auto context = local.getContextLocal();
  EXPECT_EQ(context->accessProvider, provider);
  EXPECT_EQ(context->timeoutSeconds, 30);
  EXPECT_TRUE(context->timeoutFlag);
  EXPECT_EQ(context->priority, 4);
  EXPECT_TRUE(context->progress);
  EXPECT_TRUE(context->log);
  EXPECT_TRUE(context->store);
  EXPECT_TRUE(context->synchronous);
  EXPECT_EQ(context->name, "named");
  EXPECT_EQ(local.getProgressHandler(), syncHandler);

  // Switching from sync to async replaces the handler in the same context, so the variable fetched
  // earlier shows the change and getProgressHandler no longer returns the sync handler.
  boost::intrusive_ptr<CountingHandler> asyncHandler(new CountingHandler);
  kind.async(asyncHandler, "");  // an empty name keeps the earlier one
  EXPECT_FALSE(context->synchronous);
  EXPECT_EQ(context->name, "named");
  EXPECT_EQ(context->handler, asyncHandler);
  EXPECT_FALSE(local.getProgressHandler());
  EXPECT_EQ(local.getContextLocal(), context);  // one context per request
}

TEST(KXBRequestModificatorLocalTest, ExceptionAtTheEdgeBecomesCodeAndLastError) {
  SampleKindLocal local;
  // A known old text is set first, so finding "T" afterwards proves that the failure replaced the
  // last error.
  KXB::setErrorMessage("stale");
  EXPECT_EQ(local.failWith(414, "T"), 414);
  EXPECT_STREQ(KXB::getErrorMessage(), "T");
  EXPECT_EQ(local.stored, 0);
}

TEST(KXBRequestModificatorLocalTest, DestroyedThroughAnyInterface) {
  liveObjects = 0;
  // Each line deletes the object through a different base pointer. That is defined only if the
  // base has a virtual destructor; liveObjects returns to 0 when ~SampleKindLocal runs in all six
  // cases.
  std::unique_ptr<KXB::KXBFunctional>(new SampleKindLocal).reset();
  std::unique_ptr<SampleKind>(new SampleKindLocal).reset();
  std::unique_ptr<SampleKindBase>(new SampleKindLocal).reset();
  std::unique_ptr<KXB::KXBRequest>(new SampleKindLocal).reset();
  std::unique_ptr<KXB::KXBRequestLocal>(new SampleKindLocal).reset();
  std::unique_ptr<KXB::KXBRequestModificator<SampleKind>>(new SampleKindLocal).reset();
  EXPECT_EQ(liveObjects, 0);

  boost::intrusive_ptr<Provider> provider(new Provider);
  {
    SampleKindLocal local(provider);
    // One reference is the test's own pointer and the second is held by the local request. The
    // context adds the third when it is first asked for, and leaving the block releases both, back
    // to 1.
    EXPECT_EQ(provider->refCount(), 2);
    local.getContextLocal();
    EXPECT_EQ(provider->refCount(), 3);  // the context holds one too
  }
  EXPECT_EQ(provider->refCount(), 1);
}

}  // namespace
