// ASTime: NULL-aware DATETIME column value. Held as seconds since the epoch; stored
// and read as UTC (the sessions run with time_zone '+00:00'), so no local time zone
// ever enters the database.
#pragma once

#include <ctime>
#include <string>

#include "sqbind/ASValue.h"

class ASTime : public ASValue {
 public:
  ASTime() = default;
  explicit ASTime(std::time_t seconds) noexcept : seconds_(seconds) { MarkSet(); }

  ASTime& operator=(std::time_t seconds) noexcept {
    Set(seconds);
    return *this;
  }
  void Set(std::time_t seconds) noexcept {
    seconds_ = seconds;
    MarkSet();
  }
  // Seconds since the epoch (UTC); 0 when NULL.
  std::time_t Get() const noexcept { return seconds_; }
  // "YYYY-MM-DD HH:MM:SS" in UTC; "" when NULL.
  std::string getstr() const;

  std::unique_ptr<ASValue> Clone() const override { return std::make_unique<ASTime>(*this); }
  void BindParam(st_mysql_bind& bind, sqbind_detail::BindSlot& slot) const override;
  void BindResult(st_mysql_bind& bind, sqbind_detail::BindSlot& slot) override;
  void TakeResult(const sqbind_detail::BindSlot& slot) override;

 protected:
  void Reset() noexcept override { seconds_ = 0; }

 private:
  std::time_t seconds_ = 0;
};
