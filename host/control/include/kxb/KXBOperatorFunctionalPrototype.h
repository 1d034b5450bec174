// KXBOperatorFunctionalPrototype: the operator base that answers requests through a
// command table. The request's root element names the command; handleIncoming (through
// process) looks it up and calls the handler with an iterator on the request (command
// element) and one on the answer element, then answers through the request it was given. Whatever
// a handler writes under the answer element is the answer.
//
// One error path: what a handler lets escape becomes the error answer here, never in the
// handlers. Half-written answer elements are dropped first. A KXBException answers its
// code with its text, through the operator's error table (KXBErrors by default, and the
// fallback for codes the table lacks); the database library's AException is reported to
// onRdbmsError and answers the operator's database code with its text about the request
// (the server's own text goes to the log only, with the request's context); any
// other exception answers kErrorFailed with its text. setErrorTable declares the table and
// the database code once, in the constructor.
//
// Reports reach the client in this order on the wire: the time-out when the command has
// one in the time-out table (the frame sends it before the handler runs), then, from a
// long command's handler, reportStart, any number of reportProgress (and the request
// context's freportProgress of local libraries) and reportFinish; the answer comes last.
// Reports outside a request are dropped.
//
// Every request starts with an empty last-error text, so an error answered without a
// fresh text carries the table's text alone, never one left over from an earlier request
// on the same worker.
//
// The command table, the time-out table, the error table and the report defaults are
// filled by the operator's constructor and read-only afterwards, so handlers on many
// workers read them without a lock. The environment set is the one member handlers
// change; it has its own lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "kxb/KXBAnswers.h"
#include "kxb/KXBEIDList.h"
#include "kxb/KXBErrors.h"
#include "kxb/KXBFormatArg.h"
#include "kxb/KXBInfo.h"
#include "kxb/KXBOperatorPrototype.h"
#include "kxb/KXBScalarPair.h"

namespace KXB {

class KXBMessageIterator;

class KXBOperatorFunctionalPrototype : public KXBOperatorPrototype {
 public:
  using Handler = void (KXBOperatorFunctionalPrototype::*)(KXBMessageIterator* request,
                                                           KXBMessageIterator* answer);
  struct KXBOpMethodInfo {
    Handler handler = nullptr;  // null in the terminator entry
    int first = 0;              // host-defined, passed unchanged
    int second = 0;             // host-defined, passed unchanged
  };
  using CommandTable = std::map<std::string, KXBOpMethodInfo, std::less<>>;
  using CommandEntry = scalarPair<CommandTable>;

  // How long a command may take, told to the client before the handler runs.
  struct KXBOpTimeOutInfo {
    int seconds = 0;  // 0: no time-out is told
  };
  using TimeOutTable = std::map<std::string, KXBOpTimeOutInfo, std::less<>>;
  using TimeOutEntry = scalarPair<TimeOutTable>;

  KXBOperatorFunctionalPrototype();
  ~KXBOperatorFunctionalPrototype() override;

  // Runs the request through process.
  void handleIncoming(KXBPendingRequest& request) override;
  int reconfigure() override { return 0; }

  // Sends a step report to the client of the current request: the record (completed by
  // makeProgressInfo), the position current of total (-1: unknown), an optional note and
  // the environments concerned (may be null).
  virtual void reportProgress(KXBMessageIterator* request, const KXBInfo& info, int current, int total,
                              const char* note, const KXBEIDList* eids);
  // Tells the client how long the command may take, in seconds. The frame sends the
  // time-out table's value before the handler runs; the host does not cut a handler off.
  virtual void reportTimeout(KXBMessageIterator* request, int seconds);
  // Looks the request's command up, runs its handler and answers (the answer, or the error
  // answer of the one error path) through request. A request without a message answers 400.
  virtual void process(KXBPendingRequest& request);
  // A client's connection went away (client, session). Handlers here run to their end
  // whatever the client does, so there is nothing to undo.
  virtual void disconnectClient(const std::string&, const std::string&) {}
  // A client asks to cancel a running task (client, task). Handlers run synchronously and
  // cannot be interrupted; the base ignores the request.
  virtual void cancel(const std::string& client, const std::string& task);
  // Called right after a start report (request) and right before a finish report, for
  // operators that keep something alive while a long command runs. Nothing in the base.
  virtual void startCallback(KXBMessageIterator* request);
  virtual void stopCallback();
  // Hooks around every handler call; a nonzero preProcess skips the handler (the hook has
  // then written the answer).
  virtual int preProcess(KXBMessageIterator*, KXBMessageIterator*) { return 0; }
  virtual int postProcess(KXBMessageIterator*, KXBMessageIterator*) { return 0; }
  // Start of a long command: a title and a subtitle (may be empty); the texts of two
  // records; or the operator's default title (setStartTitle; the command's name when
  // none) and subtitle.
  virtual void reportStart(KXBMessageIterator* request, const std::string& title, const std::string& subtitle);
  virtual void reportStart(KXBMessageIterator* request, const KXBInfo& title, const KXBInfo& subtitle);
  virtual void reportStart(KXBMessageIterator* request);
  // End of a long command; the answer follows.
  virtual void reportFinish(KXBMessageIterator* request);
  // Completes a record before it is reported: an empty detail and missing child records
  // are taken from the operator's report defaults.
  virtual void makeProgressInfo(KXBInfo& info);

