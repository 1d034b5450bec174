// KXBEndToEndHost: one end-to-end test's kxbagent, its configuration file and state folder in
// the test's folder, and the real kxbctl run against it. The host starts when the test says
// (after it prepared what the host reads at start) and stops at destruction; declare it after
// what it uses (database, folder, scripted nodes) so that it stops first.
//
// Thread-compatible: one thread owns the object.
#pragma once

#include <memory>
#include <string>

#include "kxb/KXBAgentProcess.h"
#include "kxb/KXBTempFolder.h"

namespace KXB {

class KXBEndToEndHost {
 public:
  // The folder must outlive the object. ctlBinary may stay empty for tests that never call ctl.
  KXBEndToEndHost(const KXBTempFolder& folder, std::string agentBinary, std::string ctlBinary = "");

  // Writes the configuration file and starts a host on it (stopping one already running first).
  // Throws as KXBAgentProcess does when the host does not come up.
  void start(const std::string& configText);

  // The running host (after start).
  KXBAgentProcess* operator->() const { return process_.get(); }
  KXBAgentProcess& process() const { return *process_; }

  // kxbctl against this host. A body goes in through a file of the folder, or stdin when
  // viaStdin; no body, no argument for it.
  KXBProgramRun ctl(const std::string& operatorId, const std::string& command, const std::string& body = "",
                    bool viaStdin = false) const;

  const std::string& config() const { return config_; }
  const std::string& state() const { return state_; }

 private:
  const KXBTempFolder& folder_;
  const std::string agentBinary_;
  const std::string ctlBinary_;
  const std::string config_;
  const std::string state_;
  std::unique_ptr<KXBAgentProcess> process_;
};

}  // namespace KXB
