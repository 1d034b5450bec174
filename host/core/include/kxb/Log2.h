// Log2: a logger bound to one source site (component, path, line, function, signature).
// Build it where the message is written:
//     KXB_LOG2("MNRelay").put(1, "[%s] can't read %s", __func__, name);
// Levels: 1 error, 3 a failed or noteworthy step the operation survives, 4 notice,
// 6 trace. Messages above the sink's threshold cost one atomic load and nothing else.
// The object only holds pointers to the strings it was given; they must outlive it
// (string literals and __func__ do). Thread-safe: any number of threads may log.
#pragma once

namespace KXB {

class Log2 {
 public:
  enum Level { Error = 1, Warning = 3, Notice = 4, Trace = 6 };

  constexpr Log2(const char* component, const char* file, int line, const char* function,
                 const char* signature) noexcept
      : component_(component), file_(file), line_(line), function_(function), signature_(signature) {}

  void put(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  // The form without a level logs at level 1 (init failures of the plug-ins).
  void put(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  // True when a message of this level would be written.
  static bool enabled(int level) noexcept;

  const char* component() const noexcept { return component_; }
  const char* file() const noexcept { return file_; }
  int line() const noexcept { return line_; }
  const char* function() const noexcept { return function_; }
  const char* signature() const noexcept { return signature_; }

 private:
  const char* component_;
  const char* file_;
  int line_;
  const char* function_;
  const char* signature_;
};

}  // namespace KXB

#define KXB_LOG2(component) ::KXB::Log2((component), __FILE__, __LINE__, __func__, __PRETTY_FUNCTION__)
