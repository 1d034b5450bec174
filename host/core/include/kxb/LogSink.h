// LogSink: where Log2 messages go. One sink per process, shared by the host and every
// plug-in (they share this library). It writes one line per message to stderr (the
// default) or to a log file (control characters escaped, so an entry never spans lines;
// source files named relative to the project), drops messages above the level threshold, and passes each
// written message to an optional capture hook, which tests use to see what was logged.
// Thread-safe: every member may be called from any thread; writes are serialised so
// lines never interleave. The capture hook runs under the sink's lock: it must not log.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace KXB {

struct LogRecord {
  int level;
  std::string_view component;
  std::string_view file;
  int line;
  std::string_view function;
  std::string_view signature;
  std::string_view message;
};

class LogSink {
 public:
  using CaptureHook = std::function<void(const LogRecord&)>;

  LogSink() = delete;

  // Messages with a level above the threshold are dropped. Default: 4.
  static void setThreshold(int level) noexcept;
  static int threshold() noexcept;

  // Appends to the file from now on. Returns 0, or -1 (errno kept; the sink is unchanged).
  static int openFile(const std::string& path);
  // Back to stderr (closes a log file).
  static void useStderr();

  // Installs the hook (an empty function removes it). With a hook installed, messages
  // still go to the file or stderr unless quiet is true.
  static void setCaptureHook(CaptureHook hook, bool quiet = true);

  // Writes one message. Called by Log2; the level has already passed the threshold.
  static void write(const LogRecord& record);
};

}  // namespace KXB
