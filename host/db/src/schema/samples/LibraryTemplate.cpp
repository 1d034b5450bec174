/*
 * Binds the LibraryTemplate record to its table, keyed by id; the member size is stored under a
 * different SQL name, size_bytes.
 */
#include "schema/samples/LibraryTemplate.h"

const ASDomain& LibraryTemplate::domain() {
  static const ASDomain d("LibraryTemplate",
                          {
                              ASColumnOf<&LibraryTemplate::id>("id"),
                              ASColumnOf<&LibraryTemplate::availability>("availability"),
                              ASColumnOf<&LibraryTemplate::size>("size_bytes"),
                          },
                          {0});
  return d;
}
