/*
 * Plays the part of a node on a Unix socket, answering requests as a test has scripted them,
 * including broken, slow or absent answers. Connections are handled in serve, which records each
 * request, looks up its script by operator and command, and then acts on it. One mutex guards the
 * scripts, calls, hold and event streams shared with the test, and changed_ wakes those who wait
 * on them.
 */
#include "kxb/KXBScriptedNode.h"

#include <sys/socket.h>

#include <thread>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

KXBScriptedNode::KXBScriptedNode(std::string socketPath)
    : listener_(std::move(socketPath), 0600, KXBUnixListener::kNoGroup),
      server_(listener_, [this](const std::shared_ptr<KXBFrameChannel>& channel, const ucred&) { serve(channel); }) {
  // Started last, since a connection may call serve at once and needs the members in place.
  server_.start();
}

KXBScriptedNode::~KXBScriptedNode() {
  // A held request waits on changed_ and not on its channel, so closing the connection alone would
  // not wake it.
  release();
  server_.stopAccepting();
  server_.closeConnections();
}

void KXBScriptedNode::script(const std::string& operatorId, const std::string& command, Script script) {
  std::lock_guard lock(mutex_);
  // A second script for the same pair replaces the first; a request already being served keeps its
  // own copy.
  scripts_[{operatorId, command}] = std::move(script);
}

std::vector<std::string> KXBScriptedNode::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// Counts all requests since construction, not those since the last wait. Returns false when the
// timeout passes first.
bool KXBScriptedNode::waitForCalls(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
}

// Holds a single request, the next that matches, and replaces a hold not yet used. Clearing
// released_ keeps an earlier release from letting it through.
void KXBScriptedNode::holdNext(const std::string& operatorId, const std::string& command) {
  std::lock_guard lock(mutex_);
  holdNext_.emplace(operatorId, command);
  released_ = false;
}

void KXBScriptedNode::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

bool KXBScriptedNode::waitForEventStreams(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return streams_.size() >= count; });
}

void KXBScriptedNode::sendEvent(const std::string& subscription, const std::string& innerXml) {
  KXBMessage event("event");
  std::unique_ptr<KXBMessageIterator> it(event.getIterator());
  it->setAttribute("subscription", subscription);
  // The text of an element without content ends in "/>", the two characters cut off next: <event
  // subscription="s"/> is reopened as <event subscription="s">.
  std::string text = event.toText();
  // Splice the inner elements into the empty root (<event .../>).
  text = text.substr(0, text.size() - 2) + ">" + innerXml + "</event>";
  std::lock_guard lock(mutex_);
  for (const auto& stream : streams_) stream->send(KXBFrameType::Progress, text);
}

void KXBScriptedNode::endEventStreams() {
  std::lock_guard lock(mutex_);
  // The entries stay in the list here; serve removes its own channel once its receive loop ends.
  for (const auto& stream : streams_) stream->shutdown();
}

void KXBScriptedNode::serve(const std::shared_ptr<KXBFrameChannel>& channel) {
  char type = 0;
  std::string request;
  while (channel->receive(type, request) == KXBFrameChannel::ReceiveStatus::Frame) {
    KXBMessage message;
    std::string operatorId;
    std::string command;
    if (message.fromText(request) == 0) {
      command = message.getRootName();
      std::unique_ptr<KXBMessageIterator> it(message.getIterator());
      it->getAttribute("operator", operatorId);
    }
    Script script;
    {
      // Recording the call and adding the stream under one lock means that a test woken by either
      // wait sees both. A request that cannot be parsed is recorded too, with empty names for the
      // lookup.
      std::unique_lock lock(mutex_);
      calls_.push_back(request);
      if (operatorId == "kxbevents" && command == "events") streams_.push_back(channel);
      const auto found = scripts_.find({operatorId, command});
      if (found != scripts_.end()) script = found->second;
      changed_.notify_all();
      // The call is recorded before the hold, so waitForCalls can tell a test that the held
      // request has arrived. The wait gives up the mutex, leaving other connections free to go on.
      if (holdNext_ == std::make_pair(operatorId, command)) {
        holdNext_.reset();
        changed_.wait(lock, [&] { return released_; });
      }
    }
    if (operatorId == "kxbevents" && command == "events") {
      // An event stream gets no answer; further frames are read and dropped only to notice its
      // end.
      while (channel->receive(type, request) == KXBFrameChannel::ReceiveStatus::Frame) {
      }
      std::lock_guard lock(mutex_);
      streams_.remove(channel);
      return;
    }
    for (const std::string& report : script.progress) channel->send(KXBFrameType::Progress, report);
    switch (script.behaviour) {
      case Behaviour::Answer:
        channel->send(KXBFrameType::Answer, script.answer);
        break;
      case Behaviour::Silent:
        continue;  // waits for the caller to give up and close
      case Behaviour::Garbage:
        channel->send(KXBFrameType::Answer, "this is <not a message");
        break;
      case Behaviour::CloseMidAnswer: {
        // A header announcing 100 bytes, then 10 of them.
        const char partial[] = {'A', 0, 0, 0, 100, '<', 'a', 'n', 's', 'w', 'e', 'r', '>', '<', 'o'};
        ::send(channel->fd(), partial, sizeof partial, MSG_NOSIGNAL);
        return;
      }
      case Behaviour::CloseWithoutAnswer:
        return;
      case Behaviour::WrongFrameType:
        channel->send(KXBFrameType::Request, script.answer);
        break;
      case Behaviour::Trickle: {
        // The header is the type letter and the length, highest byte first: 300 bytes give 0, 0,
        // 1, 44.
        const auto length = static_cast<std::uint32_t>(script.answer.size());
        const std::string frame = std::string{'A', static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                                              static_cast<char>(length >> 8), static_cast<char>(length)} +
                                  script.answer;
        // The pause follows each byte, header included, so a 20-byte answer takes 25 gaps.
        for (const char byte : frame) {
          if (::send(channel->fd(), &byte, 1, MSG_NOSIGNAL) != 1) return;  // the caller gave up
          std::this_thread::sleep_for(kTrickleGap);
        }
        break;
      }
    }
  }
}

}  // namespace KXB
