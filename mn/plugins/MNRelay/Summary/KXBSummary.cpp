/*
 * Builds the two kinds of summary and drives their counters: add hands one environment to them,
 * and the writer puts the total and then their entries into the message. The order in which a make
 * function pushes its counters is the order of adding as well as of the answer.
 */
#include "KXBSummary.h"

#include "KXBDiskCounter.h"
#include "KXBKeyCounter.h"
#include "KXBMemCounter.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

namespace {
constexpr int kEnvironmentCountElement = 1040;
}  // namespace

void KXBSummary::reset() {
  count = 0;
  for (const auto& counter : counters) counter->clear();
}

void KXBSummary::add(const KXBSummaryCounter::EnvSP& env) {
  ++count;
  // Made anew for each environment, so nothing read for one can serve the next.
  KXBEnvFacts facts(env);  // read once for every counter
  for (const auto& counter : counters) counter->add(facts);
}

int KXBSummary::Writer::operator()(KXBMessageIterator& it, const KXBSummary& summary) const {
  it.putValueInt(summary.count, kEnvironmentCountElement);
  const KXBSummaryCounter::Writer writeCounter;
  // The result needs no test, as writing a counter returns 0 in every case.
  for (const auto& counter : summary.counters) writeCounter(it, *counter);
  return 0;
}

KXBSummary makeNodeSummary() {
  KXBSummary summary;
  summary.counters.push_back(std::make_unique<KXBStatusCounter>());
  summary.counters.push_back(std::make_unique<KXBVtCounter>());
  summary.counters.push_back(std::make_unique<KXBAlertedCounter>());
  summary.counters.push_back(std::make_unique<KXBOsCounter>());
  return summary;
}

KXBSummary makeEnvSummary(KXBDiskLocations& locations, const KXBEnvCache::EnvValuesList& envs) {
  KXBSummary summary;
  summary.counters.push_back(std::make_unique<KXBStatusCounter>());
  summary.counters.push_back(std::make_unique<KXBCtVtCounter>());
  summary.counters.push_back(std::make_unique<KXBAlertedCounter>());
  summary.counters.push_back(std::make_unique<KXBOsCounter>());
  // Besides the environments added one by one, this counter is given the request's locations and
  // list.
  summary.counters.push_back(std::make_unique<KXBDiskCounter>(locations, envs));
  summary.counters.push_back(std::make_unique<KXBMemCounter>());
  return summary;
}

}  // namespace KXB
