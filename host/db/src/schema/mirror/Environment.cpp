/*
 * Describes the Environment table to the record layer as one list of member and column pairs,
 * keyed by id. The list is built once, on the first call of domain(), and the same object is
 * handed out afterwards. Member and column names are identical throughout.
 */
#include "schema/mirror/Environment.h"

const ASDomain& Environment::domain() {
  // Positions count from 0, so id is 0 and mirrorDigest, the last, is 27. A column put in the
  // middle shifts those after it, which matters to code that picks columns by number, as
  // gainOSInfoId does for its own record. The members are checked at compile time, but the quoted
  // names are plain text that must agree with the table.
  static const ASDomain d("Environment",
                          {
                              ASColumnOf<&Environment::id>("id"),
                              ASColumnOf<&Environment::envType>("envType"),
                              ASColumnOf<&Environment::status>("status"),
                              ASColumnOf<&Environment::statusDetail>("statusDetail"),
                              ASColumnOf<&Environment::vtTypeId>("vtTypeId"),
                              ASColumnOf<&Environment::name>("name"),
                              ASColumnOf<&Environment::hostName>("hostName"),
                              ASColumnOf<&Environment::osInfoId>("osInfoId"),
                              ASColumnOf<&Environment::architecture>("architecture"),
                              ASColumnOf<&Environment::disabled>("disabled"),
                              ASColumnOf<&Environment::maxAlertType>("maxAlertType"),
                              ASColumnOf<&Environment::eid>("eid"),
                              ASColumnOf<&Environment::addresses>("addresses"),
                              ASColumnOf<&Environment::parentEid>("parentEid"),
                              ASColumnOf<&Environment::statusChanged>("statusChanged"),
                              ASColumnOf<&Environment::cpuCount>("cpuCount"),
                              ASColumnOf<&Environment::memorySize>("memorySize"),
                              ASColumnOf<&Environment::diskSize>("diskSize"),
                              ASColumnOf<&Environment::veid>("veid"),
                              ASColumnOf<&Environment::childCount>("childCount"),
                              ASColumnOf<&Environment::cpuUsage>("cpuUsage"),
                              ASColumnOf<&Environment::memoryUsage>("memoryUsage"),
                              ASColumnOf<&Environment::diskUsage>("diskUsage"),
                              ASColumnOf<&Environment::netInUsage>("netInUsage"),
                              ASColumnOf<&Environment::netOutUsage>("netOutUsage"),
                              ASColumnOf<&Environment::diskReadUsage>("diskReadUsage"),
                              ASColumnOf<&Environment::diskWriteUsage>("diskWriteUsage"),
                              ASColumnOf<&Environment::mirrorDigest>("mirrorDigest"),
                          },
                          {0});
  // Initialization of a function-local static is thread-safe, so concurrent first calls still
  // build one domain.
  return d;
}
