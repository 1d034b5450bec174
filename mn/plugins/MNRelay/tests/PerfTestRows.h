// What the performance history tests prepare and read in the database: rows of one level
// (by its time-id range), rows written directly, and an environment's Environment row with
// its objects-tree row. Each call runs in a transaction of its own.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <utility>

#include "kxb/KXBGUID.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/Environment.h"
#include "schema/objects/BaseObject.h"
#include "schema/performance/HistoricalPerfData.h"
#include "sqbind/ASCursor.h"

namespace KXB::perf_test {

using Values = std::array<double, HistoricalPerfData::kValues>;

// The tests' start time: a boundary of the 120 s and 2880 s slots and of a ring of 32 slots of
// 120 s, so it falls in slot 0.
constexpr std::time_t kT0 = 1'800'000'000;

struct Row {
  std::time_t time = 0;
  Values d{};
  bool operator==(const Row&) const = default;
};

// The level's rows by (object, time id).
using Rows = std::map<std::pair<KXBGUID, long long>, Row>;

inline long long minTimeID(long long rate) { return rate << 32; }

inline Rows rowsOfLevel(long long rate) {
  KXBRdbmsTran tran;
  HistoricalPerfData r;
  ASCursor cursor(*tran, r);
  cursor.Filter().Where(r.Attr(r.timeId) >= ASOperand(minTimeID(rate)) &&
                        r.Attr(r.timeId) < ASOperand(minTimeID(rate + 1)));
  Rows out;
  while (cursor.Fetch()) {
    Row row{r.time.Get(), {}};
    for (std::size_t n = 0; n < row.d.size(); ++n) row.d[n] = r.value(n).Get();
    out[{rdbmsGuidToGuid(r.guid.Get()), r.timeId.Get()}] = row;
  }
  return out;
}

inline Values valuesFrom(double first) {
  Values v{};
  for (std::size_t n = 0; n < v.size(); ++n) v[n] = first + static_cast<double>(n);
  return v;
}

inline void putRow(const KXBGUIDBase& object, long long timeId, std::time_t time, const Values& values) {
  KXBRdbmsTran tran;
  HistoricalPerfData r;
  r.guid = guidToRDBMSGuid(object);
  r.timeId = timeId;
  r.time = time;
  for (std::size_t n = 0; n < values.size(); ++n) r.value(n) = values[n];
  tran->Insert(r);
  tran.commit();
}

inline void addEnvironment(const KXBEID& id, int type) {
  KXBRdbmsTran tran;
  BaseObject o;
  o.id = guidToRDBMSGuid(id);
  o.type = type;
  o.parent = guidToRDBMSGuid(KXBSchema::physicalRootId());
  tran->Insert(o);
  Environment env;
  env.id = guidToRDBMSGuid(id);
  env.envType = type;
  tran->Insert(env);
  tran.commit();
}

// The seven usage columns of the environment's row (NULL reads as 0).
inline std::array<double, 7> usageOf(const KXBEID& id) {
  KXBRdbmsTran tran;
  Environment env;
  ASCursor cursor(*tran, env);
  cursor.Filter().Where(env.Attr(env.id) == guidToRDBMSGuid(id));
  std::array<double, 7> out{};
  if (!cursor.Fetch()) return out;
  for (std::size_t n = 0; n < out.size(); ++n) out[n] = static_cast<const ASDouble&>(env.Value(20 + n)).Get();
  return out;
}

}  // namespace KXB::perf_test
