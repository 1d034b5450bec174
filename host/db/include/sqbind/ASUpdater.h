// ASUpdater: an UPDATE of the rows of one table that match a condition, setting the
// given columns. Values are bound parameters. Not thread-safe; one operation's object.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sqbind/ASAttribute.h"

class ASSession;
class ASRecord;

class ASUpdater {
 public:
  // target: a record object of the table to update; the condition refers to it.
  ASUpdater(ASSession& session, const ASRecord& target) noexcept : session_(session), target_(target) {}

  // Adds "column = value" (or = another attribute), in call order.
  ASUpdater& Set(const ASAttribute& column, const ASOperand& value);
  // Replaces the condition. Without one every row of the table is updated.
  ASUpdater& Where(const ASComparison& condition);
  // Runs the statement; returns the number of rows matched.
  std::uint64_t Execute();

 private:
  ASSession& session_;
  const ASRecord& target_;
  std::vector<std::pair<ASAttribute, ASOperand>> assignments_;
  std::optional<ASComparison> where_;
};
