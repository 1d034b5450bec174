/*
 * Maps Capabilities members to their columns. The key is owner with name, so isOn is held once per
 * name for each owner.
 */
#include "schema/mirror/Capabilities.h"

const ASDomain& Capabilities::domain() {
  static const ASDomain d("Capabilities",
                          {
                              ASColumnOf<&Capabilities::owner>("owner"),
                              ASColumnOf<&Capabilities::name>("name"),
                              ASColumnOf<&Capabilities::isOn>("isOn"),
                          },
                          {0, 1});
  return d;
}