  // Answers: the ok element, or an error element with the table's format for code
  // (KXBErrors when the table lacks it) and the printf arguments.
  static void addOk(KXBMessageIterator* answer);
  template <class... Args>
  void addError(KXBMessageIterator* answer, const KXBErrorTable& table, int code, const Args&... args) {
    saddError(answer, table, code, args...);
  }
  template <class... Args>
  static void saddError(KXBMessageIterator* answer, const KXBErrorTable& table, int code, const Args&... args) {
    if (!answer) return;
    const KXBFormatArg list[sizeof...(Args) + 1] = {KXBFormatArg(args)..., KXBFormatArg("")};
    writeTableError(*answer, table, code, std::span<const KXBFormatArg>(list, sizeof...(Args)));
  }

  // A command-table entry for a handler of the operator class Op.
  template <class Op>
  static KXBOpMethodInfo method(void (Op::*handler)(KXBMessageIterator*, KXBMessageIterator*), int first = 0,
                                int second = 0) {
    return KXBOpMethodInfo{static_cast<Handler>(handler), first, second};
  }

  // For reconfigure overrides: an iterator on this operator's section
  // "data/<id>/configuration" of the held configuration, or null when no configuration
  // is held or it has no such section (the settings then keep their values).
  std::unique_ptr<const KXBMessageIterator> configurationSection() const;
  // Reads an integer setting of the section; a key that cannot be read gives 0.
  static void readSetting(const KXBMessageIterator& section, const std::string& key, int& value);

  // The tables as filled by the constructor (tests and the host's listing).
  const CommandTable& commands() const noexcept { return m_commands; }
  const TimeOutTable& timeouts() const noexcept { return m_timeouts; }
  const KXBErrorTable& errorTable() const noexcept { return *m_errorTable; }
  int databaseErrorCode() const noexcept { return m_databaseErrorCode; }

  // The environments the operator's commands worked on. Thread-safe.
  void addEnvironment(const KXBEID& eid);
  KXBEIDList environments() const;

 protected:
  // Inserts a whole entry array, terminator included; a repeated name keeps its first entry.
  template <std::size_t N>
  void addCommands(const CommandEntry (&entries)[N]) {
    insertTable(m_commands, entries);
  }
  template <std::size_t N>
  void addTimeouts(const TimeOutEntry (&entries)[N]) {
    insertTable(m_timeouts, entries);
  }
  // The operator's error table (a static of its unit: it must outlive the operator) and
  // the code a database failure answers. Defaults: KXBErrors and kErrorDatabase.
  void setErrorTable(const KXBErrorTable& table, int databaseErrorCode) noexcept {
    m_errorTable = &table;
    m_databaseErrorCode = databaseErrorCode;
  }
  // Answers a local call's result: ok for 0; otherwise the error table's text for a code
  // it knows (KXBErrors as its fallback), and text itself for one it doesn't, so a
  // library's own text is not lost behind a bare code.
  void answerResult(KXBMessageIterator* answer, int code, std::string_view text) const;
  void setStartTitle(std::string title, std::string subtitle) {
    m_startTitle = std::move(title);
    m_startSubtitle = std::move(subtitle);
  }
  void setFinishText(std::string text) { m_finishText = std::move(text); }
  void setProgressDefaults(KXBInfo defaults) { m_progressDefaults = std::move(defaults); }

  std::string m_startTitle;       // reportStart(request)'s title; empty: the command's name
  KXBInfo m_progressDefaults;     // what makeProgressInfo fills in
  std::string m_startSubtitle;    // reportStart(request)'s subtitle
  KXBEIDList m_environments;      // guarded by m_environmentsMutex
  CommandTable m_commands;
  TimeOutTable m_timeouts;
  std::string m_finishText;       // the finish report's text; empty: none

 private:
  // Runs the handler of request's command, writing under answer; may throw.
  void runCommand(KXBMessage& request, KXBMessageIterator& answer);
  std::unique_ptr<KXBMessage> newAnswer() const;

  const KXBErrorTable* m_errorTable = &KXBErrors;
  int m_databaseErrorCode = kErrorDatabase;
  mutable std::mutex m_environmentsMutex;
};

}  // namespace KXB
