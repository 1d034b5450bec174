#include "kxb/LogSink.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include <sys/time.h>

namespace KXB {

namespace {

struct SinkState {
  std::mutex mutex;
  std::FILE* file = nullptr;  // nullptr: stderr
  LogSink::CaptureHook hook;
  bool quiet = false;
};

// Leaked on purpose: plug-ins may log from static destructors after this library's own
// statics would have been destroyed.
SinkState& state() {
  static SinkState* s = new SinkState;
  return *s;
}

std::atomic<int> levelThreshold{4};

// One entry is one physical line: a reader of the log takes each line for an entry with its
// time and level, so a control character (a program's output carries its own line breaks)
// is written as an escape: \n, \r, \t, else \xNN.
std::string_view oneLine(std::string_view text, std::string& escaped) {
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
  std::size_t at = 0;
  while (at < text.size() && !isControl(text[at])) ++at;
  if (at == text.size()) return text;
  escaped.assign(text.substr(0, at));
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (!isControl(c)) {
      escaped += c;
      continue;
    }
    switch (c) {
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\t': escaped += "\\t"; break;
      default: {
        static const char kHex[] = "0123456789abcdef";
        const unsigned char u = static_cast<unsigned char>(c);
        escaped += "\\x";
        escaped += kHex[u >> 4];
        escaped += kHex[u & 0xf];
      }
    }
  }
  return escaped;
}

// Source locations relative to the project: the build machine's folders say nothing to the
// reader of a log, and every file of the project lies under one of these.
std::string_view projectPath(std::string_view file) {
  for (std::string_view root : {std::string_view(KXB_BINARY_DIR "/"), std::string_view(KXB_SOURCE_DIR "/")})
    if (file.size() > root.size() && file.substr(0, root.size()) == root) return file.substr(root.size());
  return file;
}

}  // namespace

void LogSink::setThreshold(int level) noexcept { levelThreshold.store(level, std::memory_order_relaxed); }

int LogSink::threshold() noexcept { return levelThreshold.load(std::memory_order_relaxed); }

int LogSink::openFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "ae");
  if (f == nullptr) return -1;
  SinkState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.file != nullptr) std::fclose(s.file);
  s.file = f;
  return 0;
}

void LogSink::useStderr() {
  SinkState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.file != nullptr) std::fclose(s.file);
  s.file = nullptr;
}

void LogSink::setCaptureHook(CaptureHook hook, bool quiet) {
  SinkState& s = state();
  std::lock_guard lock(s.mutex);
  s.hook = std::move(hook);
  s.quiet = quiet;
}

void LogSink::write(const LogRecord& record) {
  timeval now;
  ::gettimeofday(&now, nullptr);
  std::tm parts;
  ::localtime_r(&now.tv_sec, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);

  SinkState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.hook) {
    s.hook(record);
    if (s.quiet) return;
  }
  std::FILE* out = s.file != nullptr ? s.file : stderr;
  std::string escapedMessage;
  const std::string_view message = oneLine(record.message, escapedMessage);
  const std::string_view file = projectPath(record.file);
  std::fprintf(out, "%s.%03ld [%d] %.*s %.*s:%d %.*s: %.*s\n", stamp, static_cast<long>(now.tv_usec / 1000),
               record.level, static_cast<int>(record.component.size()), record.component.data(),
               static_cast<int>(file.size()), file.data(), record.line,
               static_cast<int>(record.function.size()), record.function.data(),
               static_cast<int>(message.size()), message.data());
  std::fflush(out);
}

}  // namespace KXB
