/*
 * Maps the id and name of CpuArchitecture, the record gainCpuArchitectureId searches by name and
 * reads the id from.
 */
#include "schema/mirror/CpuArchitecture.h"

const ASDomain& CpuArchitecture::domain() {
  static const ASDomain d("CpuArchitecture",
                          {
                              ASColumnOf<&CpuArchitecture::id>("id"),
                              ASColumnOf<&CpuArchitecture::name>("name"),
                          },
                          {0});
  return d;
}
