#include "kxb/KXBSecretMask.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "kxb/Base64.h"

namespace KXB {

namespace {

constexpr const char* kMask = "***";
// Where a path or URL written into a text begins and ends.
constexpr const char* kTokenBounds = " \t\r\n'\"()<>";

bool isBound(char c) {
  for (const char* b = kTokenBounds; *b != '\0'; ++b)
    if (c == *b) return true;
  return false;
}

// The credentials of a URL or path ("smb://user:password@host/...", also after the path was
// normalised to "smb:\user:password@host\..."): between the last ':' before an '@' of the
// same token and that '@'. A ':' followed by a slash is a scheme's, not a password's.
void hideCredentials(std::string& text) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    const std::size_t bound = text.find_last_of(kTokenBounds, at);
    const std::size_t start = bound == std::string::npos ? 0 : bound + 1;
    for (std::size_t colon = at; colon-- > start;) {
      if (text[colon] != ':') continue;
      if (colon + 1 < at && (text[colon + 1] == '/' || text[colon + 1] == '\\')) break;
      text.replace(colon + 1, at - colon - 1, kMask);
      at = colon + 1 + 3;
      break;
    }
  }
}

// The password of a path or URL that names its user ("\\user:password@host\...",
// "smb://user:password@host/...", "smb:\user:password@host\..."): everything from the ':'
// after the user up to the next '@', blanks, quotes and brackets included, since a client may
// type a password holding any of them and the text echoes it as typed.
void hideUserPasswords(std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::size_t user = std::string::npos;
    if (text.compare(at, 2, "\\\\") == 0) user = at + 2;
    else if (text.compare(at, 3, "://") == 0) user = at + 3;
    else if (text.compare(at, 2, ":\\") == 0) user = at + 2;
    if (user == std::string::npos) continue;
    const std::size_t colon = text.find_first_of(":@/\\ \t\r\n", user);
    if (colon == std::string::npos || text[colon] != ':') continue;
    const std::size_t end = text.find('@', colon + 1);
    if (end == std::string::npos) continue;
    text.replace(colon + 1, end - colon - 1, kMask);
    at = colon + 1 + 3;
  }
}

bool namesPassword(const std::string& text, std::size_t from, std::size_t to) {
  const std::string name = text.substr(from, to - from);
  if (name == "_2254" || name == "_1032") return true;  // a share's and an image's password elements
  for (std::size_t i = 0; i + 8 <= name.size(); ++i)
    if (strncasecmp(name.c_str() + i, "password", 8) == 0) return true;
  return false;
}

// The content of a password element of a message echoed into a text
// ("<SharePassword>...</SharePassword>", "<_2254>...</_2254>"), up to its end tag.
void hidePasswordElements(std::string& text) {
  for (std::size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
    const std::size_t nameEnd = text.find_first_of(" \t\r\n/>", open + 1);
    if (nameEnd == std::string::npos || nameEnd == open + 1 || text[open + 1] == '/') continue;
    const std::size_t close = text.find('>', nameEnd);
    if (close == std::string::npos || text[close - 1] == '/' || !namesPassword(text, open + 1, nameEnd)) continue;
    const std::string endTag = "</" + text.substr(open + 1, nameEnd - open - 1);
    const std::size_t end = text.find(endTag, close + 1);
    if (end == std::string::npos || end == close + 1) continue;
    text.replace(close + 1, end - close - 1, kMask);
    open = close;
  }
}

// Whether a known password stands whole at from: the text there is the password, and what
// follows (if anything) is no letter or digit that would make it a longer word.
std::size_t knownSecretAt(const std::string& text, std::size_t from, const std::vector<std::string>& secrets) {
  std::size_t longest = 0;
  for (const std::string& secret : secrets) {
    if (secret.size() <= longest || text.compare(from, secret.size(), secret) != 0) continue;
    const std::size_t end = from + secret.size();
    if (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) continue;
    longest = secret.size();
  }
  return longest;
}

// The value of a "password" key, as a credentials file writes it ("password = ...") or a
// mount option list ("-o username=bob,password=..."): a known password of the request just
// where it stands, anything else up to the end of its line (a value of unknown length).
void hidePasswordLines(std::string& text, const std::vector<std::string>& secrets) {
  for (std::size_t at = 0; at + 8 <= text.size(); ++at) {
    if (strncasecmp(text.c_str() + at, "password", 8) != 0 || (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1]))))
      continue;
    const std::size_t eq = text.find_first_not_of(" \t", at + 8);
    if (eq == std::string::npos || text[eq] != '=') continue;
    const std::size_t value = text.find_first_not_of(" \t", eq + 1);
    if (value == std::string::npos) continue;
    std::size_t from = value;
    std::size_t end = std::min(text.find_first_of("\r\n", value), text.size());
    // A password may begin with a blank: look for it right after the '=' first.
    if (const std::size_t known = knownSecretAt(text, eq + 1, secrets); known != 0) {
      from = eq + 1;
      end = from + known;
    } else if (const std::size_t bare = knownSecretAt(text, value, secrets); bare != 0) {
      end = value + bare;
    }
    if (end == from) continue;
    text.replace(from, end - from, kMask);
    at = from + 3;
  }
}

// A known password given after its user as "user%password" (smbclient's form): only where
// the password stands whole ("-U bob%pw;" and "(bob%pw)" alike, never "bob%pwd").
void hideUserPercentPassword(std::string& text, const std::vector<std::string>& secrets) {
  for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    if (at == 0 || isBound(text[at - 1])) continue;
    const std::size_t known = knownSecretAt(text, at + 1, secrets);
    if (known == 0) continue;
    text.replace(at + 1, known, kMask);
  }
}

// Every occurrence of a known password, wherever it stands.
void hideAnywhere(std::string& text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets)
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
      text.replace(at, secret.size(), kMask);
}

}  // namespace

void KXBSecretMask::add(const std::string& secret) {
  if (!secret.empty()) m_secrets.push_back(secret);
}

void KXBSecretMask::addAnywhere(const std::string& secret) {
  add(secret);
  const std::size_t first = secret.find_first_not_of(' ');
  if (first == std::string::npos) return;
  const std::string core = secret.substr(first, secret.find_last_not_of(' ') + 1 - first);
  if (core.size() < kAnywhereLength) return;
  for (const std::string& form : {secret, core, Base64::encode(secret)})
    if (std::find(m_anywhere.begin(), m_anywhere.end(), form) == m_anywhere.end()) m_anywhere.push_back(form);
  std::stable_sort(m_anywhere.begin(), m_anywhere.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string KXBSecretMask::apply(std::string text) const {
  hidePasswordElements(text);
  hidePasswordLines(text, m_secrets);
  hideUserPercentPassword(text, m_secrets);
  hideUserPasswords(text);
  hideCredentials(text);
  // Last: the credential forms above keep what follows a known password where it stands.
  hideAnywhere(text, m_anywhere);
  return text;
}

}  // namespace KXB
