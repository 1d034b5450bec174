// Sample virtual server requests and their field-by-field comparison, shared by the
// record's tests, the operator's tests and the end-to-end tests (header-only; tests only).
//
// fullRequest gives every field, with texts that the wire and the database must carry
// unchanged: XML specials, a line break and a NUL byte (the properties' Base64 texts),
// and differs from minimalRequest in every field.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"
#include "mn/VirtualServerRequest.h"

namespace MN::samples {

inline VirtualServerRequest fullRequest() {
  VirtualServerRequest r;
  r.id = KXB::KXBGUID(0x1111222233334444ULL, 0x5555666677778888ULL);
  r.state = VirtualServerRequest::stateOpen;
  r.creationDate = 1700000000;
  r.modificationDate = 1700000100;
  r.name = "web <front> & \"back\"";
  r.owner.login = "alice";
  r.owner.fullName = "Alice Example";
  r.owner.contact = "alice@example.org";
  r.properties.description = std::string("two <cores> & \"4 GB\"\nline\0binary", 32);
  r.properties.osType = "linux";
  r.properties.platform = "x86_64";
  r.properties.sampleName = "debian-12";
  r.properties.configuration = "<config cpu='2'/>\nram=4096";
  r.properties.comment = "please hurry";
  r.result = KXB::KXBEID(0x0102030405060708ULL, 0x090A0B0C0D0E0F10ULL);
  return r;
}

// Only what a reader requires: no id, no result, no optional owner or properties member.
inline VirtualServerRequest minimalRequest() {
  VirtualServerRequest r;
  r.state = VirtualServerRequest::stateOpen;
  r.creationDate = 5;
  r.modificationDate = 6;
  r.name = "minimal";
  r.owner.login = "bob";
  r.properties.platform = "arm";
  r.properties.sampleName = "alpine";
  return r;
}

template <class T>
void expectSameOptional(const KXB::KXBOptionalProperty<T>& a, const KXB::KXBOptionalProperty<T>& b,
                        const char* field) {
  EXPECT_EQ(a.isSpecified(), b.isSpecified()) << field;
  if (a.isSpecified() && b.isSpecified()) {
    EXPECT_TRUE(a.get() == b.get()) << field;
  }
}

// Every field but the id.
inline void expectSameContent(const VirtualServerRequest& a, const VirtualServerRequest& b) {
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(a.creationDate, b.creationDate);
  EXPECT_EQ(a.modificationDate, b.modificationDate);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.owner.login, b.owner.login);
  expectSameOptional(a.owner.fullName, b.owner.fullName, "owner 1099");
  expectSameOptional(a.owner.contact, b.owner.contact, "owner 1911");
  expectSameOptional(a.properties.description, b.properties.description, "properties 1026");
  expectSameOptional(a.properties.osType, b.properties.osType, "properties 1261");
  EXPECT_EQ(a.properties.platform, b.properties.platform);
  EXPECT_EQ(a.properties.sampleName, b.properties.sampleName);
  expectSameOptional(a.properties.configuration, b.properties.configuration, "properties 1032");
  expectSameOptional(a.properties.comment, b.properties.comment, "properties 1496");
  expectSameOptional(a.result, b.result, "result");
}

// Every field, the id included.
inline void expectSameRequest(const VirtualServerRequest& a, const VirtualServerRequest& b) {
  expectSameOptional(a.id, b.id, "id");
  expectSameContent(a, b);
}

}  // namespace MN::samples
