// KXBOperatorFunctionalPrototype: the operator base that answers requests through a
// command table. The request's root element names the command; handleIncoming looks it
// up and calls the handler with an iterator on the request (command element) and one on
// the answer element, then posts the answer to the client. Whatever a handler writes
// under the answer element is the answer.
//
// Every request starts with an empty last-error text, so an error answered without a
// fresh text carries the table's text alone, never one left over from an earlier request
// on the same worker.
//
// The command table is filled by the operator's constructor and read-only afterwards, so
// handlers on many workers read it without a lock.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "kxb/KXBAnswers.h"
#include "kxb/KXBErrors.h"
#include "kxb/KXBFormatArg.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBInfo.h"
#include "kxb/KXBOperatorPrototype.h"
#include "kxb/KXBScalarPair.h"

namespace KXB {

class KXBMessageIterator;

using KXBEIDList = std::list<KXBEID>;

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

  KXBOperatorFunctionalPrototype();
  ~KXBOperatorFunctionalPrototype() override;

  void handleIncoming(KXBMessage* request, const AccesserHandle& accesser) override;
  int reconfigure() override { return 0; }

  // Sends a progress report to the client of the current request: the record's texts,
  // the position current of total (-1: unknown), an optional detail text and the
  // environments concerned.
  virtual void reportProgress(KXBMessageIterator* request, const KXBInfo& info, int current, int total,
                              const char* detail, const KXBEIDList* eids);
  virtual void disconnectClient(const std::string&, const std::string&) {}
  // Hooks around every handler call; a nonzero preProcess skips the handler (the hook has
  // then written the answer).
  virtual int preProcess(KXBMessageIterator*, KXBMessageIterator*) { return 0; }
  virtual int postProcess(KXBMessageIterator*, KXBMessageIterator*) { return 0; }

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

  // The command table as filled by the constructor (tests and the host's listing).
  const CommandTable& commands() const noexcept { return m_commands; }

 protected:
  // Inserts a whole entry array, terminator included; a repeated name keeps its first entry.
  template <std::size_t N>
  void addCommands(const CommandEntry (&entries)[N]) {
    insertTable(m_commands, entries);
  }

  CommandTable m_commands;
};

}  // namespace KXB
