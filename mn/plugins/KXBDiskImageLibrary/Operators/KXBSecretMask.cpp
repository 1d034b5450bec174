#include "KXBSecretMask.h"

namespace KXB {

namespace {

constexpr const char* kMask = "***";
// Where a path or URL written into a text begins and ends.
constexpr const char* kTokenBounds = " \t\r\n'\"()<>";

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

}  // namespace

void KXBSecretMask::add(const std::string& secret) {
  if (!secret.empty()) m_secrets.push_back(secret);
}

std::string KXBSecretMask::apply(std::string text) const {
  for (const std::string& secret : m_secrets) {
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
      text.replace(at, secret.size(), kMask);
  }
  hideUserPasswords(text);
  hideCredentials(text);
  return text;
}

}  // namespace KXB
