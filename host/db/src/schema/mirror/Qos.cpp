/*
 * Describes the Qos table, keyed by owner and then nameId (positions 1 and 0); value and
 * limitValue are data outside the key.
 */
#include "schema/mirror/Qos.h"

const ASDomain& Qos::domain() {
  static const ASDomain d("Qos",
                          {
                              ASColumnOf<&Qos::nameId>("nameId"),
                              ASColumnOf<&Qos::owner>("owner"),
                              ASColumnOf<&Qos::value>("value"),
                              ASColumnOf<&Qos::limitValue>("limitValue"),
                          },
                          {1, 0});
  return d;
}
