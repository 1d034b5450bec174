// ASDeleter: a DELETE of the rows of one table that match a condition. Not
// thread-safe; one operation's object.
#pragma once

#include <cstdint>
#include <optional>

#include "sqbind/ASAttribute.h"

class ASSession;
class ASRecord;

class ASDeleter {
 public:
  // target: a record object of the table to delete from; the condition refers to it.
  ASDeleter(ASSession& session, const ASRecord& target) noexcept : session_(session), target_(target) {}

  // Replaces the condition. Without one every row of the table is deleted.
  ASDeleter& Where(const ASComparison& condition);
  // Runs the statement; returns the number of rows deleted.
  std::uint64_t Execute();

 private:
  ASSession& session_;
  const ASRecord& target_;
  std::optional<ASComparison> where_;
};
