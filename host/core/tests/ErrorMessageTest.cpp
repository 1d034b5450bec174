/*
 * Tests the error message that each thread keeps for itself and the exception convention built on
 * it. A failed check throws a KXBException, and processException at the operation's edge turns it
 * into a return code and leaves its text as the calling thread's message. Success leaves an
 * earlier message alone.
 */
#include "kxb/ErrorMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kxb/KXBException.h"

namespace {

TEST(ErrorMessageTest, PrintfStyleAndLongTexts) {
  KXB::setErrorMessage("Can't remove file '%s' on share '%s': %d", "a.txt", "\\\\srv\\share", 5);
  EXPECT_STREQ(KXB::getErrorMessage(), "Can't remove file 'a.txt' on share '\\\\srv\\share': 5");
  std::string longText(5000, 'x');
  KXB::setErrorMessage("%s!", longText.c_str());
  EXPECT_EQ(std::string(KXB::getErrorMessage()), longText + "!");
  // This setter takes the text as it is, so percent signs need no escaping and no arguments are
  // read.
  KXB::setErrorMessageText("100% literal %s");
  EXPECT_STREQ(KXB::getErrorMessage(), "100% literal %s");
  KXB::clearErrorMessage();
  EXPECT_STREQ(KXB::getErrorMessage(), "");
}

TEST(ErrorMessageTest, EachThreadKeepsItsOwnText) {
  constexpr int threads = 8;
  std::vector<std::string> seen(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([t, &seen] {
      for (int i = 0; i < 2000; ++i) {
        KXB::setErrorMessage("thread %d step %d", t, i);
        // Gives the other threads a chance to set their texts between this thread's write and its
        // read.
        std::this_thread::yield();
        std::string expected = "thread " + std::to_string(t) + " step " + std::to_string(i);
        if (expected != KXB::getErrorMessage()) {
          // Keeps the wrong text for the failure output. Each thread writes only its own element,
          // so the vector needs no lock.
          seen[t] = KXB::getErrorMessage();
          return;
        }
      }
      seen[t] = "ok";
    });
  KXB::setErrorMessage("main thread");
  for (auto& w : workers) w.join();
  for (int t = 0; t < threads; ++t) EXPECT_EQ(seen[t], "ok") << t;
  EXPECT_STREQ(KXB::getErrorMessage(), "main thread");
  // A new thread starts with an empty text and does not inherit the one set by the main thread.
  std::thread([] { EXPECT_STREQ(KXB::getErrorMessage(), ""); }).join();
}

// An operation's edge as every local library writes it.
int operationThatChecks(bool condition, int* statementsAfter) {
  try {
    KXB_THROW_IF_FALSE(condition, 414, "access denied to object X");
    ++*statementsAfter;
    return 0;
  } catch (const KXB::KXBException& e) {
    return KXB::processException(e);
  }
}

TEST(ErrorMessageTest, ExceptionConventionAtAnOperationsEdge) {
  int after = 0;
  KXB::setErrorMessage("earlier");
  EXPECT_EQ(operationThatChecks(true, &after), 0);
  EXPECT_EQ(after, 1);
  EXPECT_STREQ(KXB::getErrorMessage(), "earlier");

  EXPECT_EQ(operationThatChecks(false, &after), 414);
  EXPECT_EQ(after, 1);  // nothing after the failed check ran
  EXPECT_STREQ(KXB::getErrorMessage(), "access denied to object X");

  KXB::KXBException e(10501, "id");
  EXPECT_STREQ(e.what(), "id");
  EXPECT_EQ(e.code(), 10501);
  try {
    KXB::throwErrorImpl(e, __FILE__, __LINE__);
    FAIL() << "throwErrorImpl returned";
  } catch (const KXB::KXBException& copy) {
    EXPECT_EQ(copy.code(), 10501);
    // The caught object is a copy, so the exception passed in may be a local that ends while the
    // stack unwinds.
    EXPECT_NE(static_cast<const void*>(&copy), static_cast<const void*>(&e));
  }
}

}  // namespace
