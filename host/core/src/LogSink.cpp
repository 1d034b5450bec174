#include "kxb/LogSink.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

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
  std::fprintf(out, "%s.%03ld [%d] %.*s %.*s:%d %.*s: %.*s\n", stamp, static_cast<long>(now.tv_usec / 1000),
               record.level, static_cast<int>(record.component.size()), record.component.data(),
               static_cast<int>(record.file.size()), record.file.data(), record.line,
               static_cast<int>(record.function.size()), record.function.data(),
               static_cast<int>(record.message.size()), record.message.data());
  std::fflush(out);
}

}  // namespace KXB
