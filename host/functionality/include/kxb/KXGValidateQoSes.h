// KXG::validateQoSes: checks the QoS values of a configuration against a node vocabulary.
// The vocabulary's "qos" category lists the QoS the node knows, one parameter per name
// (its id); a parameter may bound the value with "min" and "max" (64-bit, inclusive).
// Rules, one verdict per QoS of the configuration, in name order:
//   - a name the vocabulary does not list: kUnknown;
//   - a value below "min" or above "max" (where the vocabulary gives them): kOutOfRange;
//     an entry without a value is not bounded;
//   - otherwise kValid.
// A configuration without QoS values gives no verdict. Returns 0 with the verdicts
// appended to results; -1 with the last-error text when the configuration's QoS values
// can't be read (results unchanged).
// Reads only; safe on a vocabulary other threads read too.
#pragma once

#include <vector>

#include "kxb/KXGQoSValidation.h"

namespace KXB {
class KXBVocMap;
class KXBVEnvConfig;
}  // namespace KXB

namespace KXG {

int validateQoSes(std::vector<KXGQoSValidation>& results, const KXB::KXBVocMap& vocabulary,
                  const KXB::KXBVEnvConfig& config);

}  // namespace KXG
