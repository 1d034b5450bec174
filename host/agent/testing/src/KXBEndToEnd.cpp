/*
 * Builds the XML configuration for end-to-end tests and offers small helpers for reading answers,
 * replacing files and waiting. The section builders return fragments that agentConfig places
 * inside the root element. Values are inserted as they are, so callers pass text that is already
 * valid in XML.
 */
#include "kxb/KXBEndToEnd.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace KXB::EndToEnd {

std::string agentConfig(const KXBRdbmsSettings& db, const std::vector<std::string>& plugins,
                        const std::string& sections) {
  std::string libraries;
  // Each plugin brings two libraries, the local one first: MNRelay gives libMNRelayLocal.so, then
  // MNRelay.so.
  for (const std::string& name : plugins)
    libraries += "<library kind=\"local\">lib" + name + "Local.so</library><library kind=\"plugin\">" + name +
                 ".so</library>";
  return "<kxbagent><database><socket>" + db.socket + "</socket><user>" + db.user + "</user><database>" +
         db.database + "</database></database><libraries>" + libraries + "</libraries>" + sections + "</kxbagent>";
}

std::string reportSection(const std::string& file) {
  return "<environments><report>" + file + "</report></environments>";
}

std::string groupSection(const std::string& self, const std::string& slave, const std::string& socket) {
  return "<group><eid>" + self + "</eid><slave><eid>" + slave + "</eid><socket>" + socket +
         "</socket></slave></group>";
}

std::string dataSection(const std::string& operatorName, const std::string& configuration) {
  return "<data><" + operatorName + "><configuration>" + configuration + "</configuration></" + operatorName +
         "></data>";
}

std::string valueIn(const std::string& out, const std::string& element) {
  const auto start = out.find("<" + element + ">");
  const auto end = out.find("</" + element + ">", start);
  if (start == std::string::npos || end == std::string::npos) return "";
  // The 2 stands for the brackets of the opening tag: for element a in <a>12</a>, start is 0 and
  // end is 5, so 2 characters from position 3 give 12.
  return out.substr(start + element.size() + 2, end - start - element.size() - 2);
}

void replaceFile(const std::string& path, const std::string& text) {
  const std::string aside = path + ".new";
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the rename puts it in place in one step.
  std::ofstream(aside, std::ios::trunc) << text;
  if (std::rename(aside.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename " + aside);
}

bool eventually(const std::function<bool()>& done, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Asked once more, so a condition met during the last sleep still counts; done must therefore
  // bear repeated calls.
  return done();
}

}  // namespace KXB::EndToEnd
