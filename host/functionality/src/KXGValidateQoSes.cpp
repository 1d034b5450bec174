/*
 * Checks the QoS values of a configuration against the "qos" category of a vocabulary and appends
 * one result per QoS. Unknown names and values out of bounds are results like the valid ones; -1
 * is kept for a configuration that can't be read.
 */
#include "kxb/KXGValidateQoSes.h"

#include <cstdint>
#include <memory>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBVEnvConfig.h"
#include "kxb/KXBVocMap.h"

namespace KXG {
namespace {

// The vocabulary's parameter of name, or null.
std::unique_ptr<KXB::KXBVocIterator> findQoS(const KXB::KXBVocMap& vocabulary, const std::string& name) {
  std::unique_ptr<KXB::KXBVocIterator> parameter = vocabulary.readCategory("qos");
  if (!parameter || parameter->firstParameter() != 0) return nullptr;
  do {
    std::string id;
    if (parameter->getID(id) == 0 && id == name) return parameter;
  } while (parameter->nextParameter() == 0);
  return nullptr;
}

KXGQoSValidation judge(const KXB::KXBVocMap& vocabulary, const KXB::KXBQoS& qos) {
  const std::unique_ptr<KXB::KXBVocIterator> known = findQoS(vocabulary, qos.name);
  if (!known) return {qos.name, KXGQoSValidation::kUnknown, "QoS is not known to the node"};
  // Without a value there is nothing to compare, so a known name is enough.
  if (!qos.value.isSpecified()) return {qos.name, KXGQoSValidation::kValid, ""};
  std::int64_t bound = 0;
  const std::int64_t value = qos.value.get();
  // Bounds are inclusive, and one that can't be read is skipped. With min 10 and max 100, both 10
  // and 100 pass and 101 is out of range.
  if ((known->getValueInt64(bound, "min") == 0 && value < bound) ||
      (known->getValueInt64(bound, "max") == 0 && value > bound))
    return {qos.name, KXGQoSValidation::kOutOfRange, "QoS value is out of range"};
  return {qos.name, KXGQoSValidation::kValid, ""};
}

}  // namespace

int validateQoSes(std::vector<KXGQoSValidation>& results, const KXB::KXBVocMap& vocabulary,
                  const KXB::KXBVEnvConfig& config) {
  KXB::KXBVEnvConfig::QoSSet qoses;
  if (config.getQoSes(qoses) != 0) {
    KXB::setErrorMessage("can't read the configuration's QoS values");
    return -1;
  }
  // No QoS setting at all is a success that adds no results.
  if (!qoses.isSpecified()) return 0;
  for (const KXB::KXBQoS& qos : qoses.get()) results.push_back(judge(vocabulary, qos));
  return 0;
}

}  // namespace KXG
