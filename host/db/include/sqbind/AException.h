// AException: a failure of the database binding. Carries the server's (or client
// library's) error number, SQLSTATE and text; what() gives the text unchanged.
// Thrown by every sqbind call that reaches the server; never thrown for "no row".
#pragma once

#include <exception>
#include <string>

class AException : public std::exception {
 public:
  AException(unsigned int code, std::string sqlState, std::string text)
      : code_(code), sqlState_(std::move(sqlState)), text_(std::move(text)) {}
  explicit AException(std::string text) : AException(0, "HY000", std::move(text)) {}

  const char* what() const noexcept override { return text_.c_str(); }
  // The MariaDB error number (ER_* or CR_*); 0 for failures found by the binding itself.
  unsigned int code() const noexcept { return code_; }
  const std::string& sqlState() const noexcept { return sqlState_; }

 private:
  unsigned int code_;
  std::string sqlState_;
  std::string text_;
};
