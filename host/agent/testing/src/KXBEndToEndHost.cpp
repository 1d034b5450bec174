/*
 * Runs an agent and its control program against one shared state folder, so that ctl reaches the
 * agent that start launched. The folder is held by reference and must outlive this object.
 */
#include "kxb/KXBEndToEndHost.h"

#include <fstream>
#include <utility>
#include <vector>

namespace KXB {

KXBEndToEndHost::KXBEndToEndHost(const KXBTempFolder& folder, std::string agentBinary, std::string ctlBinary)
    : folder_(folder),
      agentBinary_(std::move(agentBinary)),
      ctlBinary_(std::move(ctlBinary)),
      config_(folder.file("kxbagent.xml")),
      state_(folder.file("state")) {}

void KXBEndToEndHost::start(const std::string& configText) {
  // The old agent must be gone before its configuration is rewritten and a new one takes over the
  // same state folder.
  process_.reset();
  std::ofstream(config_) << configText;
  process_ = std::make_unique<KXBAgentProcess>(agentBinary_, config_, state_);
}

KXBProgramRun KXBEndToEndHost::ctl(const std::string& operatorId, const std::string& command,
                                   const std::string& body, bool viaStdin) const {
  std::vector<std::string> args = {"--state", state_, operatorId, command};
  // An empty body means no body argument at all; otherwise the program gets "-" and reads its
  // input, or gets the name of a file.
  if (body.empty()) return runProgram(ctlBinary_, args);
  if (viaStdin) {
    args.push_back("-");
    return runProgram(ctlBinary_, args, body);
  }
  const std::string bodyFile = folder_.file("body.xml");
  std::ofstream(bodyFile) << body;
  args.push_back(bodyFile);
  return runProgram(ctlBinary_, args);
}

}  // namespace KXB
