/*
 * Describes the VirtualServerRequest table as fifteen columns bound to record members, keyed by id
 * at position 0.
 */
#include "schema/mnrelay/VirtualServerRequest.h"

const ASDomain& VirtualServerRequest::domain() {
  // The member pointer picks the C++ field and the string gives the SQL name, so the two may
  // differ: creationDate is stored as creation_date and osType as os_type. Renaming a member
  // leaves the SQL unchanged, while a string must match the table's real column. Position in this
  // list is also the column's index elsewhere, as in the key list and in IsKey, so moving id means
  // changing the 0 below.
  static const ASDomain d("VirtualServerRequest",
                          {
                              ASColumnOf<&VirtualServerRequest::id>("id"),
                              ASColumnOf<&VirtualServerRequest::state>("state"),
                              ASColumnOf<&VirtualServerRequest::creationDate>("creation_date"),
                              ASColumnOf<&VirtualServerRequest::modificationDate>("modification_date"),
                              ASColumnOf<&VirtualServerRequest::name>("name"),
                              ASColumnOf<&VirtualServerRequest::ownerLogin>("owner_login"),
                              ASColumnOf<&VirtualServerRequest::ownerContact>("owner_contact"),
                              ASColumnOf<&VirtualServerRequest::ownerFullName>("owner_full_name"),
                              ASColumnOf<&VirtualServerRequest::description>("description"),
                              ASColumnOf<&VirtualServerRequest::osType>("os_type"),
                              ASColumnOf<&VirtualServerRequest::platform>("platform"),
                              ASColumnOf<&VirtualServerRequest::sampleName>("sample_name"),
                              ASColumnOf<&VirtualServerRequest::configuration>("configuration"),
                              ASColumnOf<&VirtualServerRequest::comment>("comment"),
                              ASColumnOf<&VirtualServerRequest::result>("result"),
                          },
                          {0});
  return d;
}
