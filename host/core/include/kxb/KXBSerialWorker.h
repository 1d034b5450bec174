// KXBSerialWorker: one thread that runs posted jobs one at a time, in the order they were
// posted. Owners use it to keep slow work (database writes, external programs) off the
// host's event loop while everything the jobs touch stays on one thread.
//
// The thread starts with the first job after construction or open(), and close() lets it
// finish what is queued, then joins it; jobs posted while closed are refused. A job that
// throws is logged and dropped: nothing escapes the thread.
//
// Lifetime: the thread keeps the queue alive by itself, so the worker may be destroyed
// (or closed) from inside one of its own jobs: the thread is then left to end on its own
// after the queue drains, never joined by itself. Thread-safe: every member may be called
// from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace KXB {

class KXBSerialWorker {
 public:
  // name: for the log lines of failing jobs.
  explicit KXBSerialWorker(std::string name);
  ~KXBSerialWorker();
  KXBSerialWorker(const KXBSerialWorker&) = delete;
  KXBSerialWorker& operator=(const KXBSerialWorker&) = delete;

  // Queues job after those already queued. false, and the job is dropped, once closed.
  bool post(std::function<void()> job);
  // Refuses new jobs, lets the queued ones run and waits for the thread (unless called
  // from it).
  void close();
  // Accepts jobs again after close.
  void open();
  // Waits until nothing is queued or running (a job that posts another keeps it busy).
  void waitIdle() const;

  // Waits until every worker of the process is idle, twice over as long as one of them
  // got new work meanwhile. For tests that step a clock and then read what ticks wrote.
  static void waitAllIdle();

  struct State;  // the queue and the thread; internal

 private:
  std::shared_ptr<State> state_;
};

}  // namespace KXB
