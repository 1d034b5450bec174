// The virtual server request record: wire round trips, the read-failure table, the
// writer's refusal of unknown states, and the merge rules.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kxb/Base64.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBException.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "mn/VirtualServerRequest.h"
#include "mn/VirtualServerRequestSamples.h"

namespace {

using MN::VirtualServerRequest;
using MN::VirtualServerRequestOwner;
using MN::VirtualServerRequestProperties;
using MN::samples::expectSameRequest;
using MN::samples::fullRequest;
using MN::samples::minimalRequest;
using Iterator = KXB::KXBMessageIterator;

constexpr int kRequestElement = 1322;

// A message whose root holds one request element 1322 written from r.
struct WrittenRequest {
  // Writes at once, so a test can check writeResult and then read or alter the message.
  explicit WrittenRequest(const VirtualServerRequest& r) {
    // A constructor cannot return the writer's result, so it is kept in a member. A failed write
    // does not throw here; the unknown-state test goes on to read what was left behind.
    writeResult = root().putObject(r, VirtualServerRequest::Writer(), kRequestElement);
  }
  Iterator& root() { return *iterator; }
  // An iterator standing on the request element.
  std::unique_ptr<Iterator> onRequest() {
    // A second iterator of its own, so that seeking and altering below the request does not move
    // the root iterator that read() relies on. The caller owns it through the unique_ptr.
    auto it = std::unique_ptr<Iterator>(message.getIterator());
    EXPECT_EQ(0, it->seek(kRequestElement));
    return it;
  }
  // Reads from the same message that onRequest() iterators alter, so a mutation made through one
  // of them shows up here. The target is filled in place and is not reset first.
  int read(VirtualServerRequest& target) {
    return root().getObject(target, VirtualServerRequest::Reader(), kRequestElement);
  }

