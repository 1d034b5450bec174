// Binding hooks of the column values: how each value type meets MYSQL_BIND.
#include <cstring>

#include "BindSlot.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASNumber.h"
#include "sqbind/ASText.h"
#include "sqbind/ASTime.h"

namespace sqbind_detail {
my_bool kNullFlag = 1;
}

using sqbind_detail::BindSlot;

namespace {

// The type must match the width of the C++ variable, as the library copies that many bytes:
// MYSQL_TYPE_LONG is 4 bytes and fits int, MYSQL_TYPE_LONGLONG is 8.
template <typename T>
constexpr enum_field_types numberType() {
  if constexpr (std::is_same_v<T, int>) return MYSQL_TYPE_LONG;
  if constexpr (std::is_same_v<T, long long>) return MYSQL_TYPE_LONGLONG;
  if constexpr (std::is_same_v<T, double>) return MYSQL_TYPE_DOUBLE;
}

// A value that is not NULL leaves is_null as it was, so the bind must have been zeroed before, as
// Run does.
void bindNullable(MYSQL_BIND& bind, bool isNull) {
  if (isNull) bind.is_null = &sqbind_detail::kNullFlag;
}

// The library writes through these pointers on each fetch, so the slot must not move while it is
// bound.
void bindFetchFlags(MYSQL_BIND& bind, BindSlot& slot) {
  bind.is_null = &slot.isNull;
  bind.length = &slot.length;
  bind.error = &slot.truncated;
}

}  // namespace

template <typename T>
void ASNumber<T>::BindParam(MYSQL_BIND& bind, BindSlot&) const {
  bind.buffer_type = numberType<T>();
  bind.buffer = const_cast<T*>(&value_);
  bindNullable(bind, IsNull());
}

template <typename T>
void ASNumber<T>::BindResult(MYSQL_BIND& bind, BindSlot& slot) {
  bind.buffer_type = numberType<T>();
  // A fetch writes straight into value_, so the object must stay in place; TakeResult then only
  // has to record the NULL flag.
  bind.buffer = &value_;
  bindFetchFlags(bind, slot);
}

template <typename T>
void ASNumber<T>::TakeResult(const BindSlot& slot) {
  SetFetched(slot.isNull);
}

// The member templates are defined in this source file, so the types used elsewhere must be
// instantiated here to link.
template class ASNumber<int>;
template class ASNumber<long long>;
template class ASNumber<double>;

void ASText::BindParam(MYSQL_BIND& bind, BindSlot&) const {
  bind.buffer_type = MYSQL_TYPE_STRING;
  bind.buffer = const_cast<char*>(text_.data());
  // The explicit length lets text with embedded zero bytes through whole.
  bind.buffer_length = text_.size();
  bindNullable(bind, IsNull());
}

void ASText::BindResult(MYSQL_BIND& bind, BindSlot& slot) {
  // Only an empty buffer gets the starting size, so one that has grown is kept. A value of 300
  // bytes does not fit in 256: the fetch sets truncated and puts 300 in length.
  if (slot.buffer.empty()) slot.buffer.resize(256);
  bind.buffer_type = MYSQL_TYPE_STRING;
  bind.buffer = slot.buffer.data();
  bind.buffer_length = slot.buffer.size();
  bindFetchFlags(bind, slot);
}

void ASText::TakeResult(const BindSlot& slot) {
  // The cursor has refetched a truncated column into a grown buffer by now.
  SetFetched(slot.isNull);
  if (!slot.isNull) text_.assign(slot.buffer.data(), slot.length);
}

void ASGuid::BindParam(MYSQL_BIND& bind, BindSlot&) const {
  // Binary, not text: a BLOB parameter is compared byte by byte with BINARY(16).
  bind.buffer_type = MYSQL_TYPE_BLOB;
  bind.buffer = const_cast<unsigned char*>(value_.Raw());
  bind.buffer_length = Guid::kSize;
  bindNullable(bind, IsNull());
}

void ASGuid::BindResult(MYSQL_BIND& bind, BindSlot& slot) {
  bind.buffer_type = MYSQL_TYPE_BLOB;
  bind.buffer = value_.Raw();
  bind.buffer_length = Guid::kSize;
  bindFetchFlags(bind, slot);
}

void ASGuid::TakeResult(const BindSlot& slot) {
  SetFetched(slot.isNull);
  // A shorter column leaves stale bytes behind; zero them so the value is defined.
  if (!slot.isNull && slot.length < Guid::kSize)
    std::memset(value_.Raw() + slot.length, 0, Guid::kSize - slot.length);
}

namespace {

// Breaks the time down in UTC. MYSQL_TIME wants the full year and months from 1, while tm counts
// years from 1900 and months from 0: tm_year 100 and tm_mon 0 become 2000 and 1.
void toMysqlTime(std::time_t seconds, MYSQL_TIME& t) {
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  std::memset(&t, 0, sizeof t);
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.time_type = MYSQL_TIMESTAMP_DATETIME;
}

std::time_t fromMysqlTime(const MYSQL_TIME& t) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(t.year) - 1900;
  tm.tm_mon = static_cast<int>(t.month) - 1;
  tm.tm_mday = static_cast<int>(t.day);
  tm.tm_hour = static_cast<int>(t.hour);
  tm.tm_min = static_cast<int>(t.minute);
  tm.tm_sec = static_cast<int>(t.second);
  // timegm reads the fields as UTC; mktime would shift them by the local zone. Fractions of a
  // second are not carried over.
  return timegm(&tm);
}

}  // namespace

void ASTime::BindParam(MYSQL_BIND& bind, BindSlot& slot) const {
  // The converted time sits in the slot, not in a local variable, because the library reads it
  // only at execution, after this method has returned.
  toMysqlTime(seconds_, slot.time);
  bind.buffer_type = MYSQL_TYPE_DATETIME;
  bind.buffer = &slot.time;
  bindNullable(bind, IsNull());
}

void ASTime::BindResult(MYSQL_BIND& bind, BindSlot& slot) {
  bind.buffer_type = MYSQL_TYPE_DATETIME;
  bind.buffer = &slot.time;
  bindFetchFlags(bind, slot);
}

void ASTime::TakeResult(const BindSlot& slot) {
  SetFetched(slot.isNull);
  if (!slot.isNull) seconds_ = fromMysqlTime(slot.time);
}

std::string ASTime::getstr() const {
  if (IsNull()) return {};
  std::tm tm{};
  gmtime_r(&seconds_, &tm);
  char text[32];
  // Text in UTC, so 0 gives 1970-01-01 00:00:00; a NULL time gives an empty string.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}
