// ASExecuteList: runs a statement whose values are a list made at run time (a statement
// of many rows), where ASSession::Execute takes a fixed list written in the code. The same
// rules: the text is a constant of the code (built from the schema's names only), every
// value is bound. Each distinct text is prepared and kept for the session's life, so
// callers keep the number of distinct texts small (rows in a few fixed batch sizes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ASSession;
class ASValue;

// Runs a statement that writes; returns the rows it matched. Throws AException.
std::uint64_t ASExecuteList(ASSession& session, const std::string& sql, const std::vector<const ASValue*>& values);
