// KXBEnvReport: a report of environments in the messages' XML form, as a node (or, until
// nodes send events, a file the host is pointed at) gives it:
//
//   <environments>
//     <environment>
//       <type>hwnode</type>                      the type name (taluvenco, hemiradix, ...)
//       <eid>0a1b2c3d-0000-4000-8000-000000000001</eid>
//       <parent>…</parent>                       absent for a node
//       <status>6</status>                       the state code (6 running)
//       <status_detail>0</status_detail>         optional, the status's second value
//       <alert>0</alert>                         optional, the most severe alert type
//       <configuration>…</configuration>         the layout of kxb/KXBEnvConfigKeys.h; its
//                                                <Type>, when given, is <type>, and is
//                                                <type> when not given
//       <packages>…</packages>                   optional: the node's package list, items
//                                                <_1295> in a package list's message form
//                                                (kxb/KXGPackageKXTemplateReader.h)
//     </environment>
//     …
//   </environments>
//
// Stateless functions; safe on any thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kxb/KXBEnv.h"
#include "kxb/KXBPackageList.h"

namespace KXB {

class KXBEnvReport {
 public:
  // The package lists a report gives, by environment; an environment without <packages>
  // has none here (an empty <packages> is an empty list).
  using PackageLists = std::map<KXBEID, KXBPackageList>;

  // Reads a whole report. Returns 0 and the environments in report order (and their
  // package lists); -1 and a reason naming the environment (by position, 1 first) and what
  // is wrong, envs and packages untouched. A package of <packages> that cannot be read is
  // left out of its list, and skipped gets a text naming its environment and it.
  static int parse(std::string_view text, std::vector<KXBEnv>& envs, std::string& error);
  static int parse(std::string_view text, std::vector<KXBEnv>& envs, PackageLists& packages, std::string& error);
  // Called on each environment as soon as it is read, before the next one is: it may make
  // it an equal one the caller already holds (sharing its configuration), so that a report
  // read again holds one configuration per unchanged environment, not two.
  using OnRead = std::function<void(KXBEnv& env)>;

  static int parse(std::string_view text, std::vector<KXBEnv>& envs, PackageLists& packages,
                   std::vector<std::string>& skipped, std::string& error, const OnRead& onRead = {});
  // The report text of envs (indented) with the container-template packages of packages,
  // which parse reads back to the same environments and templates.
  static std::string format(const std::vector<KXBEnv>& envs, const PackageLists& packages = {});
};

}  // namespace KXB