  KXB::KXBMessage message;
  // Must stay declared after message: members are initialised in declaration order and destroyed
  // in reverse, so the iterator is made from a finished message and goes away before it.
  std::unique_ptr<Iterator> iterator{message.getIterator()};
  int writeResult = 0;
};

TEST(VirtualServerRequestTest, FullRequestRoundTripsWithBase64OnlyOnTheWire) {
  const VirtualServerRequest original = fullRequest();
  WrittenRequest w(original);
  ASSERT_EQ(0, w.writeResult);

  VirtualServerRequest back;
  ASSERT_EQ(0, w.read(back));
  expectSameRequest(original, back);

  // The raw texts are checked as well as the record, because a reader and a writer that both left
  // out the Base64 step would still agree with each other in the comparison above.
  auto it = w.onRequest();
  EXPECT_EQ(MN::kVirtualServerRequestNamespace, it->getStrNSID());
  EXPECT_EQ("requestType", it->getTypeName());
  std::string raw;
  ASSERT_EQ(0, it->getValue(raw, VirtualServerRequest::kStateElement));
  EXPECT_EQ("open", raw);

  // The owner's 1026 travels plain; the properties' 1026, 1032 and 1496 in Base64.
  ASSERT_EQ(0, it->seek(std::string(VirtualServerRequest::kOwnerElement)));
  EXPECT_EQ("ownerType", it->getTypeName());
  ASSERT_EQ(0, it->getValue(raw, VirtualServerRequestOwner::kLoginElement));
  EXPECT_EQ("alice", raw);
  // Steps back from the owner to the request element; the properties are its sibling and would not
  // be found from inside it.
  it->leaveElement();
  ASSERT_EQ(0, it->seek(VirtualServerRequest::kPropertiesElement));
  EXPECT_EQ("virtualServerFieldsType", it->getTypeName());
  EXPECT_EQ(MN::kVirtualServerRequestNamespace, it->getStrNSID());
  const struct {
    int element;
    const std::string& plain;
  } encoded[] = {
      {VirtualServerRequestProperties::kDescriptionElement, original.properties.description.get()},
      {VirtualServerRequestProperties::kConfigurationElement, original.properties.configuration.get()},
      {VirtualServerRequestProperties::kCommentElement, original.properties.comment.get()},
  };
  for (const auto& e : encoded) {
    ASSERT_EQ(0, it->getValue(raw, e.element)) << e.element;
    // The description holds a NUL byte, so its whole length must be encoded: its 32 bytes make 44
    // Base64 characters. A writer that stopped at the NUL would encode only the 25 bytes before
    // it.
    EXPECT_EQ(KXB::Base64::encode(e.plain), raw) << e.element;
  }
  ASSERT_EQ(0, it->getValue(raw, VirtualServerRequestProperties::kOsTypeElement));
  EXPECT_EQ("linux", raw);
}

TEST(VirtualServerRequestTest, MinimalRequestRoundTripsWithoutIdAndResultElements) {
  const VirtualServerRequest original = minimalRequest();
  WrittenRequest w(original);
  ASSERT_EQ(0, w.writeResult);

  auto it = w.onRequest();
  // hasChild gives 0 when the child is there, so a non-zero result means the unspecified field
  // left no element at all, not an empty one.
  EXPECT_NE(0, it->hasChild(VirtualServerRequest::kIdElement));
  EXPECT_NE(0, it->hasChild(std::string(VirtualServerRequest::kResultElement)));
  ASSERT_EQ(0, it->seek(std::string(VirtualServerRequest::kOwnerElement)));
  EXPECT_NE(0, it->hasChild(VirtualServerRequestOwner::kFullNameElement));
  EXPECT_NE(0, it->hasChild(VirtualServerRequestOwner::kContactElement));

  VirtualServerRequest back = fullRequest();  // stale values must not survive
  ASSERT_EQ(0, w.read(back));
  // The target began with an id, a result and all optional texts specified, so equality with the
  // minimal record shows that the reader marks each absent one unspecified.
  expectSameRequest(original, back);
  // Absent optional elements are no failure: a later refusal of the request must not name them.
  EXPECT_EQ(w.message.readFailure(), "");
}

TEST(VirtualServerRequestTest, EveryStateRoundTripsByItsText) {
  const struct {
    VirtualServerRequest::requestState state;
    const char* text;
  } states[] = {
      {VirtualServerRequest::stateNonexistent, "nonexistent"}, {VirtualServerRequest::stateOpen, "open"},
      {VirtualServerRequest::stateProcessing, "processing"},   {VirtualServerRequest::stateCompleted, "completed"},
      {VirtualServerRequest::stateCanceled, "canceled"},
  };
  // Each state is checked twice, as raw text and as a value read back, so a text swapped in the
  // same way for writing and reading would still be caught.
  for (const auto& s : states) {
    VirtualServerRequest r = minimalRequest();
    r.state = s.state;
    WrittenRequest w(r);
    ASSERT_EQ(0, w.writeResult) << s.text;
    std::string raw;
    ASSERT_EQ(0, w.onRequest()->getValue(raw, VirtualServerRequest::kStateElement));
    EXPECT_EQ(s.text, raw);
    VirtualServerRequest back;
    // Preset to another value, so that a read which left the state alone would fail for the first
    // four rows. In the canceled row the preset equals the expected value, and there the raw text
    // and the return code do the work.
    back.state = VirtualServerRequest::stateCanceled;
    ASSERT_EQ(0, w.read(back)) << s.text;
    EXPECT_EQ(s.state, back.state) << s.text;
  }
}

TEST(VirtualServerRequestTest, UnknownStateIsAWriteErrorAndTheMessageDoesNotRead) {
  // The writer has five texts, so 5 is the first index past the table, 7 lies further out and -1
  // lies before it. The range check must refuse all three before the table is indexed.
  for (int bad : {7, 5, -1}) {
    VirtualServerRequest r = fullRequest();
    r.state = static_cast<VirtualServerRequest::requestState>(bad);
    WrittenRequest w(r);
    EXPECT_NE(0, w.writeResult) << bad;
    VirtualServerRequest back;
    // The writer gave up at the state, before the dates, name, owner and properties were written.
    // The reader begins with the state and so fails there.
    EXPECT_EQ(-1, w.read(back)) << bad;
  }
}

// One change to a well-formed request message, run on an iterator on the request element.
using Mutation = std::function<void(Iterator&)>;

// Leaves the iterator on the parent: removing the element also steps out of it, so there is no
// leaveElement as in setText. The steps that follow in inside() count on this.
Mutation removeChild(int id) {
  return [id](Iterator& it) {
    // A failed ASSERT returns from this lambda only. The test is marked failed but runs on with
    // the message unaltered.
    ASSERT_EQ(0, it.seek(id));
    it.removeElement();
  };
}
Mutation removeChild(const std::string& name) {
  // The name is copied into the lambda, because the mutation runs later, when the string passed to
  // the factory may be gone.
  return [name](Iterator& it) {
    ASSERT_EQ(0, it.seek(name));
    it.removeElement();
  };
}
// Replaces the text of an existing element and returns to its parent, so the mutation ends where
// it started.
Mutation setText(int id, const std::string& text) {
  return [id, text](Iterator& it) {
    ASSERT_EQ(0, it.seek(id));
    it.putText(text);
    it.leaveElement();
  };
}
Mutation setText(const std::string& name, const std::string& text) {
  return [name, text](Iterator& it) {
    ASSERT_EQ(0, it.seek(name));
    it.putText(text);
    it.leaveElement();
  };
}
// Runs a mutation inside a child element.
Mutation inside(const std::string& name, Mutation m) {
  // The inner mutation must end on the element it was given, since the single leaveElement after
  // it is what brings the iterator back to the request.
  return [name, m](Iterator& it) {
    ASSERT_EQ(0, it.seek(name));
    m(it);
    it.leaveElement();
  };
}
Mutation inside(int id, Mutation m) {
  return [id, m](Iterator& it) {
    ASSERT_EQ(0, it.seek(id));
    m(it);
    it.leaveElement();
  };
}

// Every row makes one change to a full request and expects -1 together with the exact failure
// text. The creation date 4294967296 is 2 to the power 32, one more than 32 bits can hold, so it
// must be refused and not wrapped to 0.
TEST(VirtualServerRequestTest, ReadFailureTable) {
  const std::string owner = VirtualServerRequest::kOwnerElement;
  const int properties = VirtualServerRequest::kPropertiesElement;
  // Each failure is noted as the element that failed, for the 400 answer to name.
  const struct {
    const char* what;
    Mutation mutation;
    // The path runs from the request element down, with numeric ids written after an underscore
    // and names as they are. "is missing" stands for an absent child, "holds" for one that is
    // there but does not read.
    const char* failed;
  } cases[] = {
      {"no state element", removeChild(VirtualServerRequest::kStateElement), "element _1322/_1421 is missing"},
      {"state differs in case", setText(VirtualServerRequest::kStateElement, "Open"), "element _1322/_1421 holds 'Open'"},
      {"state names no state", setText(VirtualServerRequest::kStateElement, "closed"),
       "element _1322/_1421 holds 'closed'"},
      {"state without text",
       [](Iterator& it) {
         // Removing the element and adding it again gives a state that is present but has no text.
         // It must be reported as holding '' and not as missing, which is the first row's case.
         removeChild(VirtualServerRequest::kStateElement)(it);
         it.addChild(VirtualServerRequest::kStateElement);
         it.leaveElement();
       },
       "element _1322/_1421 holds ''"},
      {"no creation_date", removeChild(std::string(VirtualServerRequest::kCreationDateElement)),
       "element _1322/creation_date is missing"},
      {"creation_date not a number", setText(std::string(VirtualServerRequest::kCreationDateElement), "soon"),
       "element _1322/creation_date holds 'soon'"},
      {"creation_date beyond 32 bits", setText(std::string(VirtualServerRequest::kCreationDateElement), "4294967296"),
       "element _1322/creation_date holds '4294967296'"},
      {"no modification_date", removeChild(std::string(VirtualServerRequest::kModificationDateElement)),
       "element _1322/modification_date is missing"},
      {"no name", removeChild(VirtualServerRequest::kNameElement), "element _1322/_1262 is missing"},
      {"no owner", removeChild(owner), "element _1322/owner is missing"},
      {"owner without 1026", inside(owner, removeChild(VirtualServerRequestOwner::kLoginElement)),
       "element _1322/owner/_1026 is missing"},
      {"no properties", removeChild(properties), "element _1322/_1624 is missing"},
      {"properties without 2105", inside(properties, removeChild(VirtualServerRequestProperties::kPlatformElement)),
       "element _1322/_1624/_2105 is missing"},
      {"properties without sample_name",
       inside(properties, removeChild(std::string(VirtualServerRequestProperties::kSampleNameElement))),
       "element _1322/_1624/sample_name is missing"},
  };
  for (const auto& c : cases) {
    WrittenRequest w(fullRequest());
    // The temporary iterator lives until the end of this statement, which covers the whole
    // mutation.
    c.mutation(*w.onRequest());
    VirtualServerRequest back;
    EXPECT_EQ(-1, w.read(back)) << c.what;
    // For a fault inside the owner or the properties the deepest element must be named: a missing
    // login gives _1322/owner/_1026, although the request's reader fails as well when the owner
    // does not read.
    EXPECT_EQ(w.message.readFailure(), c.failed) << c.what;
  }
}

// The reader writes straight into the target and undoes nothing on failure, so a caller must not
// use a record whose read gave -1.
TEST(VirtualServerRequestTest, FailedReadLeavesEarlierFieldsInTheTarget) {
  {
    WrittenRequest w(fullRequest());
    removeChild(std::string(VirtualServerRequest::kCreationDateElement))(*w.onRequest());
    VirtualServerRequest back;
    ASSERT_EQ(-1, w.read(back));
    EXPECT_EQ(fullRequest().state, back.state);  // read before the failure
  }
  {
    WrittenRequest w(fullRequest());
    inside(VirtualServerRequest::kPropertiesElement,
           removeChild(VirtualServerRequestProperties::kPlatformElement))(*w.onRequest());
    VirtualServerRequest back;
    // Differs from the configuration in the message, so the check below can tell an untouched
    // field from one that was read.
    back.properties.configuration = "kept";
    ASSERT_EQ(-1, w.read(back));
    EXPECT_EQ("kept", back.properties.configuration.get());  // 1032 is read after 2105
    // The message does hold a comment, but the read stopped at the missing platform, before the
    // comment's turn.
    EXPECT_FALSE(back.properties.comment.isSpecified());
  }
}

// Rows cover both ways a field ends up unspecified without failing the read: the element is
// absent, or, for the id, it is there but its text does not convert. Base64 fields are stricter
// and have their own test below.
TEST(VirtualServerRequestTest, OptionalElementsThatDoNotReadAreUnspecifiedNotErrors) {
  const std::string owner = VirtualServerRequest::kOwnerElement;
  const int properties = VirtualServerRequest::kPropertiesElement;
  const struct {
    const char* what;
    Mutation mutation;
    std::function<bool(const VirtualServerRequest&)> unspecified;
  } cases[] = {
      {"owner without 1099", inside(owner, removeChild(VirtualServerRequestOwner::kFullNameElement)),
       [](const VirtualServerRequest& r) { return !r.owner.fullName.isSpecified(); }},
      {"owner without 1911", inside(owner, removeChild(VirtualServerRequestOwner::kContactElement)),
       [](const VirtualServerRequest& r) { return !r.owner.contact.isSpecified(); }},
      {"properties without 1032", inside(properties, removeChild(VirtualServerRequestProperties::kConfigurationElement)),
       [](const VirtualServerRequest& r) { return !r.properties.configuration.isSpecified(); }},
      {"properties without 1261", inside(properties, removeChild(VirtualServerRequestProperties::kOsTypeElement)),
       [](const VirtualServerRequest& r) { return !r.properties.osType.isSpecified(); }},
      {"id not an identifier", setText(VirtualServerRequest::kIdElement, "12345"),
       [](const VirtualServerRequest& r) { return !r.id.isSpecified(); }},
      {"no result", removeChild(std::string(VirtualServerRequest::kResultElement)),
       [](const VirtualServerRequest& r) { return !r.result.isSpecified(); }},
  };
  for (const auto& c : cases) {
    WrittenRequest w(fullRequest());
    c.mutation(*w.onRequest());
    VirtualServerRequest back;
    ASSERT_EQ(0, w.read(back)) << c.what;
    EXPECT_TRUE(c.unspecified(back)) << c.what;
    // The login shows that the rest of the owner was still read and that the fault stayed with its
    // own field.
    EXPECT_EQ("alice", back.owner.login) << c.what;
  }
}

// A Base64 field given wrong is not taken for "not given": the whole read fails, and the
// last-error text, which the operator's 400 carries, names the element.
TEST(VirtualServerRequestTest, MalformedBase64FieldFailsTheReadNamingItsElement) {
  const int elements[] = {VirtualServerRequestProperties::kDescriptionElement,
                          VirtualServerRequestProperties::kConfigurationElement,
                          VirtualServerRequestProperties::kCommentElement};
  // In order: characters outside the Base64 alphabet, a length that is not a multiple of four,
  // non-zero bits left over before the padding, and a line break between two groups. The decoder
  // must be strict enough to refuse each.
  const char* const texts[] = {"not base64!", "QQ=", "QR==", "QUJD\nREVG"};
  for (int element : elements) {
    for (const char* text : texts) {
      SCOPED_TRACE(testing::Message() << element << " holding '" << text << "'");
      WrittenRequest w(fullRequest());
      inside(VirtualServerRequest::kPropertiesElement, setText(element, text))(*w.onRequest());
      // Without this, the text left by the previous round for the same element would satisfy the
      // check even if this read set none.
      KXB::clearErrorMessage();
      VirtualServerRequest back;
      EXPECT_EQ(-1, w.read(back));
      EXPECT_EQ("element _" + std::to_string(element) + " holds invalid Base64", KXB::getErrorMessage());
    }
  }
}

// Each row changes one thing in an otherwise neutral record, merges it into the stored one and
// compares every field, so an unwanted side effect on another field fails the row too.
TEST(VirtualServerRequestTest, MergeRules) {
  const VirtualServerRequest stored = fullRequest();
  const struct {
    const char* what;
    std::function<void(VirtualServerRequest&)> change;   // applied to a copy of minimalRequest
    // Null means the stored record must come out unchanged.
    std::function<void(VirtualServerRequest&)> expect;   // applied to a copy of stored
  } cases[] = {
      {"state always replaces", [](VirtualServerRequest& b) { b.state = VirtualServerRequest::stateNonexistent; },
       [](VirtualServerRequest& a) { a.state = VirtualServerRequest::stateNonexistent; }},
      {"modification date 0 keeps", [](VirtualServerRequest& b) { b.modificationDate = 0; }, nullptr},
      {"negative modification date keeps", [](VirtualServerRequest& b) { b.modificationDate = -5; }, nullptr},
      {"modification date 1 replaces", [](VirtualServerRequest& b) { b.modificationDate = 1; },
       [](VirtualServerRequest& a) { a.modificationDate = 1; }},
      {"creation date never", [](VirtualServerRequest& b) { b.creationDate = 99; }, nullptr},
      {"other id never", [](VirtualServerRequest& b) { b.id = KXB::KXBGUID(7, 7); }, nullptr},
      {"empty name keeps", [](VirtualServerRequest& b) { b.name.clear(); }, nullptr},
      {"name replaces", [](VirtualServerRequest& b) { b.name = "renamed"; },
       [](VirtualServerRequest& a) { a.name = "renamed"; }},
      {"specified result replaces", [](VirtualServerRequest& b) { b.result = KXB::KXBEID(9, 9); },
       [](VirtualServerRequest& a) { a.result = KXB::KXBEID(9, 9); }},
      {"empty owner login keeps", [](VirtualServerRequest& b) { b.owner.login.clear(); }, nullptr},
      {"owner login replaces", [](VirtualServerRequest& b) { b.owner.login = "carol"; },
       [](VirtualServerRequest& a) { a.owner.login = "carol"; }},
      {"owner 1911 specified empty replaces", [](VirtualServerRequest& b) { b.owner.contact = ""; },
       [](VirtualServerRequest& a) { a.owner.contact = ""; }},
      {"empty 2105 and sample name keep",
       [](VirtualServerRequest& b) {
         // These are plain strings without a specified flag, so an empty value cannot be told from
         // one that was not given, and merging keeps the stored one.
         b.properties.platform.clear();
         b.properties.sampleName.clear();
       },
       nullptr},
      {"2105 and sample name replace",
       [](VirtualServerRequest& b) {
         b.properties.platform = "ppc";
         b.properties.sampleName = "fedora";
       },
       [](VirtualServerRequest& a) {
         a.properties.platform = "ppc";
         a.properties.sampleName = "fedora";
       }},
      {"specified 1026 1261 1032 1496 replace",
       [](VirtualServerRequest& b) {
         b.properties.description = "d";
         b.properties.osType = "o";
         b.properties.configuration = "c";
         // Unlike platform and sample name, a comment can be specified and empty, and then it does
         // replace the stored text.
         b.properties.comment = "";
       },
       [](VirtualServerRequest& a) {
         a.properties.description = "d";
         a.properties.osType = "o";
         a.properties.configuration = "c";
         a.properties.comment = "";
       }},
  };
  for (const auto& c : cases) {
    VirtualServerRequest b = minimalRequest();  // every optional member unspecified
    // From here to the last clear, b is made neutral: merged as it stands it would change nothing.
    // Its creation date of 5 may stay, since merge never copies that field.
    b.state = stored.state;
    b.modificationDate = 0;
    b.name.clear();
    b.owner.login.clear();
    b.properties.platform.clear();
    b.properties.sampleName.clear();
    c.change(b);
    VirtualServerRequest expected = stored;
    // An empty std::function throws when called, so the null rows must be skipped here.
    if (c.expect) c.expect(expected);

    VirtualServerRequest a = stored;
    VirtualServerRequest& returned = a.merge(b);
    // Merge returns the object it was called on, not a copy, so calls can be chained.
    EXPECT_EQ(&a, &returned) << c.what;
    // The comparison helper's messages name the field but not the row, so the trace adds it.
    SCOPED_TRACE(c.what);
    expectSameRequest(expected, a);
  }
}

TEST(VirtualServerRequestTest, UnspecifiedMemberOfChangeKeepsStoredOneWhetherSpecifiedOrNot) {
  for (bool storedHasComment : {true, false}) {
    VirtualServerRequest a = fullRequest();
    // Only the flag changes; the text "please hurry" stays in the field. That is why the last
    // check of the loop holds in both rounds.
    a.properties.comment.specify(storedHasComment);
    VirtualServerRequest b = minimalRequest();
    a.merge(b);
    // Merge must neither clear a specified comment nor turn an unspecified one into a specified
    // one.
    EXPECT_EQ(storedHasComment, a.properties.comment.isSpecified());
    EXPECT_EQ("please hurry", a.properties.comment.get());
  }
}

// The two targets fail different halves of the id check: one has a good value that is not
// specified, the other a specified value that is not valid.
TEST(VirtualServerRequestTest, MergeIntoRequestWithoutUsableIdIsAnErrorAndChangesNothing) {
  VirtualServerRequest noId = fullRequest();
  noId.id.specify(false);
  VirtualServerRequest zeroId = fullRequest();
  zeroId.id = KXB::KXBGUID();
  for (VirtualServerRequest* a : {&noId, &zeroId}) {
    const VirtualServerRequest before = *a;
    VirtualServerRequest b = minimalRequest();
    // A new name, besides the differing dates and owner, makes a merge that began before checking
    // the id visible in the final comparison.
    b.name = "changed";
    try {
      a->merge(b);
      // Reached only when merge did not throw; without it a missing exception would go unnoticed.
      ADD_FAILURE() << "merge into a request without a usable id succeeded";
    } catch (const KXB::KXBException& e) {
      EXPECT_EQ(VirtualServerRequest::kInvalidIdCode, e.code());
      EXPECT_STREQ("Invalid VE request id", e.what());
    }
    // Runs after the exception was caught and shows that the id is checked before the first field
    // is assigned.
    expectSameRequest(before, *a);
  }
}

}  // namespace
