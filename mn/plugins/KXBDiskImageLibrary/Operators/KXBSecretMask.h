// KXBSecretMask: keeps a request's passwords out of the texts its client sees (error texts,
// progress titles). It replaces every occurrence of a password the request carried, and the
// password part of every path or URL that carries credentials ("smb://<user>:<password>@...",
// also in the form a normalised path takes, "smb:\<user>:<password>@..."), with "***". A
// text that echoes what a client typed (a path refused because it is a URL with credentials,
// a user name that holds the password) so cannot hand a password back.
// Plain value, one per request: no locking.
#pragma once

#include <string>
#include <vector>

namespace KXB {

class KXBSecretMask {
 public:
  // An empty secret hides nothing and is ignored.
  void add(const std::string& secret);
  std::string apply(std::string text) const;

 private:
  std::vector<std::string> m_secrets;
};

}  // namespace KXB
