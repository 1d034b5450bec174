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
//       <configuration>…</configuration>         the layout of kxb/KXBEnvConfigKeys.h
//     </environment>
//     …
//   </environments>
//
// Stateless functions; safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kxb/KXBEnv.h"

namespace KXB {

class KXBEnvReport {
 public:
  // Reads a whole report. Returns 0 and the environments in report order; -1 and a reason
  // naming the environment (by position, 1 first) and what is wrong, envs untouched.
  static int parse(std::string_view text, std::vector<KXBEnv>& envs, std::string& error);
  // The report text of envs (indented), which parse reads back to the same environments.
  static std::string format(const std::vector<KXBEnv>& envs);
};

}  // namespace KXB
