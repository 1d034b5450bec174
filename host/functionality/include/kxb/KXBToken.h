// KXBToken: the identity under which requests are made: the user's security identifier
// (the KXBSID base), the groups and the restricted groups, the privileges, and how the
// user authenticated. The current token is per thread (a request runs on one thread);
// it starts empty on every thread. getAgentToken is the host's own identity (the user
// the host process runs as), for requests the host makes on its own behalf.
//
// KXBTokenHolder makes a token current for exactly its own scope, also when the scope is
// left by an exception.
#pragma once

#include <set>
#include <string>

#include "kxb/KXBAuthName.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBSID.h"

namespace KXB {

class KXBToken : public KXBSID {
 public:
  KXBToken() = default;
  explicit KXBToken(KXBSID user) : KXBSID(std::move(user)) {}

  // The calling thread's current token.
  static KXBToken getCurrent();
  // Makes token current on the calling thread; returns the previous one.
  static KXBToken setCurrent(const KXBToken& token);
  // The host's own identity: the SID of the process's user id.
  static KXBToken getAgentToken();

  std::set<KXBSID> groups;
  std::set<KXBSID> restrictedGroups;
  std::set<std::string> privileges;
  KXBOptionalProperty<KXBAuthName> authName;
};

class KXBTokenHolder {
 public:
  explicit KXBTokenHolder(const KXBToken& token) : previous_(KXBToken::setCurrent(token)) {}
  ~KXBTokenHolder() { KXBToken::setCurrent(previous_); }
  KXBTokenHolder(const KXBTokenHolder&) = delete;
  KXBTokenHolder& operator=(const KXBTokenHolder&) = delete;

 private:
  KXBToken previous_;
};

}  // namespace KXB
