// The keys under which the classifying counters (KXBKeyCounter.h) count an environment;
// an empty key means the environment is not counted by that counter.
#pragma once

#include <string>

namespace KXB {

class KXBEnvFacts;

// The name the vocabulary gives the status value (KXBStatusNames), or "unknown".
std::string statusKey(KXBEnvFacts& env);
// "alerted" for an environment with an alert; nothing otherwise.
std::string alertKey(KXBEnvFacts& env);
// The type name ("taluvenco", "hemiradix", ...), "unknown" when it is empty.
std::string envTypeKey(KXBEnvFacts& env);
// The OS platform in lower case ("linux" for every spelling), "unknown" when the OS cannot
// be read or names none.
std::string platformKey(KXBEnvFacts& env);
// The technology of a running hardware node, from its child types other than its own:
// "taluvenco" alone "kx.hn.vt", "hemiradix" alone "hm.hn.vt", any two "wyd.hn.vt" on an OS
// named "CloudLinux Server " (the blank belongs to it) and "ulno.hn.vt" on any other.
// Nothing for other environments, other statuses, unreadable types, or none or three and
// more types.
std::string nodeTechnologyKey(KXBEnvFacts& env);

}  // namespace KXB
