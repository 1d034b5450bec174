/*
 * Maps FileShare members to table columns, with id as the key. Four members have a column of
 * another name: text is "comment", user is "user_name", time is "status_time" and size is
 * "total_size".
 */
#include "schema/diskimages/FileShare.h"

const ASDomain& FileShare::domain() {
  static const ASDomain d("FileShare",
                          {
                              ASColumnOf<&FileShare::id>("id"),
                              ASColumnOf<&FileShare::name>("name"),
                              ASColumnOf<&FileShare::path>("path"),
                              ASColumnOf<&FileShare::text>("comment"),
                              ASColumnOf<&FileShare::user>("user_name"),
                              ASColumnOf<&FileShare::password>("password"),
                              ASColumnOf<&FileShare::status>("status"),
                              ASColumnOf<&FileShare::time>("status_time"),
                              ASColumnOf<&FileShare::flags>("flags"),
                              ASColumnOf<&FileShare::size>("total_size"),
                          },
                          {0});
  // The reference stays valid because d is static.
  return d;
}
