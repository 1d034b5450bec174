// KXBSecretMask: keeps passwords out of the texts that leave the server (error texts,
// progress reports, log lines), where they stand as credentials: the password part of a
// path or URL with credentials ("smb://<user>:<password>@...", also in the form a
// normalised path takes, "smb:\<user>:<password>@...", and "\\<user>:<password>@..."), the
// content of a password element echoed from a message ("<SharePassword>", "<_2254>",
// "<_1032>"), the value of a "password=" key (a credentials file's line, a mount option),
// and a request's password after its user as "<user>%<password>". Each becomes "***".
// Every text a node or smbclient wrote passes it, with the passwords the request handed
// them: either may echo its command line.
// A password added with add is not searched for as a bare substring: a short one ("1",
// "p") would garble the paths, hosts and sentences that happen to hold its characters.
// One added with addAnywhere (a password the server itself handed to another node, which
// may echo it in any form) is also masked wherever it stands, bare or in the Base64 form it
// travelled in, once it is long enough that no ordinary text holds it by chance.
// Plain value, one per request: no locking.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace KXB {

class KXBSecretMask {
 public:
  // A password of the request (found in its "<user>%<password>" form, and just where it
  // stands after "password="); an empty one is ignored.
  void add(const std::string& secret);
  // As add; and when the password has at least kAnywhereLength characters (its blanks at
  // either end aside), it, those characters alone and its Base64 form are masked wherever
  // they stand.
  static constexpr std::size_t kAnywhereLength = 6;
  void addAnywhere(const std::string& secret);
  std::string apply(std::string text) const;

 private:
  std::vector<std::string> m_secrets;
  std::vector<std::string> m_anywhere;  // longest first
};

}  // namespace KXB
