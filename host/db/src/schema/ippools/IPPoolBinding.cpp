/*
 * Maps the pool and object pair to its table. Both columns form the key, so neither alone
 * identifies a row.
 */
#include "schema/ippools/IPPoolBinding.h"

const ASDomain& IPPoolBinding::domain() {
  static const ASDomain d("IPPoolBinding",
                          {
                              ASColumnOf<&IPPoolBinding::pool>("pool"),
                              ASColumnOf<&IPPoolBinding::object>("object"),
                          },
                          {0, 1});
  return d;
}
