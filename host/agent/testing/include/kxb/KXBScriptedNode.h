// KXBScriptedNode: a stand-in for another node of the group in tests: a server in the test
// process on a Unix socket that speaks the host's frame protocol, answers each request by
// the script of its operator and command (an ok answer when none), logs every request,
// and serves event streams (the request "events" of "kxbevents") that the test feeds.
//
// Behaviours, for the failure paths of callers: answer (progress frames first when given),
// stay silent (never answer), answer garbage (text that is no message), close in the
// middle of the answer frame, close without answering, answer with a frame of another type,
// trickle the answer frame a byte at a time (kTrickleGap apart, until the caller is gone).
// One request can be held before its answer until the test releases it, to keep a call in
// flight while others run.
//
// Thread-safety: all members are thread-safe; connections run on the server's threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kxb/KXBFrameChannel.h"
#include "kxb/KXBSocketServer.h"
#include "kxb/KXBUnixListener.h"

namespace KXB {

class KXBScriptedNode {
 public:
  enum class Behaviour { Answer, Silent, Garbage, CloseMidAnswer, CloseWithoutAnswer, WrongFrameType, Trickle };
  static constexpr std::chrono::milliseconds kTrickleGap{100};
  struct Script {
    Behaviour behaviour = Behaviour::Answer;
    std::string answer = "<answer><ok/></answer>";
    std::vector<std::string> progress;  // progress frames sent before the answer
  };

  explicit KXBScriptedNode(std::string socketPath);
  ~KXBScriptedNode();
  KXBScriptedNode(const KXBScriptedNode&) = delete;
  KXBScriptedNode& operator=(const KXBScriptedNode&) = delete;

  void script(const std::string& operatorId, const std::string& command, Script script);
  // The text of every request received, in order (event stream requests included).
  std::vector<std::string> calls() const;
  // Waits (at most timeout) until count requests were received; false when they were not.
  bool waitForCalls(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // The next request of operatorId and command waits before its answer until release();
  // the destructor releases it too.
  void holdNext(const std::string& operatorId, const std::string& command);
  void release();

  // Sends <event subscription="name">innerXml</event> on every open event stream.
  void sendEvent(const std::string& subscription, const std::string& innerXml);
  // Waits until count event streams are open.
  bool waitForEventStreams(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Closes every open event stream (the subscribers see it break).
  void endEventStreams();

  const std::string& socketPath() const { return listener_.path(); }

 private:
  void serve(const std::shared_ptr<KXBFrameChannel>& channel);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::pair<std::string, std::string>, Script> scripts_;  // by (operator, command)
  std::vector<std::string> calls_;
  std::optional<std::pair<std::string, std::string>> holdNext_;
  bool released_ = true;
  std::list<std::shared_ptr<KXBFrameChannel>> streams_;
  KXBUnixListener listener_;
  KXBSocketServer server_;
};

}  // namespace KXB
